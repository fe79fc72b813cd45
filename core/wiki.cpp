#include "core/wiki.h"

#include "core/leftoverwrites.h"
#include "core/titles.h"

#include <QFileSystemWatcher>
#include <QSet>
#include <QTimer>

namespace {

// Outside changes are taken in once the folder has been quiet for this long.
const int settleMs = 300;
// More changes at once than this, and the model is read anew.
const int maxChanges = 500;

} // namespace

Wiki::Wiki(QObject *parent) : QObject(parent) {}

void Wiki::open(const QString &dir)
{
    pages = PageStore(dir);
    // Writes stopped midway left their temporary files; recent ones may be another Pluvo's.
    removeLeftoverWrites(pages);
    wikiModel = loadWikiModel(pages);
    opened = true;
    if (watcher)
        watchFolder();
    emit wikiOpened(dir);
}

WikiChange Wiki::pageWritten(const QString &title)
{
    const WikiChange change = refreshAfterSave(wikiModel, pages, title);
    if (watcher && isCategoryTitle(title))
        categoryStamps.insert(title, pages.stampOf(title));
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

void Wiki::followFolder()
{
    if (watcher)
        return;
    watcher = new QFileSystemWatcher(this);
    settle = new QTimer(this);
    settle->setSingleShot(true);
    settle->setInterval(settleMs);
    connect(watcher, &QFileSystemWatcher::directoryChanged, settle, qOverload<>(&QTimer::start));
    connect(settle, &QTimer::timeout, this, &Wiki::folderChanged);
    if (opened)
        watchFolder();
}

void Wiki::watchFolder()
{
    if (!watcher->directories().isEmpty())
        watcher->removePaths(watcher->directories());
    watcher->addPath(pages.dir());
    categoryStamps.clear();
    for (const QStringList &list : qAsConst(wikiModel.categories)) {
        if (!list.isEmpty())
            categoryStamps.insert(list.first(), pages.stampOf(list.first()));
    }
}

void Wiki::folderChanged()
{
    emit folderTouched();
    int invalidNames = 0;
    const QStringList now = pages.titles(&invalidNames);
    const QSet<QString> current(now.cbegin(), now.cend());
    const QSet<QString> before(wikiModel.pageFiles.cbegin(), wikiModel.pageFiles.cend());
    QStringList removed;
    for (const QString &title : qAsConst(wikiModel.pageFiles)) {
        if (!current.contains(title))
            removed << title;
    }
    QStringList written;
    for (const QString &title : now) {
        if (!before.contains(title)) {
            written << title;
        } else if (isCategoryTitle(title)) {
            const auto stamp = categoryStamps.constFind(title);
            PageStamp known = stamp == categoryStamps.cend() ? PageStamp() : *stamp;
            if (stamp == categoryStamps.cend() || pages.changedSince(title, &known))
                written << title;
        }
    }
    const bool namesChanged = invalidNames != wikiModel.invalidNames;
    wikiModel.invalidNames = invalidNames;
    if (removed.isEmpty() && written.isEmpty() && !namesChanged)
        return;
    const QStringList titles = removed + written;
    if (titles.size() > maxChanges) {
        wikiModel = loadWikiModel(pages);
        watchFolder();
        emit changedOutside({}, titles, true);
        return;
    }
    QVector<WikiChange> changes;
    for (const QString &title : qAsConst(removed)) {
        changes << refreshAfterRemoval(wikiModel, title);
        categoryStamps.remove(title);
    }
    for (const QString &title : qAsConst(written)) {
        changes << refreshAfterSave(wikiModel, pages, title);
        if (isCategoryTitle(title))
            categoryStamps.insert(title, pages.stampOf(title));
    }
    emit changedOutside(changes, titles, false);
}
