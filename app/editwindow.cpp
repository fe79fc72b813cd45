/*
 * Runs the main window: it builds the parts that show and change a wiki, connects them, and
 * carries the session from one run to the next. Wiki holds the model and PageTabs the open pages;
 * the window passes requests for pages and wikis to them, and the tree follows the wiki's news.
 * The ways of opening a wiki all meet in openWiki(QString), and nearly all page requests in
 * openPage(QString). The constructor restores the session last, once every part exists, and the
 * destructor saves it before the tabs close.
 */
#include "app/editwindow.h"
#include "ui_editwindow.h"

#include "app/attachflow.h"
#include "app/categorytip.h"
#include "app/editorswitches.h"
#include "app/examplewiki.h"
#include "app/gotopagedialog.h"
#include "app/historyactions.h"
#include "app/journalflow.h"
#include "app/menus.h"
#include "app/newwiki.h"
#include "app/pagefocus.h"
#include "app/pageintitle.h"
#include "app/pageprintactions.h"
#include "app/pagetabs.h"
#include "app/pagetree.h"
#include "app/recentwikis.h"
#include "app/recovery.h"
#include "app/recoveryflow.h"
#include "app/renameflow.h"
#include "app/session.h"
#include "app/statusmessages.h"
#include "app/templateflow.h"
#include "app/welcomewidget.h"
#include "app/windowextras.h"
#include "core/titles.h"
#include "core/wiki.h"
#include "core/wikitohtml.h"
#include "editor/pagedocument.h"
#include "editor/pagezoom.h"
#include "editor/wtextzone.h"
#include "export/exportflow.h"
#include "export/indexflow.h"
#include "resources/resources.h"
#include "search/searchpanel.h"

#include <QCloseEvent>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QInputDialog>
#include <QMenu>
#include <QMessageBox>
#include <QSettings>
#include <QTimer>

// An empty start folder means that the last run's wiki is reopened, see restoreSession().
EditWindow::EditWindow(QWidget *parent) : EditWindow(QString(), parent) {}

