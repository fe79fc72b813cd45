/*
 * Shows a dockable search field with its results, a spelling suggestion and the pages linking to
 * the current tab. Queries run directly on a read-only index in the window's thread, while
 * indexing and excerpts each have a worker in a thread of their own. Typing starts a short timer,
 * the search fills the list with titles, and the excerpts follow later under a generation number
 * that lets outdated ones be dropped. When the indexing worker reports a commit, the reader is
 * reopened and both lists are refreshed. Setting a wiki creates the reader, so until then searches
 * leave the list empty.
 */
#include "search/searchpanel.h"

#include "core/frenchcount.h"
#include "core/wikinews.h"
#include "search/excerptworker.h"
#include "search/searchindex.h"
#include "search/searchresultdelegate.h"
#include "search/searchworker.h"

#include <QAction>
#include <QHash>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMainWindow>
#include <QMenu>
#include <QStatusBar>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <sys/resource.h>
#include <unistd.h>

namespace {
// Also bounds the excerpt work, since the hits of a search are handed to the excerpt worker as
// they are.
const int resultLimit = 30;
const int typingDelayMs = 200;
// Changes of the folder come in bursts (a copy of many files, a checkout).
const int folderDelayMs = 500;

// Starts a thread that gives way to the window's: Qt's thread priorities do nothing for the
// ordinary threads of Linux, where a nice value is a thread's own. The worker lives and dies
// in that thread, with its timers.
void startGently(QThread &thread, QObject *worker)
{
    // The worker is the context object, so it must already have been moved to the thread: the
    // lambda then runs there and gettid() names that thread. With a worker still in the window's
    // thread, the window itself would get the nice value of 10.
    QObject::connect(&thread, &QThread::started, worker,
                     [] { setpriority(PRIO_PROCESS, id_t(gettid()), 10); });
    // The workers have no parent, which moveToThread() requires, so this is what frees them once
    // their event loop has ended.
    QObject::connect(&thread, &QThread::finished, worker, &QObject::deleteLater);
    thread.start(QThread::LowPriority);
}
} // namespace

