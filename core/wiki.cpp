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