EditWindow::EditWindow(const QString &startFolder, QWidget *parent)
    : QMainWindow(parent), ui(new Ui::EditWindow), wiki(new Wiki(this))
{
    initPluvoResources();
    ui->setupUi(this);
    tabs = new PageTabs(ui->tabWidget, wiki, this);
    pageFocus = new PageFocus(ui->tabWidget, tabs, wiki, ui->statusbar, this);
    recovery = new Recovery(this);
    // The folder is read when an editor opens, not when the connection is made, so each page is
    // watched under the wiki it belongs to.
    connect(tabs, &PageTabs::editorOpened, this,
            [this](WTextZone *editor) { recovery->watch(editor, wiki->dir()); });
    connect(tabs, &PageTabs::editorClosing, recovery, &Recovery::closing);
    connect(recovery, &Recovery::terminationRequested, this, &EditWindow::endWithoutQuestions);
    recoveries = new RecoveryFlow({this, wiki, tabs, ui->statusbar, recovery}, this);
    connect(recoveries, &RecoveryFlow::wikiRequested, this,
            qOverload<QString>(&EditWindow::openWiki));
    wiki->followFolder();
    // Every change of the wiki, whoever made it, reaches the tabs, the tree, the search and the
    // history from the wiki's one signal.
    connect(wiki, &Wiki::pagesChanged, tabs, &PageTabs::follow);
    // Slots connected directly run in the order of their connection: the tabs hear of a change
    // before the tree does, and the search panel after both.
    connect(wiki, &Wiki::pagesChanged, this, &EditWindow::followNews);
    connect(tabs, &PageTabs::saveWaiting, this, [this](const QString &title) {
        ui->statusbar->showMessage(QStringLiteral("Enregistrement de « ") + title +
                                   QStringLiteral(" » en attente : le wiki est modifié en ce "
                                                  "moment par une synchronisation ou un autre "
                                                  "programme..."));
    });
    // These two are matched by their text at run time. Renaming a slot or changing its argument
    // still compiles, but leaves the connection dead with no more than a warning on the console.
    connect(tabs, SIGNAL(linkClicked(QUrl)), this, SLOT(openPage(QUrl)));
    connect(tabs, SIGNAL(pageSaved(QString)), this, SLOT(pageSaved(QString)));
    searchPanel = new SearchPanel(this, ui->menuAffichage, ui->tabWidget, ui->statusbar);
    addEditorSwitches(ui->menuAffichage);
    connect(searchPanel, &SearchPanel::pageRequested, this,
            qOverload<QString>(&EditWindow::openPage));
    connect(wiki, &Wiki::pagesChanged, searchPanel, &SearchPanel::follow);
    renames = new RenameFlow(
        {this, wiki, tabs, ui->listView, ui->tabWidget, ui->statusbar, ui->menuWiki, searchPanel},
        this);
    connect(renames, &RenameFlow::pageRequested, this, qOverload<QString>(&EditWindow::openPage));
    new PagePrintActions(this, ui->menuWiki, ui->tabWidget, ui->statusbar, wiki,
                         {ui->listView, tabs});
    history = new HistoryActions(this, ui->menuWiki, ui->listView, ui->tabWidget, ui->statusbar,
                                 wiki, tabs);
    connect(history, &HistoryActions::pageRequested, this,
            qOverload<QString>(&EditWindow::openPage));
    // The page menu of the rename flow is completed by the history's own actions, so both objects
    // must exist by this point.
    connect(renames, &RenameFlow::pageMenu, history, &HistoryActions::addPageActions);
    pageInTitle = new PageInTitle(this, ui->tabWidget, wiki);
    addCategoryTip(ui->tipsBox);
    // Comes before JournalFlow, which is handed the welcome widget created here.
    setUpWelcome();
    // JournalFlow needs this object's command, hence the order of the two.
    auto *templates = new TemplateFlow({this, wiki, tabs, ui->menuWiki, ui->actionNouveau}, this);
    new JournalFlow({this, wiki, tabs, ui->menuWiki, templates->command(), welcome, ui->statusbar},
                    this);
    // The entry to follow is found by its object name, so it must have been added by now. If none
    // has that name the pointer is null and the command goes to the end of the menu.
    new AttachFlow({this, tabs, ui->tabWidget, ui->menuWiki,
                    findChild<QAction *>(QStringLiteral("actionExporter_la_page_en_PDF"))},
                   this);
    // Opening a wiki uses the search panel, the renames, the history, the title and the welcome,
    // so the session cannot be restored any earlier.
    restoreSession(startFolder);
    addWindowShortcuts(this, ui->listView, ui->tabWidget);
    new WindowMenus(this, tabs, pageFocus);
    restoreWindowGeometry(this);
}

