/*
 * Answers link queries from a SearchIndex, either opened here and owned or lent by the caller; if
 * opening fails, both queries return false later.
 */
#include "search/indexlinks.h"

#include "search/indexedpage.h"
#include "search/searchindex.h"

IndexLinks::IndexLinks(const QString &wikiDir) : own(new SearchIndex(wikiDir)), index(own.get())
{
    index->openForReading();
}

IndexLinks::IndexLinks(SearchIndex *index) : index(index) {}

IndexLinks::~IndexLinks() = default;

bool IndexLinks::linksTo(const QString &title, QStringList *titles)
{
    if (!index->isOpen())
        return false;
    // An empty list can mean no links or a failed read, so a changed error string marks the
    // failure.
    const QString before = index->errorString();
    *titles = index->linksTo(title);
    return index->isOpen() && index->errorString() == before;
}

bool IndexLinks::indexedStamps(QHash<QByteArray, QByteArray> *stamps)
{
    return index->isOpen() && index->indexedStamps(stamps);
}

qint64 IndexLinks::wholePageSize() const
{
    return indexReadLimit;
}
