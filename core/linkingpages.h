#pragma once

#include "core/pagestore.h"

#include <QByteArray>
#include <QString>
#include <QVector>

class FolderStamps;
class LinkIndex;

// A page whose text links to some title, and how many times.
struct LinkingPage
{
    QString title;
    int links = 0;
    // The page's bytes as they were counted, and the stamp of the file read; kept on demand.
    QByteArray bytes;
    PageStamp stamp;
};

// A page that had to be read and could not be read whole: it may link to the title.
struct UnreadPage
{
    QString title;
    QString reason; // in French
};

struct LinkingPages
{
    // Sorted by title.
    QVector<LinkingPage> pages;
    // The pages that could not be read whole (larger than maxPageReadSize, a read error, not a
    // regular file where the index names a page), sorted by title; a page gone since it was
    // listed is not one of them.
    QVector<UnreadPage> unread;
    // Whether an index named the pages to read; false when every page was read.
    bool fromIndex = false;

    int linkCount() const;
    QStringList titles() const;
};

enum class LinkSearch
{
    // The pages that the index names, each checked against its file: quick, and exact as long
    // as the index is up to date.
    Indexed,
    // Those, and every page whose file changed since it was indexed, that it does not hold, or
    // that it read only the start of.
    Complete,
};

enum class KeepBytes
{
    No,
    Yes
};

// The pages whose text links to title in the list reading (see markup.h), each counted from its
// file, with the bytes counted when asked. Without a usable index, every page of the folder is
// read. The pages changed since they were indexed are found from stamps when given (the
// folder as it is followed), else from a listing of the folder.
LinkingPages findLinkingPages(const PageStore &store, const QString &title, LinkIndex *index,
                              LinkSearch search, KeepBytes keep = KeepBytes::No,
                              FolderStamps *stamps = nullptr);
