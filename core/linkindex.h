#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>

// What a full-text index of the wiki knows of its links: the search index as the core sees it.
class LinkIndex
{
public:
    virtual ~LinkIndex() = default;

    // The titles of the pages whose text, when it was indexed, linked to title. False when the
    // index cannot tell (missing, unreadable).
    virtual bool linksTo(const QString &title, QStringList *titles) = 0;
    // The stamp (PageStamp::sizeAndTime()) of each page when it was indexed, by file name as
    // the system gives it; a page whose text the index could not read is left out, so that it
    // is read. False when the index cannot tell.
    virtual bool indexedStamps(QHash<QByteArray, QByteArray> *stamps) = 0;
    // The size of the largest page whose whole text the index reads: of a larger page it knows
    // the links of its start only. -1: it reads every page whole.
    virtual qint64 wholePageSize() const { return -1; }
};