SearchPanel::SearchPanel(QMainWindow *window, QMenu *viewMenu, QTabWidget *tabs,
                         QStatusBar *statusBar)
    : QDockWidget(QStringLiteral("Recherche"), window), tabs(tabs), statusBar(statusBar),
      worker(new SearchWorker), excerpts(new ExcerptWorker)
{
    // QMainWindow::saveState() and restoreState() recognize a dock by its object name, so changing
    // it loses the saved position.
    setObjectName(QStringLiteral("searchDock"));
    setAllowedAreas(Qt::LeftDockWidgetArea | Qt::RightDockWidgetArea);

    auto *content = new QWidget(this);
    auto *layout = new QVBoxLayout(content);
    layout->setContentsMargins(4, 4, 4, 4);
    field = new QLineEdit(content);
    field->setObjectName(QStringLiteral("searchField"));
    field->setPlaceholderText(QStringLiteral("Rechercher dans le wiki"));
    field->setClearButtonEnabled(true);
    field->installEventFilter(this);
    suggestionLabel = new QLabel(content);
    suggestionLabel->setObjectName(QStringLiteral("searchSuggestion"));
    // The label reads its text as HTML, so whatever comes from the query is escaped before it is
    // put there.
    suggestionLabel->setTextFormat(Qt::RichText);
    suggestionLabel->setWordWrap(true);
    suggestionLabel->hide();
    connect(suggestionLabel, &QLabel::linkActivated, this, &SearchPanel::searchSuggestion);
    results = new QListWidget(content);
    results->setObjectName(QStringLiteral("searchResults"));
    // A row's text is the bare page title, used as its key throughout; the excerpt is kept apart
    // in Qt::UserRole.
    results->setItemDelegate(new SearchResultDelegate(results));
    results->setWordWrap(true);
    results->setResizeMode(QListView::Adjust);
    results->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    backlinksLabel = new QLabel(QStringLiteral("Pages qui pointent ici"), content);
    backlinks = new QListWidget(content);
    backlinks->setObjectName(QStringLiteral("backlinksList"));
    backlinksLabel->setBuddy(backlinks);
    layout->addWidget(field);
    layout->addWidget(suggestionLabel);
    layout->addWidget(results, 3);
    layout->addWidget(backlinksLabel);
    layout->addWidget(backlinks, 1);
    setWidget(content);

    debounce = new QTimer(this);
    debounce->setSingleShot(true);
    debounce->setInterval(typingDelayMs);
    // Each change restarts the timer, so a search starts 200 ms after the last keystroke, not once
    // per letter.
    connect(field, &QLineEdit::textChanged, debounce, qOverload<>(&QTimer::start));
    connect(debounce, &QTimer::timeout, this, &SearchPanel::runSearch);
    folderDebounce = new QTimer(this);
    folderDebounce->setSingleShot(true);
    folderDebounce->setInterval(folderDelayMs);
    // Queued because the worker lives in another thread; the call is by name, so a renamed slot
    // fails only at run time.
    connect(folderDebounce, &QTimer::timeout, this,
            [this] { QMetaObject::invokeMethod(worker, "refresh", Qt::QueuedConnection); });
    connect(field, &QLineEdit::returnPressed, this, &SearchPanel::openCurrentResult);
    connect(results, &QListWidget::itemActivated, this, &SearchPanel::openResult);
    connect(backlinks, &QListWidget::itemActivated, this, &SearchPanel::openResult);
    if (tabs)
        connect(tabs, &QTabWidget::currentChanged, this, &SearchPanel::updateBacklinks);

    action = new QAction(QStringLiteral("Recherche"), window);
    action->setObjectName(QStringLiteral("actionRecherche"));
    action->setCheckable(true);
    action->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_F));
    action->setShortcutContext(Qt::WindowShortcut);
    // triggered() comes from the user's action and not from setChecked(), so the calls that keep
    // the check mark in step do not come back here.
    connect(action, &QAction::triggered, this, &SearchPanel::actionTriggered);
    // The signal also reports false when the dock is merely covered by another tab. isHidden() is
    // true only when it was really hidden, so the action stays checked for a covered panel.
    connect(this, &QDockWidget::visibilityChanged, this,
            [this] { action->setChecked(!isHidden()); });
    // A shortcut works only once its action belongs to a widget, hence the window when there is no
    // menu.
    if (viewMenu)
        viewMenu->addAction(action);
    else
        window->addAction(action);

    window->addDockWidget(Qt::RightDockWidgetArea, this);
    hide();

    // Once the worker has moved, signals it emits from its own thread are queued to the panel, so
    // the slots below run in the window's thread, where widgets may be touched.
    worker->moveToThread(&thread);
    connect(worker, &SearchWorker::committed, this, &SearchPanel::indexChanged);
    connect(worker, &SearchWorker::pageIndexed, this, &SearchPanel::indexChanged);
    connect(worker, &SearchWorker::progress, this, &SearchPanel::showProgress);
    connect(worker, &SearchWorker::updated, this, &SearchPanel::showUpdated);
    connect(worker, &SearchWorker::failed, this, &SearchPanel::showFailure);
    thread.setObjectName(QStringLiteral("search index"));
    startGently(thread, worker);

    excerpts->moveToThread(&excerptThread);
    connect(excerpts, &ExcerptWorker::excerptsReady, this, &SearchPanel::showExcerpts);
    excerptThread.setObjectName(QStringLiteral("search excerpts"));
    startGently(excerptThread, excerpts);
}

SearchPanel::~SearchPanel()
{
    worker->cancel();
    excerpts->cancel();
    // Both stop at their next step. Nothing they do waits without end: the index is never
    // opened on a file that is not a plain one (a FIFO). A thread left running would go on
    // using what the program takes down as it ends.
    thread.quit();
    // Both threads are told to quit before either is waited for, so they wind down at the same
    // time.
    excerptThread.quit();
    thread.wait();
    excerptThread.wait();
}

bool SearchPanel::isShown() const
{
    return action->isChecked();
}

void SearchPanel::setShown(bool shown)
{
    setVisible(shown);
    action->setChecked(shown);
}

// Old rows and the shown query are cleared before the search at the end, or a page of the same
// title in the new wiki would inherit the former one's excerpt.
void SearchPanel::setWiki(QString dir)
{
    wikiDir = dir;
    pages = PageStore(dir);
    shownQuery.clear();
    results->clear();
    backlinks->clear();
    reader.reset(new SearchIndex(dir));
    // The result may be ignored: with no usable index yet, indexChanged() tries again through
    // reopen() after the worker's first commit.
    reader->openForReading();
    // Called directly, not queued, so that it reaches a worker whose event loop is busy with a
    // long task.
    const int generation = worker->cancel();
    QMetaObject::invokeMethod(worker, "openWiki", Qt::QueuedConnection, Q_ARG(QString, dir),
                              Q_ARG(int, generation));
    runSearch();
}

