#pragma once

#include "app/statusmessages.h"

#include <QMainWindow>
#include <QString>
#include <QUrl>
#include <QVector>

QT_BEGIN_NAMESPACE
class QCloseEvent;
class QMenu;
class QTreeWidgetItem;

namespace Ui {
class EditWindow;
}
QT_END_NAMESPACE

class HistoryActions;
struct ExportOutcome;
class PageFocus;
class PageInTitle;
class PageTabs;
class RenameFlow;
class Recovery;
class RecoveryFlow;
class SearchPanel;
class WelcomeWidget;
class Wiki;
struct WikiNews;

// The main window: the page tree, the tips, the tabs of the open pages and the search panel
// around one open wiki. Its slots are what the menus, the tree and the pages reach; the work
// is done by the wiki (Wiki), the tabs (PageTabs) and the flows of export/.
class EditWindow : public QMainWindow
{
    Q_OBJECT

public:
    explicit EditWindow(QWidget *parent = nullptr);
    // Opens the wiki in `startFolder` instead of the last one (`pluvo DOSSIER`); a folder that
    // does not exist is said in a message box, and the welcome shows.
    explicit EditWindow(const QString &startFolder, QWidget *parent = nullptr);
    ~EditWindow() override;

public slots:
    void addTab(QWidget *widget, QString title);
    void closeTab(int id);
    void openPage(QTreeWidgetItem *item);
    void openPage(QString title);
    void openPage(QUrl url);
    void createPage();
    void goToPage();
    void about();
    void aboutQt();
    void openWiki();
    void openWiki(QString path);
    // Asks for a new folder, makes it and opens it as a wiki, with its page « Accueil » in edit
    // mode (the page is written at its first save).
    void createWiki();
    void createWiki(QString path);
    // Opens the user's copy of the example wiki, made first if needed.
    void discoverExample();
    void exportWiki();
    void exportWiki(QString destination);
    void pageSaved(QString title);
    void dispTree();
    void generateIndex();
    // Offers to restore each recovery copy left by a Pluvo that stopped before its text was
    // saved (a crash, a kill, a power cut): restored, kept for later, or deleted.
    void offerRecoveryCopies();

protected:
    void closeEvent(QCloseEvent *event) override;

private slots:
    void followNews(const WikiNews &news);

private:
    void restoreSession(const QString &startFolder);
    void setUpWelcome();
    void fillRecentWikis();
    void exportDone(const ExportOutcome &outcome);

    // How long a message of the status bar stays, in milliseconds.
    static constexpr int messageTimeout = statusMessageTimeout;
    void endWithoutQuestions();

    Ui::EditWindow *ui;
    Wiki *wiki;
    PageTabs *tabs;
    PageFocus *pageFocus;
    SearchPanel *searchPanel;
    RenameFlow *renames;
    HistoryActions *history;
    Recovery *recovery;
    RecoveryFlow *recoveries;
    WelcomeWidget *welcome;
    QMenu *recentWikisMenu;
    PageInTitle *pageInTitle;
    bool endingOnSignal = false;

    friend class EditWindowInspector;
};
