#pragma once

#include "core/pagestore.h"
#include "core/wikimodel.h"

#include <QHash>
#include <QObject>
#include <QString>
#include <QVector>

QT_BEGIN_NAMESPACE
class QFileSystemWatcher;
class QTimer;
QT_END_NAMESPACE

// The open wiki: its folder, the page files in it and the model of its pages and categories.
// Everything that reads or writes the wiki goes through it, so that whoever shows the wiki
// (the page tree, the search, the tabs) hears of every change.
class Wiki : public QObject
{
    Q_OBJECT

public:
    explicit Wiki(QObject *parent = nullptr);

    // Whether a folder was opened.
    bool isOpen() const { return opened; }
    // The folder path exactly as it was given to open().
    const QString &dir() const { return pages.dir(); }
    const PageStore &store() const { return pages; }
    const WikiModel &model() const { return wikiModel; }

    // Reads the folder and its category pages, replacing whatever was open.
    void open(const QString &dir);

    // Takes in that the page titled title was just written into the folder: the model
    // follows (see refreshAfterSave), then changed() and pageSaved() are emitted.
    WikiChange pageWritten(const QString &title);

    // Follows the folder from now on: pages that other programs add or remove, and category
    // pages that they change, reach the model a moment after (changedOutside()).
    void followFolder();

signals:
    void wikiOpened(QString dir);
    // Other programs changed the folder: the model took in the changes, one for each title
    // added, removed or (category page) changed. reloaded is set when there were so many that
    // the model was read anew (changes is then empty).
    void changedOutside(const QVector<WikiChange> &changes, const QStringList &titles,
                        bool reloaded);
    void changed(const WikiChange &change);
    void pageSaved(QString title);

private:
    void watchFolder();
    void folderChanged();

    PageStore pages;
    QFileSystemWatcher *watcher = nullptr;
    QTimer *settle = nullptr;
    // The category pages as last read, to tell the ones changed by others.
    QHash<QString, PageStamp> categoryStamps;
    WikiModel wikiModel;
    bool opened = false;
};