void SearchPanel::folderChanged()
{
    if (!wikiDir.isEmpty())
        folderDebounce->start();
}

void SearchPanel::pageSaved(QString title)
{
    if (!wikiDir.isEmpty())
        worker->requestPage(title);
}

void SearchPanel::follow(const WikiNews &news)
{
    // A refresh of the whole folder takes the place of page by page requests here; otherwise
    // single titles and a folder change may both apply.
    if (news.reloaded) {
        folderChanged();
        return;
    }
    for (const QString &title : news.titles())
        pageSaved(title);
    if (news.folderTouched)
        folderChanged();
}

void SearchPanel::showAndFocus()
{
    setShown(true);
    raise();
    field->setFocus(Qt::ShortcutFocusReason);
    field->selectAll();
}

// The action has already toggled when this runs. With the panel open and the cursor in a page, the
// shortcut gives checked = false, yet the panel stays, takes the cursor and is checked again by
// setShown(); a second press then hides it.
void SearchPanel::actionTriggered(bool checked)
{
    // Visible but with the cursor elsewhere: the shortcut brings the cursor to the field.
    if (!checked && isVisible() && !field->hasFocus()) {
        showAndFocus();
        return;
    }
    if (checked)
        showAndFocus();
    else
        setShown(false);
}

void SearchPanel::runSearch()
{
    // Callers may come ahead of the timer, which would otherwise repeat the same search.
    debounce->stop();
    // Copied before clear() deletes the items, so that the selection can be put back on the same
    // title.
    const QString current = results->currentItem() ? results->currentItem()->text() : QString();
    // The same words searched again (the index changed) keep their excerpts until the new ones
    // come.
    QHash<QString, QString> shownExcerpts;
    if (field->text() == shownQuery) {
        for (int i = 0; i < results->count(); ++i)
            shownExcerpts.insert(results->item(i)->text(),
                                 results->item(i)->data(Qt::UserRole).toString());
    }
    shownQuery = field->text();
    results->clear();
    if (!reader) {
        // Taking the new generation makes showExcerpts() ignore excerpts still on their way.
        excerptGeneration = excerpts->cancel();
        suggestionLabel->hide();
        return;
    }
    // Kept unescaped for searchSuggestion(), as the link itself carries only "#".
    suggestion = reader->suggestion(shownQuery);
    suggestionLabel->setText(
        QStringLiteral("Vouliez-vous dire : <a href=\"#\">%1</a>").arg(suggestion.toHtmlEscaped()));
    suggestionLabel->setVisible(!suggestion.isEmpty());
    // Snippets are turned off to keep the window responsive; the excerpt worker makes them from
    // the hits.
    const QVector<SearchHit> hits = reader->search(shownQuery, resultLimit, false);
    for (const SearchHit &hit : hits) {
        auto *item = new QListWidgetItem(hit.title, results);
        item->setData(Qt::UserRole, shownExcerpts.value(hit.title));
        item->setToolTip(hit.title);
        if (hit.title == current)
            results->setCurrentItem(item);
    }
    // A reply cannot overtake this assignment, as it is queued to this thread, which is still busy
    // here.
    excerptGeneration = excerpts->request(pages, hits);
}

void SearchPanel::searchSuggestion()
{
    if (suggestion.isEmpty())
        return;
    field->setText(suggestion);
    // setText() has just started the timer; searching at once also stops it.
    runSearch();
}

void SearchPanel::showExcerpts(int generation, QStringList titles, QStringList texts)
{
    // Excerpts of an earlier search are dropped. The two lists run in parallel, and rows whose
    // title is not among them keep what they show.
    if (generation != excerptGeneration)
        return;
    for (int i = 0; i < results->count(); ++i) {
        QListWidgetItem *item = results->item(i);
        const int at = titles.indexOf(item->text());
        if (at >= 0 && item->data(Qt::UserRole).toString() != texts.at(at))
            item->setData(Qt::UserRole, texts.at(at));
    }
}

