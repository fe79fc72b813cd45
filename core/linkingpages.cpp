/*
 * Finds the pages whose text links to a title and counts the links in each. The index, when given,
 * only narrows down which pages are opened: every count comes from the page's own bytes, decoded
 * and passed to countLinksTo. A complete search also adds the pages whose file stamps differ from
 * the indexed ones. When the index or that comparison fails, all titles of the store are read.
 */
#include "core/linkingpages.h"

#include "core/folderstamps.h"
#include "core/linkindex.h"
#include "core/markup.h"
#include "core/pagestore.h"
#include "core/titles.h"

#include <QFile>

#include <algorithm>

#include <sys/stat.h>

int LinkingPages::linkCount() const
{
    int count = 0;
    for (const LinkingPage &page : pages)
        count += page.links;
    return count;
}

QStringList LinkingPages::titles() const
{
    QStringList list;
    list.reserve(pages.size());
    for (const LinkingPage &page : pages)
        list.append(page.title);
    return list;
}

// The titles of the pages that the index does not know as they are now, whole.
static bool changedSinceIndexed(const PageStore &store, LinkIndex *index, FolderStamps *stamps,
                                QStringList *titles)
{
    QHash<QByteArray, QByteArray> indexed;
    QVector<PageStore::Entry> entries;
    // Without both lists nothing can be compared; false makes the caller read every page.
    if (!index->indexedStamps(&indexed) ||
        !(stamps ? stamps->entries(&entries) : store.entries(&entries)))
        return false;
    const bool utf8Locale = localeIsUtf8();
    const qint64 wholeSize = index->wholePageSize();
    for (const PageStore::Entry &entry : qAsConst(entries)) {
        // A page is skipped only if its name, time and size match and the index read it whole.
        // With wholeSize 1000, a page of 1500 bytes is read again although its stamp matches.
        const auto found = indexed.constFind(entry.name);
        // A page that the index read only the start of may link further on.
        if (found != indexed.cend() &&
            entry.stamp.isSizeAndTime(found->constData(), size_t(found->size())) &&
            (wholeSize < 0 || entry.stamp.size <= wholeSize))
            continue;
        QString title;
        if (pageTitleOfName(entry.name.constData(), entry.name.size(), utf8Locale, &title))
            titles->append(title);
    }
    return true;
}

LinkingPages findLinkingPages(const PageStore &store, const QString &title, LinkIndex *index,
                              LinkSearch search, KeepBytes keep, FolderStamps *stamps)
{
    LinkingPages found;
    QStringList toRead;
    if (index && index->linksTo(title, &toRead) &&
        (search == LinkSearch::Indexed || changedSinceIndexed(store, index, stamps, &toRead))) {
        found.fromIndex = true;
    } else {
        // Replaces whatever a failed index pass had already put in the list.
        toRead = store.titles();
    }
    sortTitles(toRead);
    // Needs the sort above, as std::unique only joins neighbours; a changed page may also be named
    // by the index.
    toRead.erase(std::unique(toRead.begin(), toRead.end()), toRead.end());
    for (const QString &page : qAsConst(toRead)) {
        LinkingPage read;
        QString reason;
        if (!store.readBytes(page, &read.bytes, &read.stamp, &reason)) {
            // A page removed meanwhile holds no link; anything else in its place may.
            struct stat info;
            if (::stat(QFile::encodeName(store.pathOf(page)).constData(), &info) == 0)
                found.unread.append({page, reason});
            continue;
        }
        QString text;
        PageEncoding encoding;
        PageStore::decode(read.bytes, &text, &encoding);
        read.links = countLinksTo(text, title);
        if (read.links == 0)
            continue;
        read.title = page;
        if (keep == KeepBytes::No) {
            read.bytes.clear();
            read.stamp = PageStamp();
        }
        found.pages.append(read);
    }
    return found;
}