// The welcome in the tab area, its three roads, and the menu entries that go with them.
void EditWindow::setUpWelcome()
{
    welcome = WelcomeWidget::installAround(ui->tabWidget);
    connect(welcome, &WelcomeWidget::openRequested, this, qOverload<>(&EditWindow::openWiki));
    connect(welcome, &WelcomeWidget::createRequested, this, qOverload<>(&EditWindow::createWiki));
    connect(welcome, &WelcomeWidget::exampleRequested, this, &EditWindow::discoverExample);

    QAction *create = new QAction(QStringLiteral("&Créer un wiki…"), this);
    create->setObjectName(QStringLiteral("actionCreer_un_wiki"));
    connect(create, &QAction::triggered, this, qOverload<>(&EditWindow::createWiki));
    recentWikisMenu = new QMenu(QStringLiteral("Wikis &récents"), this);
    recentWikisMenu->setObjectName(QStringLiteral("menuWikis_recents"));
    recentWikisMenu->menuAction()->setObjectName(QStringLiteral("actionWikis_recents"));
    recentWikisMenu->setToolTipsVisible(true);
    connect(recentWikisMenu, &QMenu::aboutToShow, this, &EditWindow::fillRecentWikis);
    // The entry's data holds the folder's path; an entry without one does nothing. The folder is
    // checked at the click, since it may have gone after the menu was filled.
    connect(recentWikisMenu, &QMenu::triggered, this, [this](QAction *action) {
        const QString path = action->data().toString();
        if (path.isEmpty())
            return;
        if (!QFileInfo(path).isDir()) {
            QMessageBox::warning(this, QStringLiteral("Wiki introuvable"),
                                 QStringLiteral("Le dossier « ") + path +
                                     QStringLiteral(" » n'existe plus."));
            return;
        }
        openWiki(path);
    });
    const QList<QAction *> entries = ui->menuWiki->actions();
    const int after = entries.indexOf(ui->actionOuvrir);
    // Both entries are inserted before the same action, so they keep the order of the two calls:
    // open, create, recent wikis, then what followed open. A null action appends them at the end.
    QAction *before = after >= 0 && after + 1 < entries.size() ? entries[after + 1] : nullptr;
    ui->menuWiki->insertAction(before, create);
    ui->menuWiki->insertMenu(before, recentWikisMenu);
    fillRecentWikis();
}

void EditWindow::fillRecentWikis()
{
    // The list is read from the settings each time, so it has the wikis that openWiki() added
    // during this run.
    fillRecentWikisMenu(recentWikisMenu, QSettings().value(Session::recentWikis).toStringList());
}

// Reopens the last run's wiki and pages (or opens the wiki of the command line), and the panels
// as they were.
void EditWindow::restoreSession(const QString &startFolder)
{
    QSettings settings;
    // Three cases follow. Without a start folder, or when it is the last wiki, lastWiki stays set
    // and its pages come back. With another folder, that wiki opens alone. With a path that is no
    // folder, nothing opens and a warning is shown.
    QString lastWiki = settings.value(Session::lastWikiLocation).toString();
    if (!startFolder.isEmpty()) {
        const QFileInfo folder(QDir::cleanPath(QFileInfo(startFolder).absoluteFilePath()));
        // Canonical paths are compared, so a symbolic link to the last wiki counts as the same
        // folder. They are empty for a path that does not exist, hence the tests before.
        const bool sameAsLast =
            folder.isDir() && !lastWiki.isEmpty() &&
            folder.canonicalFilePath() == QFileInfo(lastWiki).canonicalFilePath();
        // The last wiki's pages come back only when it is the folder asked for.
        if (!sameAsLast) {
            // An empty lastWiki makes the whole chain of cases below pass by, pages included.
            lastWiki.clear();
            if (folder.isDir()) {
                openWiki(folder.filePath());
            } else {
                const QString problem =
                    folder.exists()
                        ? QStringLiteral("« ") + startFolder +
                              QStringLiteral(" » n'est pas un dossier : aucun wiki n'est ouvert.")
                        : QStringLiteral("Le dossier « ") + startFolder +
                              QStringLiteral(" » n'existe pas : aucun wiki n'est ouvert.");
                // The warning waits for the event loop: a modal box here would hold up the
                // constructor with the window still unfinished.
                QTimer::singleShot(0, this, [this, problem] {
                    QMessageBox::warning(this, QStringLiteral("Wiki introuvable"), problem);
                });
            }
        }
    }
    // Read before the first markRestore() below, which replaces the mark left by the last run.
    const Session::RestoreStep interrupted = Session::interruptedRestore(settings);
    if (!lastWiki.isEmpty() && !QFileInfo(lastWiki).isDir()) {
        ui->statusbar->showMessage(QStringLiteral("Le dossier du dernier wiki (« ") + lastWiki +
                                   QStringLiteral(" ») n'existe plus : aucun wiki n'est ouvert."));
    } else if (!lastWiki.isEmpty() && interrupted == Session::RestoreStep::Wiki) {
        ui->statusbar->showMessage(QStringLiteral("Pluvo s'est arrêté en rouvrant le dernier wiki "
                                                  ": il n'a pas été rouvert."));
    } else if (!lastWiki.isEmpty()) {
        // The mark tells the next run how far this one got. A stop inside openWiki() leaves Wiki,
        // and that wiki is then not reopened; a stop among the pages leaves Pages, and the wiki
        // comes back without them. The run that skips a step still ends with None, so the one
        // after it tries everything again.
        Session::markRestore(settings, Session::RestoreStep::Wiki);
        openWiki(lastWiki);
        if (interrupted == Session::RestoreStep::Pages) {
            ui->statusbar->showMessage(QStringLiteral("Pluvo s'est arrêté en rouvrant les pages "
                                                      "de la dernière session : elles n'ont pas "
                                                      "été rouvertes."));
        } else {
            Session::markRestore(settings, Session::RestoreStep::Pages);
            const QStringList lastPages = settings.value(Session::lastOpenedPages).toStringList();
            const QStringList &pageFiles = wiki->model().pageFiles;
            // openPage() also takes titles that have no file, as createPage() relies on, so pages
            // gone from the folder are left out here.
            for (const QString &title : lastPages) {
                if (pageFiles.contains(title, Qt::CaseSensitive))
                    openPage(title);
            }
        }
    }
    Session::markRestore(settings, Session::RestoreStep::None);
    // A key never written counts as shown for the tips and the page list, and as hidden for the
    // search. The menu entry is unchecked along with its panel, because the destructor saves the
    // state of the entry.
    if (!settings.value(Session::showTips, true).toBool()) {
        ui->tipsBox->hide();
        ui->actionAstuces->setChecked(false);
    }
    if (!settings.value(Session::showPagesList, true).toBool()) {
        ui->listView->hide();
        ui->actionListe_des_pages->setChecked(false);
    }
    searchPanel->setShown(settings.value(Session::showSearch, false).toBool());
    restorePanelsSplitter(ui->splitter);
    PageZoom::instance()->setStep(settings.value(Session::pageZoom, 0).toInt());
    // Writes the None mark out now, so that a crash later in the run is not taken for a failed
    // restore.
    settings.sync();
}