void SearchPanel::openResult(QListWidgetItem *item)
{
    if (item)
        emit pageRequested(item->text());
}

void SearchPanel::openCurrentResult()
{
    // Enter pressed within the 200 ms would otherwise open a result of the previous query.
    if (debounce->isActive())
        runSearch();
    QListWidgetItem *item = results->currentItem();
    if (!item && results->count() > 0)
        item = results->item(0);
    openResult(item);
}

void SearchPanel::updateBacklinks()
{
    backlinks->clear();
    if (!reader || !tabs || tabs->currentIndex() < 0)
        return;
    // The tab's text is looked up as a page title, so it must be exactly that.
    backlinks->addItems(reader->linksTo(tabs->tabText(tabs->currentIndex())));
}

void SearchPanel::indexChanged()
{
    if (!reader)
        return;
    reader->reopen();
    // With the timer running, a search is about to read the reopened index anyway.
    if (!field->text().trimmed().isEmpty() && !debounce->isActive())
        runSearch();
    updateBacklinks();
}

void SearchPanel::showProgress(int done, int total)
{
    if (!progressShown) {
        progressShown = true;
        progressClock.start();
        progressFrom = done;
    }
    if (!statusBar)
        return;
    const qint64 ms = progressClock.elapsed();
    QString message =
        QStringLiteral("Indexation pour la recherche : %1 pages sur %2").arg(done).arg(total);
    // The rate counts from the first call of this run: 10 pages done at first and 210 after 2000
    // ms give 100 pages/s. The 500 ms minimum avoids wild early figures and a division by zero.
    if (ms >= 500 && done > progressFrom)
        message +=
            QStringLiteral(" (%1 pages/s)").arg(qRound64(1000.0 * (done - progressFrom) / ms));
    showQuietly(message, 0);
}

// Indexing runs in the background: its messages wait while the bar says something else (a
// save, a rename finished at start), and never hide it.
void SearchPanel::showQuietly(const QString &message, int timeout)
{
    // A message equal to the last quiet one is taken as our own and may be replaced. One that
    // gives way is dropped, and the next progress call tries again. Callers check statusBar first.
    const QString current = statusBar->currentMessage();
    if (!current.isEmpty() && current != quietMessage)
        return;
    quietMessage = message;
    statusBar->showMessage(message, timeout);
}

void SearchPanel::showUpdated(int indexed, int removed, bool complete, QStringList partial)
{
    Q_UNUSED(removed)
    const bool shown = progressShown;
    // Reset even for a stopped update, so the next run starts its clock and page count afresh.
    progressShown = false;
    if (!statusBar || !complete)
        return;
    QString message;
    // The page count is told only if progress was shown, so a small update passes silently unless
    // a page is indexed in part.
    if (shown)
        message =
            QStringLiteral("Recherche : ") + frenchCounted(indexed, QStringLiteral("page indexée"),
                                                           QStringLiteral("pages indexées"));
    if (partial.size() == 1)
        message += (message.isEmpty() ? QStringLiteral("Recherche : ") : QStringLiteral(" ; ")) +
                   QStringLiteral("seul le début de la page « %1 » est indexé, elle est trop "
                                  "grande")
                       .arg(partial.first());
    else if (partial.size() > 1)
        message +=
            (message.isEmpty() ? QStringLiteral("Recherche : ") : QStringLiteral(" ; ")) +
            QStringLiteral("seul le début de %1 pages trop grandes est indexé").arg(partial.size());
    if (!message.isEmpty())
        showQuietly(message, partial.isEmpty() ? 3000 : 8000);
}

void SearchPanel::showFailure(QString reason)
{
    // Shown over any other message, and not recorded in quietMessage, so progress messages do not
    // replace it while it lasts.
    if (statusBar)
        statusBar->showMessage(QStringLiteral("Recherche : ") + reason, 8000);
}

bool SearchPanel::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == field && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if ((key == Qt::Key_Down || key == Qt::Key_PageDown) && results->count() > 0) {
            // The list must match the typed words before the cursor moves into it.
            if (debounce->isActive())
                runSearch();
            results->setFocus(Qt::OtherFocusReason);
            if (!results->currentItem())
                results->setCurrentRow(0);
            // The key stops here: the first press only enters the list, on its current row or else
            // the first.
            return true;
        }
    }
    return QDockWidget::eventFilter(watched, event);
}
