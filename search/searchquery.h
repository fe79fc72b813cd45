#pragma once

#include "search/excerpt.h"

#include <QString>
#include <QStringList>

namespace Xapian {
class Database;
class Query;
} // namespace Xapian

// A query typed by the user, in the syntax of the search: every word required, "phrase",
// -word to exclude, word* for a prefix, OU (or OR) between two choices. Capitals and accents
// are ignored.
struct SearchQuery
{
    // The query as Xapian's parser takes it: accents folded, words in lower case, operators in
    // capitals, the French "OU" as "OR". Inside a phrase every word is a word.
    QString prepared;
    // The folded words written word*, without their star, but those excluded.
    QStringList prefixes;
    // When every word is excluded ("-a -b"), those words without their "-": the query then
    // selects every page holding none of them.
    QString excludedOnly;
};

SearchQuery parseSearchQuery(const QString &query);

// The Xapian query of a search over the index db. A misplaced or unbalanced operator makes
// its words plain words.
Xapian::Query xapianQuery(const SearchQuery &query, const Xapian::Database &db);

// What the pages found by the Xapian query of query are found by: the terms of the query but
// those it excludes, and its prefixes. The same for every page found, since a term that does
// not index a page is not in its text either.
ExcerptTerms excerptTerms(const SearchQuery &query, const Xapian::Query &xapian);
