#pragma once

#include "core/linkindex.h"

#include <memory>

class SearchIndex;

// The links that the search index of a wiki knows, for the renaming of pages: the pages that
// link to a title, and when each page was indexed, so that the pages changed since are read.
class IndexLinks : public LinkIndex
{
public:
    // Opens the index of the wiki for reading, as it is now.
    explicit IndexLinks(const QString &wikiDir);
    // Reads an index opened by the caller, which keeps it.
    explicit IndexLinks(SearchIndex *index);
    ~IndexLinks() override;

    bool linksTo(const QString &title, QStringList *titles) override;
    bool indexedStamps(QHash<QByteArray, QByteArray> *stamps) override;
    qint64 wholePageSize() const override;

private:
    std::unique_ptr<SearchIndex> own;
    SearchIndex *index;
};
