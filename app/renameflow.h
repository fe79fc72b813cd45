#pragma once

#include "app/statusmessages.h"
#include "core/renamejournal.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>

QT_BEGIN_NAMESPACE
class QAction;
class QMenu;
class QPoint;
class QStatusBar;
class QTabWidget;
class QToolButton;
class QTreeWidget;
class QWidget;
QT_END_NAMESPACE

class FolderStamps;
class PageTabs;
class SearchPanel;
class Wiki;

// Renaming and deleting pages from the window: « Renommer la page… » (F2), « Supprimer la
// page… » (Suppr in the page tree) and « Annuler le renommage », in the menu given (WindowMenus
// puts them in « Page ») and in the context menus of the page tree and of the tab bar. They act
// on chosenPage(): the tree's page when the tree has the keyboard, else the current tab's.
// Renamer and moveToTrash do the work; this class asks, then makes the tree, the tabs, the
// search index and the session follow, and tells in the status bar what was done.
class RenameFlow : public QObject
{
    Q_OBJECT

public:
    struct Window
    {
        QWidget *window;
        Wiki *wiki;
        PageTabs *tabs;
        QTreeWidget *tree;
        QTabWidget *tabWidget;
        QStatusBar *statusBar;
        QMenu *wikiMenu;
        SearchPanel *search;
    };

    explicit RenameFlow(const Window &window, QObject *parent = nullptr);
    ~RenameFlow() override;

    // Before a folder is opened as the wiki: finishes or undoes a rename that a stopped program
    // left in it, and says so in the status bar.
    void openingWiki(const QString &dir);

public slots:
    void renamePage(QString title);
    void deletePage(QString title);
    void undoRename();
    // The page chosen in the tree when the tree has the focus, else the page of the current tab.
    void renameChosenPage();
    void deleteChosenPage();

signals:
    void pageRequested(QString title);
    // A page's context menu (tree or tab) is about to show: others add their entries.
    void pageMenu(QMenu *menu, QString title);

private:
    QString chosenPage() const;
    FolderStamps *folderStamps();
    bool recoverOpenWiki();
    bool refuseUnsaved(const QStringList &titles, const QString &title);
    void followRename(const RenamePlan &plan);
    // Shows text in the status bar for timeout ms (0: until the next message).
    void showStatus(const QString &text, bool undo, int timeout = statusMessageTimeout);
    void showTreeMenu(const QPoint &position);
    void showTabMenu(const QPoint &position);
    void addPageActions(QMenu *menu, const QString &title);

    Window w;
    QAction *renameAction;
    QAction *deleteAction;
    QAction *undoAction;
    // The last message this flow showed in the status bar.
    QString shownMessage;
    QToolButton *undoButton;
    RenamePlan lastRename;
    // The page files of the open wiki, followed from the first rename on.
    std::unique_ptr<FolderStamps> stamps;
};
