#pragma once

#include "core/pagestore.h"

#include <QDockWidget>
#include <QElapsedTimer>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QThread>

#include <memory>

QT_BEGIN_NAMESPACE
class QAction;
class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QMainWindow;
class QMenu;
class QStatusBar;
class QTabWidget;
class QTimer;
QT_END_NAMESPACE

class ExcerptWorker;
class SearchIndex;
class SearchWorker;

struct WikiNews;

// The « Recherche » panel of the main window: a search over the text of every page, and the
// pages that link to the page of the current tab. The index is kept up to date by a worker
// thread; the panel reads it, shows the titles of the results at once and their excerpts as
// another thread builds them.
class SearchPanel : public QDockWidget
{
    Q_OBJECT

public:
    // Docks itself in the window and adds its action to the view menu. The tabs' texts are the
    // titles of the open pages.
    SearchPanel(QMainWindow *window, QMenu *viewMenu, QTabWidget *tabs, QStatusBar *statusBar);
    ~SearchPanel() override;

    bool isShown() const;
    void setShown(bool shown);

public slots:
    void setWiki(QString wikiDir);
    void pageSaved(QString title);
    void showAndFocus();
    // The wiki folder changed outside the window (pages added, changed or removed by other
    // programs): the index catches up in the background; the query and its results stay, and
    // follow.
    void folderChanged();
    // The wiki's pages changed (Wiki::pagesChanged): each page written, removed or moved is
    // indexed again, and the folder is looked at when others may have changed more.
    void follow(const WikiNews &news);

signals:
    void pageRequested(QString title);

private slots:
    void actionTriggered(bool checked);
    void runSearch();
    void showExcerpts(int generation, QStringList titles, QStringList texts);
    void openResult(QListWidgetItem *item);
    void openCurrentResult();
    void updateBacklinks();
    void indexChanged();
    void showProgress(int done, int total);
    void showUpdated(int indexed, int removed, bool complete, QStringList partial);
    void searchSuggestion();
    void showFailure(QString reason);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void showQuietly(const QString &message, int timeout);

    QAction *action;
    QLineEdit *field;
    QLabel *suggestionLabel;
    QListWidget *results;
    QLabel *backlinksLabel;
    QListWidget *backlinks;
    QTimer *debounce;
    QTimer *folderDebounce;
    QPointer<QTabWidget> tabs;
    QPointer<QStatusBar> statusBar;
    QString wikiDir;
    PageStore pages;
    // The words whose results are shown, and the generation of their excerpts.
    QString shownQuery;
    int excerptGeneration = 0;
    bool progressShown = false;
    QString quietMessage;
    // The query that « Vouliez-vous dire » offers, and when the progress of an update began.
    QString suggestion;
    QElapsedTimer progressClock;
    int progressFrom = 0;
    std::unique_ptr<SearchIndex> reader;
    QThread thread;
    SearchWorker *worker;
    QThread excerptThread;
    ExcerptWorker *excerpts;
};
