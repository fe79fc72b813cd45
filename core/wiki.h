#pragma once

#include "core/pagestore.h"
#include "core/wikimodel.h"
#include "core/wikinews.h"

#include <QHash>
#include <QMutex>
#include <QObject>
#include <QString>
#include <QVector>

#include <functional>

QT_BEGIN_NAMESPACE
class QFileSystemWatcher;
class QTimer;
QT_END_NAMESPACE

class WikiWrite;

// The open wiki: its folder, the page files in it and the model of its pages and categories.
// Everything that writes the wiki goes through it (change()), under the wiki's lock that every
// Pluvo program and window takes (WikiLock), and every view of the wiki (the page tree, the
// search, the history, the tabs) hears of every change from its one signal, pagesChanged():
// the writes of this process, those of other Pluvo programs (which each wiki tells the others
// through a news file beside the lock), and what other programs did, as the folder shows
// it once followed (followFolder()).
class Wiki : public QObject
{
    Q_OBJECT

public:
    explicit Wiki(QObject *parent = nullptr);
    ~Wiki() override;

    // Whether a folder was opened with its model.
    bool isOpen() const { return opened; }
    // The folder path exactly as it was given to open().
    const QString &dir() const { return pages.dir(); }
    const PageStore &store() const { return pages; }
    const WikiModel &model() const { return wikiModel; }
    // The folder, read safely from any thread.
    QString currentFolder() const;

    // Reads the folder and its category pages, replacing whatever was open. Temporary files
    // that a stopped write of ours left in the folder are removed first.
    void open(const QString &dir);
    // Takes the folder for writing only, without reading its pages (a tool that changes a few
    // pages): change() works, the model stays empty.
    void attach(const QString &dir);

    enum class Wait
    {
        Yes,
        No
    };
    // Runs work under the wiki's lock with the writing side of the folder, then tells every view
    // of the changes it made (pagesChanged()): at once when called from the wiki's own thread,
    // else through its event loop. Safe from any thread. With Wait::No, nothing is run and false
    // is returned while another thread or program holds the lock: the window's thread never
    // waits.
    bool change(const std::function<void(WikiWrite &)> &work, Wait wait = Wait::Yes);

    // Takes in that the page titled title was written: the model follows and every view hears
    // of it, unless this wiki told them of that very file already (a write through change()).
    void pageWritten(const QString &title);

    // Follows the folder from now on: pages that other programs add or remove, category pages
    // that they change, and what other Pluvo programs write, reach the model a moment after.
    void followFolder();

    // The file where the Pluvo programs that write the wiki folder dir tell each other what they
    // changed (beside the wiki's lock, see WikiLock::sharedFile).
    static QString newsFile(const QString &dir);
    // Why a change was not made when another program or thread held the wiki, in French.
    static QString busyReason();

signals:
    void wikiOpened(QString dir);
    // Pages of the folder changed: the model took them in already.
    void pagesChanged(const WikiNews &news);

private:
    // The folder of the wiki and the files beside its lock, as other threads share them.
    struct Place
    {
        QString folder;
        QString lockFile;
        QString newsFile;
    };

    struct FolderState
    {
        qint64 modified = 0;
        qint64 changed = 0;
        qint64 newsSize = -1;
        quint64 newsInode = 0;
        bool operator==(const FolderState &other) const
        {
            return modified == other.modified && changed == other.changed &&
                   newsSize == other.newsSize && newsInode == other.newsInode;
        }
        bool operator!=(const FolderState &other) const { return !(*this == other); }
    };
    static FolderState folderState(const Place &place);

    void watchFolder();
    void folderChanged();
    void takeIn(WikiNews news, const QString &folder);
    void tellOthers(const QString &newsFile, const QVector<PageChange> &changes);
    void readOthersNews(QVector<PageChange> *changes, bool *wholeFile);
    void startNews();

    PageStore pages;
    // The pages of the last news of our own writes, as they were written.
    QHash<QString, PageStamp> lastTold;
    QFileSystemWatcher *watcher = nullptr;
    QTimer *settle = nullptr;
    // The category pages as last read, to tell the ones changed by others.
    QHash<QString, PageStamp> categoryStamps;
    WikiModel wikiModel;
    bool opened = false;

    // What other threads share with the wiki's: the folder and the files beside its lock, and
    // the folder as this process's last write left it, to tell the watcher's echo of our own
    // writes. (The wiki's own thread reads place without the mutex: only it changes place.)
    mutable QMutex mutex;
    Place place;
    FolderState ourLastWrite;
    // This wiki among the Pluvo programs that write the folder, in the news file.
    QByteArray instance;
    // The part of the news file already read.
    qint64 newsRead = 0;
    quint64 newsInode = 0;
};