EditWindow::~EditWindow()
{
    QSettings settings;
    // The titles are taken before the tabs close; afterwards the list would be empty and the next
    // run would reopen no page.
    settings.setValue(Session::lastOpenedPages, tabs->titles());
    settings.setValue(Session::showTips, ui->actionAstuces->isChecked());
    settings.setValue(Session::showPagesList, ui->actionListe_des_pages->isChecked());
    saveWindowGeometry(this);
    savePanelsSplitter(ui->splitter);
    settings.setValue(Session::pageZoom, PageZoom::instance()->step());
    settings.setValue(Session::showSearch, searchPanel->isShown());
    settings.sync();

    // The pages still open may ask whether to save, in a modal box that runs an event loop:
    // they go now, while the window is still whole. Their last saves no longer concern it.
    // On a signal of the system, nobody is there to answer: their copies are written.
    if (endingOnSignal)
        tabs->closeAllWithoutQuestions();
    else
        tabs->closeAllAtExit();
    // The tabs close before this, so that saves made while closing can still reach the history. It
    // goes before ui because it was given widgets through it.
    delete history; // commits what is still queued

    // Frees only the structure of pointers. The widgets are children of the window and go with it,
    // after this body, so nothing that runs then may use ui.
    delete ui;
}

// SIGTERM or SIGHUP (the end of the session, a shutdown): the recovery copies are written,
// the window goes without asking anything.
void EditWindow::endWithoutQuestions()
{
    // The destructor reads the flag to choose how the tabs close, so it is set before the event
    // loop is told to end.
    endingOnSignal = true;
    QCoreApplication::quit();
}

void EditWindow::offerRecoveryCopies()
{
    recoveries->offerCopies();
}

void EditWindow::addTab(QWidget *widget, QString title)
{
    ui->tabWidget->addTab(widget, title);
}

