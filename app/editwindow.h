#pragma once

#include "app/statusmessages.h"

#include <QMainWindow>
#include <QString>
#include <QUrl>
#include <QVector>

QT_BEGIN_NAMESPACE
class QCloseEvent;
class QTreeWidgetItem;

namespace Ui {
class EditWindow;
}
QT_END_NAMESPACE

class HistoryActions;
struct ExportOutcome;
class PageTabs;
class RenameFlow;
class Recovery;
class SearchPanel;
class Wiki;
struct WikiChange;

// The main window: the page tree, the tips, the tabs of the open pages and the search panel
// around one open wiki. Its slots are what the menus, the tree and the pages reach; the work
// is done by the wiki (Wiki), the tabs (PageTabs) and the flows of export/.
class EditWindow : public QMainWindow
{
    Q_OBJECT

public:
    explicit EditWindow(QWidget *parent = nullptr);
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
    void followPages(const QStringList &titles, const QStringList &removed);

private:
    void restoreSession();
    void exportDone(const ExportOutcome &outcome);

    // How long a message of the status bar stays, in milliseconds.
    static constexpr int messageTimeout = statusMessageTimeout;
    void endWithoutQuestions();
    void folderChangedOutside(const QVector<WikiChange> &changes, const QStringList &titles,
                              bool reloaded);

    Ui::EditWindow *ui;
    Wiki *wiki;
    PageTabs *tabs;
    SearchPanel *searchPanel;
    RenameFlow *renames;
    HistoryActions *history;
    Recovery *recovery;
    bool endingOnSignal = false;

    friend class EditWindowInspector;
};
