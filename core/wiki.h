#pragma once

#include "core/pagestore.h"
#include "core/wikimodel.h"

#include <QObject>
#include <QString>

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
    // Takes in that the page file oldTitle now has the title newTitle and that the pages
    // rewritten (their titles after the rename) were written: the model follows (see
    // refreshAfterRename), then pageRenamed() is emitted.
    void pageMoved(const QString &oldTitle, const QString &newTitle, const QStringList &rewritten);
    // Takes in that the page file title left the folder: the model follows (see
    // refreshAfterRemoval), then pageDeleted() is emitted.
    void pageRemoved(const QString &title);

signals:
    void wikiOpened(QString dir);
    void changed(const WikiChange &change);
    void pageSaved(QString title);
    void pageRenamed(QString oldTitle, QString newTitle, QStringList rewritten);
    void pageDeleted(QString title);

private:
    PageStore pages;
    WikiModel wikiModel;
    bool opened = false;
};