void EditWindow::closeTab(int id)
{
    // Closing a tab can make another page current; the focus is then given to that one.
    tabs->close(id);
    pageFocus->focusCurrentPage();
}

// The window closes only when no page's text would be lost: a page whose save failed keeps the
// window open.
void EditWindow::closeEvent(QCloseEvent *event)
{
    QString title;
    // Only asks and saves: the tabs themselves close in the destructor. On failure title receives
    // the page that holds the window open.
    if (!tabs->confirmCloseAll(&title)) {
        event->ignore();
        // The window is shown and raised first, so that the warning appears over a visible window.
        show();
        raise();
        QMessageBox::warning(this, QStringLiteral("Fermeture annulée"),
                             QStringLiteral("Pluvo reste ouvert : la page « ") + title +
                                 QStringLiteral(" » n'a pas pu être enregistrée et son "
                                                "texte serait perdu."));
        return;
    }
    QMainWindow::closeEvent(event);
}

void EditWindow::about()
{
    QMessageBox::about(this, QStringLiteral("À propos de Pluvo"),
                       QStringLiteral("Pluvo est un gestionnaire de wiki basique, écrit en C++ "
                                      "avec Qt 5.x. Il supporte une mise en forme basique du "
                                      "texte par le HTML.") +
                           QString(48, QLatin1Char(' ')) +
                           QStringLiteral("Un wiki est un simple dossier rempli de fichiers "
                                          "textes brut ou HTML."));
}

void EditWindow::aboutQt()
{
    QMessageBox::aboutQt(this, QString());
}

void EditWindow::openWiki()
{
    // A cancelled dialog returns an empty path, which the other overload ignores.
    openWiki(QFileDialog::getExistingDirectory(
        this, QStringLiteral("Choisir un dossier contenant un wiki"), QString(),
        QFileDialog::ShowDirsOnly));
}

// Returns without a result, even when a page of the previous wiki stops it; callers that go on to
// open a page compare wiki->dir() with the folder they asked for. The settings change only after
// the old tabs have closed, so a refusal leaves the last wiki as it was.
void EditWindow::openWiki(QString path)
{
    if (path.isEmpty())
        return;

    // The pages of the previous wiki are closed (and saved if the user wishes so) while that
    // wiki is still the open one. A page that could not be saved keeps that wiki open.
    if (!tabs->closeAll())
        return;

    QSettings().setValue(Session::lastWikiLocation, path);
    renames->openingWiki(path);
    wiki->open(path);

    // From here on the views read the new wiki's model and folder, so these calls must come after
    // wiki->open().
    dispTree();
    pageInTitle->setTitle(QStringLiteral("Pluvo - ") + QDir(wiki->dir()).dirName());
    ui->actionNouveau->setEnabled(true);
    ui->actionAller_a_la_page->setEnabled(true);
    ui->listView->setEnabled(true);
    ui->actionExporter_en_HTML->setEnabled(true);
    ui->actionGenIndex->setEnabled(true);
    searchPanel->setWiki(wiki->dir());
    history->wikiOpened();
    welcome->setShown(!wiki->isOpen());
    // The stored list is read, updated with this path and written back whole; the recent wikis
    // menu picks it up the next time it opens.
    QSettings().setValue(
        Session::recentWikis,
        rememberRecentWiki(QSettings().value(Session::recentWikis).toStringList(), path));
    const QString notes = modelNotes(wiki->model());
    if (!notes.isEmpty())
        ui->statusbar->showMessage(notes);
}

