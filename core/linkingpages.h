#pragma once

#include <QString>
#include <QVector>

class LinkIndex;
class PageStore;

// A page whose text links to some title, and how many times.
struct LinkingPage
{
    QString title;
    int links = 0;
};

struct LinkingPages
{
    // Sorted by title.
    QVector<LinkingPage> pages;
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
    // Those, and every page whose file changed since it was indexed or that it does not hold.
    Complete,
};

// The pages whose text links to title in the list reading (see markup.h), each counted from its
// file. Without a usable index, every page of the folder is read.
LinkingPages findLinkingPages(const PageStore &store, const QString &title, LinkIndex *index,
                              LinkSearch search);
