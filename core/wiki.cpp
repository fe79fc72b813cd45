#include "core/wiki.h"

Wiki::Wiki(QObject *parent) : QObject(parent) {}

void Wiki::open(const QString &dir)
{
    pages = PageStore(dir);
    wikiModel = loadWikiModel(pages);
    opened = true;
    emit wikiOpened(dir);
}

WikiChange Wiki::pageWritten(const QString &title)
{
    const WikiChange change = refreshAfterSave(wikiModel, pages, title);
    emit changed(change);
    emit pageSaved(title);
    return change;
}

void Wiki::pageMoved(const QString &oldTitle, const QString &newTitle, const QStringList &rewritten)
{
    refreshAfterRename(wikiModel, pages, oldTitle, newTitle, rewritten);
    emit pageRenamed(oldTitle, newTitle, rewritten);
}

void Wiki::pageRemoved(const QString &title)
{
    refreshAfterRemoval(wikiModel, title);
    emit pageDeleted(title);
}