void EditWindow::createWiki()
{
    // A save dialog, because it asks for a place and a new name at once, where a folder chooser
    // would only offer what exists.
    QFileDialog dialog(this, QStringLiteral("Créer un wiki"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setOption(QFileDialog::ShowDirsOnly);
    dialog.setLabelText(QFileDialog::FileName, QStringLiteral("Nom du nouveau wiki :"));
    dialog.setLabelText(QFileDialog::Accept, QStringLiteral("Créer"));
    dialog.setDirectory(QDir::home());
    dialog.selectFile(QStringLiteral("Wiki"));
    hideFileTypeFilter(&dialog);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    createWiki(dialog.selectedFiles().constFirst());
}

void EditWindow::createWiki(QString path)
{
    if (path.isEmpty())
        return;
    QString error;
    const QString folder = makeWikiFolder(path, &error);
    if (folder.isEmpty()) {
        QMessageBox::warning(this, QStringLiteral("Wiki non créé"),
                             QStringLiteral("Le wiki n'a pas été créé : ") + error +
                                 QStringLiteral("."));
        return;
    }
    // makeWikiFolder() returns an empty string on failure, so folder is a real one here.
    openWiki(folder);
    if (QDir::cleanPath(wiki->dir()) != folder)
        return; // a page of the previous wiki could not be saved: it stays open
    const QString home = QStringLiteral("Accueil");
    openPage(home);
    const int index = tabs->indexOf(home);
    // The page is looked up by title before its editor is touched: indexOf() is negative when no
    // tab holds it.
    if (index >= 0)
        tabs->editor(index)->editMode();
    pageFocus->focusCurrentPage(); // in edit mode: no hint to write it
}

void EditWindow::discoverExample()
{
    const QString example = bundledExampleWiki();
    QString error;
    // The bundled wiki is copied and only the copy is opened, so the user's changes leave the
    // installed example alone. An empty copy stands for both failures, and the warning tells them
    // apart by whether example is empty.
    const QString copy = example.isEmpty() ? QString() : copyExampleWiki(example, &error);
    if (copy.isEmpty()) {
        QMessageBox::warning(this, QStringLiteral("Exemple indisponible"),
                             example.isEmpty()
                                 ? QStringLiteral("L'exemple de wiki n'est pas installé.")
                                 : QStringLiteral("L'exemple n'a pas pu être copié : ") + error +
                                       QStringLiteral("."));
        return;
    }
    openWiki(copy);
    // The folder differs when the previous wiki stayed open because a page was not saved; its own
    // home page must not be opened instead.
    if (wiki->dir() != copy)
        return;
    const QString home = QStringLiteral("Accueil");
    if (wiki->model().pageFiles.contains(home))
        openPage(home);
}

void EditWindow::dispTree()
{
    // Fills the whole tree again from the model, which loses the unfolded categories and the
    // selection. followNews() therefore keeps it for changes that smaller updates cannot show.
    fillPageTree(ui->listView, wiki->model().categories, wiki->model().uncategorizedPages);
}

// A page was written: the wiki takes it in and tells every view (followNews), unless it told
// them already (a save of a tab goes through the wiki); the status bar says so.
void EditWindow::pageSaved(QString title)
{
    wiki->pageWritten(title);
    ui->statusbar->showMessage(savedMessage(title), messageTimeout);
}

// The wiki changed, here or elsewhere: the tree follows. (The tabs, the search and the history
// hear of it from the wiki too.)
void EditWindow::followNews(const WikiNews &news)
{
    const WikiModel &model = wiki->model();
    // The tree gets the smallest update that fits: a full refill after a reload or the loss of a
    // category, a sync after a move made elsewhere, and otherwise one update per change. A refill
    // wins over a sync.
    bool refill = news.reloaded;
    bool moved = false;
    for (const PageChange &change : news.changes) {
        if (change.kind != PageChange::Kind::Moved)
            continue;
        // A rename of this window's own: the rename keeps the tree's unfolded categories and
        // its selection (RenameFlow::followRename).
        if (news.origin == WikiNews::Origin::Here)
            return;
        moved = true;
    }
    for (const WikiChange &change : news.modelChanges) {
        // The change names a category that the model no longer has, so its branch must go, which
        // the update of a single page is not used for.
        if (!change.category.isEmpty() && !model.categories.contains(change.category))
            refill = true; // a category went with its page
    }
    if (refill) {
        dispTree();
    } else if (moved) {
        syncPageTree(ui->listView, model.categories, model.uncategorizedPages);
    } else {
        // Only what changed, so that the tree keeps its unfolded categories and selection.
        for (const WikiChange &change : news.modelChanges)
            updatePageTree(ui->listView, model.categories, model.uncategorizedPages, change);
    }
    // Notes on the model are shown only for changes from elsewhere; after one made here the status
    // bar is left to the message of that action.
    if (news.origin == WikiNews::Origin::Other) {
        const QString notes = modelNotes(model);
        if (!notes.isEmpty())
            ui->statusbar->showMessage(notes);
    }
}

void EditWindow::openPage(QTreeWidgetItem *item)
{
    // A null item is accepted and opens nothing.
    if (item)
        openPage(itemPageTitle(item));
}

void EditWindow::openPage(QString title)
{
    // An empty title opens nothing, so callers such as goToPage() can pass on what they got
    // without a test.
    if (title.isEmpty())
        return;
    tabs->open(title);
    pageFocus->focusCurrentPage();
}

void EditWindow::openPage(QUrl url)
{
    // A link to a file of the wiki opens it with the desktop's program.
    if (openLinkedWikiFile(wiki->dir(), url))
        return;
    // Reached when the link names no existing file of the folder of files. A link to
    // fichiers/rapport.pdf whose file is gone is thus treated as a page title.
    openPage(linkTitle(url));
}

void EditWindow::createPage()
{
    // A title the folder cannot hold is refused before any tab opens, and asked again.
    QString title;
    for (;;) {
        bool ok = false;
        // The title is both the field's first text and its result: after a refusal the question
        // comes back with what was typed, ready to be corrected. Cancelling or an empty text ends
        // the loop without a page.
        title = QInputDialog::getText(this, QStringLiteral("Nouvelle page"),
                                      QStringLiteral("Titre de la nouvelle page :"),
                                      QLineEdit::Normal, title, &ok);
        if (!ok || title.isEmpty())
            return;
        const QString refusal = newPageTitleRefusal(title);
        if (refusal.isEmpty())
            break;
        QMessageBox::warning(this, QStringLiteral("Titre refusé"),
                             QStringLiteral("La page « ") + title +
                                 QStringLiteral(" » ne peut pas être créée : ") + refusal +
                                 QStringLiteral("."));
    }
    openPage(title);
}

void EditWindow::goToPage()
{
    openPage(GoToPageDialog::choose(this, wiki->model().pageFiles));
}

void EditWindow::exportWiki()
{
    // Both exports end in exportDone(), which says nothing when the export did not run.
    exportDone(exportWikiInteractively(this, *wiki));
}

void EditWindow::exportWiki(QString destination)
{
    exportDone(exportWikiTo(this, *wiki, destination));
}

void EditWindow::exportDone(const ExportOutcome &outcome)
{
    if (outcome.ran)
        ui->statusbar->showMessage(
            exportedMessage(outcome.exported, outcome.failed, outcome.destination), messageTimeout);
}

void EditWindow::generateIndex()
{
    const QString title = QStringLiteral("index");
    // Counted before the write, so an index page created now is not part of the number shown: 12
    // pages give 12.
    const int listed = wiki->model().pageFiles.size();
    const IndexWrite written = writeIndexPage(this, *wiki);
    if (written == IndexWrite::Declined)
        return;
    // If the index was already open, its tab may still show the old text. The first call makes it
    // the current tab, the close drops it, and the second call opens the page afresh from what was
    // just written.
    openPage(title);
    closeTab(ui->tabWidget->currentIndex());
    openPage(title);
    // A page that could not be written is not a page of the folder.
    if (written == IndexWrite::Written) {
        // Tells the wiki about the page and shows the message of a plain save; the index message
        // comes after it so as to replace it.
        pageSaved(title);
        ui->statusbar->showMessage(indexMessage(listed), messageTimeout);
    }
}
