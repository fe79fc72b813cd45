#include "core/linkingpages.h"

#include "core/linkindex.h"
#include "core/markup.h"
#include "core/pagestore.h"
#include "core/titles.h"

#include <algorithm>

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

// The titles of the pages that the index does not know as they are now.
static bool changedSinceIndexed(const PageStore &store, LinkIndex *index, QStringList *titles)
{
    QHash<QByteArray, QByteArray> indexed;
    QVector<PageStore::Entry> entries;
    if (!index->indexedStamps(&indexed) || !store.entries(&entries))
        return false;
    const bool utf8Locale = localeIsUtf8();
    for (const PageStore::Entry &entry : qAsConst(entries)) {
        const auto found = indexed.constFind(entry.name);
        if (found != indexed.cend() && *found == entry.stamp.sizeAndTime())
            continue;
        QString title;
        if (pageTitleOfName(entry.name.constData(), entry.name.size(), utf8Locale, &title))
            titles->append(title);
    }
    return true;
}

LinkingPages findLinkingPages(const PageStore &store, const QString &title, LinkIndex *index,
                              LinkSearch search)
{
    LinkingPages found;
    QStringList toRead;
    if (index && index->linksTo(title, &toRead) &&
        (search == LinkSearch::Indexed || changedSinceIndexed(store, index, &toRead))) {
        found.fromIndex = true;
    } else {
        toRead = store.titles();
    }
    sortTitles(toRead);
    toRead.erase(std::unique(toRead.begin(), toRead.end()), toRead.end());
    for (const QString &page : qAsConst(toRead)) {
        QString text;
        if (!store.readText(page, &text))
            continue;
        const int links = countLinksTo(text, title);
        if (links > 0)
            found.pages.append({page, links});
    }
    return found;
}
