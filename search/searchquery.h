#pragma once

#include "search/excerpt.h"

#include <QString>
#include <QStringList>
#include <QVector>

#include <memory>
#include <string>
#include <vector>

class TextAnalyzer;

namespace Xapian {
class Database;
class Query;
} // namespace Xapian

// A query typed by the user, in the syntax of the search: words, "phrase", +word to require
// it, -word to exclude it, word* for a prefix, OU (or OR) between two choices. Capitals and
// accents are ignored, and words are read as the pages are (see textanalyzer.h).
struct SearchQuery
{
    struct Item
    {
        enum Kind
        {
            Word,     // one word, matched by its French stem
            Compound, // words joined by "-" or "_": the whole, or its parts as a phrase
            Prefix,   // word*: every word that begins so
            Phrase,   // "words": these words in this order, as written
        };
        Kind kind = Word;
        // The words of the item as typed (for Prefix, the beginning without its star).
        QStringList words;
        // Where the item's word is in the query (Word items), for the suggestion.
        int start = 0;
        int end = 0;
        bool excluded = false;
        bool required = false;
        // Joined by OU with the next item: pages holding either hold the pair.
        bool orNext = false;
    };

    QString text;
    QVector<Item> items;
};

SearchQuery parseSearchQuery(const QString &query, TextAnalyzer &analyzer);

// What a query asks of the index: the pages holding any of its words (someWords), ranked by
// BM25 where a title counts more than the text; for a query of up to three words, the pages
// holding all of them come first (allWords, and someWords holds the others). Small words only
// rank the pages found by the others; a word that no page holds is left out; +word and
// "phrases" under + are required. When only exclusions are given, every other page is found.
struct QueryPlan
{
    std::unique_ptr<Xapian::Query> allWords; // null: no such tier
    std::unique_ptr<Xapian::Query> someWords;
    ExcerptTerms terms;
    // The words of the query that no page holds in any form (folded).
    QStringList unknownWords;

    QueryPlan();
    ~QueryPlan();
    QueryPlan(QueryPlan &&) noexcept;
    QueryPlan &operator=(QueryPlan &&) noexcept;
    bool isEmpty() const { return !someWords; }
};

QueryPlan planSearch(const SearchQuery &query, const Xapian::Database &db, TextAnalyzer &analyzer);

// The query with each word that no page holds replaced by the closest word of the wiki
// (Xapian's spelling data); empty when there is no such word or no replacement for it.
QString spellingSuggestion(const SearchQuery &query, const Xapian::Database &db,
                           TextAnalyzer &analyzer);

// The stems (with their "Z") a word of a query stands for in the index: the stem of the word
// as typed and of its folded form, and the stems of the accented forms that pages wrote and
// whose folded form is the word's; only those the index holds.
std::vector<std::string> wordStems(const QString &word, const Xapian::Database &db,
                                   TextAnalyzer &analyzer);
