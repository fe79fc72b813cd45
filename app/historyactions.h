#pragma once

#include "history/wikisync.h"

#include <QHash>
#include <QObject>
#include <QPair>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QThread>

QT_BEGIN_NAMESPACE
class QAction;
class QLabel;
class QMainWindow;
class QMenu;
class QProgressBar;
class QStatusBar;
class QTabWidget;
class QTreeWidget;
QT_END_NAMESPACE

class HistoryWorker;
class PageTabs;
class Wiki;
struct TrashedFile;
struct WikiNews;

// The history and the sync of the open wiki in the window: the entries of the menu Wiki
// (« Historique des versions », « Historique de la page », « Pages supprimées »,
// « Synchroniser », « Conflits », « Paramètres de synchronisation »), the page tree's and the
// tab bar's « Historique de la page », and the worker thread that commits every save and runs
// the syncs off the window's thread.
class HistoryActions : public QObject
{
    Q_OBJECT

public:
    HistoryActions(QMainWindow *window, QMenu *wikiMenu, QTreeWidget *tree, QTabWidget *tabWidget,
                   QStatusBar *statusBar, Wiki *wiki, PageTabs *tabs);
    ~HistoryActions() override;

    bool isEnabled() const;
    bool isSyncing() const { return syncing; }
    HistoryWorker *worker() const { return historyWorker; }

public slots:
    // The window opened a wiki (wiki->dir()): its history starts if it is on.
    void wikiOpened();
    // A page was written: it goes into the history.
    void pageSaved(const QString &title);
    // The pages that this process changed go into the history.
    void follow(const WikiNews &news);
    void pageRenamed(const QString &oldTitle, const QString &newTitle,
                     const QStringList &rewritten);
    // The entry of a page's context menu.
    void addPageActions(QMenu *menu, const QString &title);
    void setHistoryEnabled(bool enabled);
    void showPageHistory(const QString &title);
    void showCurrentPageHistory();
    void showDeletedPages();
    void synchronize();
    void showConflicts();
    bool editSyncSettings();

signals:
    void pageRequested(QString title);
    // A sync ended (its summary or its error, as shown in the status bar).
    void syncFinished(bool ok, QString message);

private slots:
    void opened(bool ok, const QString &error);
    void failed(const QString &error);
    void progress(const QString &step, int done, int total);
    void synced(const SyncResult &result);

private:
    class Questions;

    GitAuthor author() const;
    void restore(const QString &title, const QByteArray &bytes);
    bool restoreFromTrash(const QString &title, const TrashedFile &file);
    void deletePage(const QString &title);

    QMainWindow *window;
    QTreeWidget *tree;
    QTabWidget *tabWidget;
    QStatusBar *statusBar;
    Wiki *wiki;
    PageTabs *tabs;
    QThread thread;
    HistoryWorker *historyWorker;
    Questions *questions;
    QAction *historyAction;
    QAction *pageHistoryAction;
    QAction *deletedPagesAction;
    QAction *syncAction;
    QAction *conflictsAction;
    QAction *syncSettingsAction;
    QProgressBar *syncProgress;
    QString openDir; // the wiki whose history the worker has open
    bool syncing = false;
};
