/*
 * Connects the window's menus to the version history and the sync of the open wiki. The repository
 * work runs in a HistoryWorker on its own low-priority thread: the methods here queue requests to
 * it, and its signals come back to the window's thread. `openDir` names the folder whose history
 * has been requested, and is empty when there is none; `syncing` covers the time from a sync
 * request to its result. Page changes reach the worker through pageSaved(), while restores and
 * deletions go through the wiki first. When a sync needs an answer from the user, Questions blocks
 * the worker until the window has replied.
 */
#include "app/historyactions.h"

#include "app/conflictsdialog.h"
#include "app/deletedpagesdialog.h"
#include "app/historydialog.h"
#include "app/pagefocus.h"
#include "app/pagetabs.h"
#include "app/session.h"
#include "app/statusmessages.h"
#include "app/syncsettingsdialog.h"
#include "core/pagestore.h"
#include "core/titles.h"
#include "core/wiki.h"
#include "core/wikiwrite.h"
#include "editor/wtextzone.h"
#include "history/historyworker.h"
#include "history/syncremote.h"

#include <QAction>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMessageBox>
#include <QProgressBar>
#include <QSettings>
#include <QStatusBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <atomic>

// The questions of a sync, asked in the window: the worker's thread waits for the answers.
// Passwords stay in this object's memory, never in the settings nor the repository.
class HistoryActions::Questions : public SyncQuestions
{
public:
    explicit Questions(QMainWindow *window) : window(window) {}

    // Runs on the worker's thread. A pair already given for this URL is reused without a dialog,
    // except when `retry` says it was refused: then the user is asked again and the new pair
    // replaces the old one.
    bool askPassword(const QString &url, QString *user, QString *password, bool retry) override
    {
        if (!retry && passwords.contains(url)) {
            *user = passwords.value(url).first;
            *password = passwords.value(url).second;
            return true;
        }
        // The dialog runs on the other thread but fills these locals by reference, which works
        // because ask() returns after the question has finished. If ask() skips the question,
        // `given` stays false and the request counts as cancelled.
        bool given = false;
        QString name = *user;
        QString secret;
        ask([&] {
            QDialog dialog(window);
            dialog.setObjectName(QStringLiteral("passwordDialog"));
            dialog.setWindowTitle(QStringLiteral("Identification"));
            auto *userEdit = new QLineEdit(name);
            userEdit->setObjectName(QStringLiteral("userEdit"));
            auto *passwordEdit = new QLineEdit;
            passwordEdit->setObjectName(QStringLiteral("passwordEdit"));
            passwordEdit->setEchoMode(QLineEdit::Password);
            auto *form = new QFormLayout;
            form->addRow(QStringLiteral("Utilisateur :"), userEdit);
            form->addRow(QStringLiteral("Mot de passe :"), passwordEdit);
            auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
            QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
            QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
            auto *layout = new QVBoxLayout(&dialog);
            auto *text = new QLabel(
                (retry ? QStringLiteral("Identification refusée. ") : QString()) +
                QStringLiteral("Le dépôt « ") + url +
                QStringLiteral(" » demande un nom d'utilisateur et un mot de passe (gardés en "
                               "mémoire jusqu'à la fermeture de Pluvo, jamais enregistrés)."));
            text->setWordWrap(true);
            layout->addWidget(text);
            layout->addLayout(form);
            layout->addWidget(buttons);
            // With a user name already filled in, the password is what remains to type.
            if (!name.isEmpty())
                passwordEdit->setFocus();
            given = dialog.exec() == QDialog::Accepted;
            name = userEdit->text();
            secret = passwordEdit->text();
        });
        if (!given)
            return false;
        passwords.insert(url, {name, secret});
        *user = name;
        *password = secret;
        return true;
    }

    // Unlike the passwords, the passphrase is not remembered here, so each call asks again.
    bool askPassphrase(const QString &keyFile, QString *passphrase) override
    {
        bool given = false;
        ask([&] {
            *passphrase = QInputDialog::getText(window, QStringLiteral("Phrase de passe"),
                                                QStringLiteral("Phrase de passe de la clé SSH « ") +
                                                    keyFile + QStringLiteral(" » :"),
                                                QLineEdit::Password, QString(), &given);
        });
        return given;
    }

    // Reports the user's answer and stores nothing itself. No is the default button, and it is
    // also the result when the question is skipped during closing.
    bool acceptUnknownHost(const QString &host, const QString &fingerprint) override
    {
        bool accepted = false;
        ask([&] {
            accepted = QMessageBox::question(
                           window, QStringLiteral("Hôte inconnu"),
                           QStringLiteral("L'hôte « ") + host +
                               QStringLiteral(" » n'est pas dans ~/.ssh/known_hosts.\nEmpreinte "
                                              "de sa clé : ") +
                               fingerprint +
                               QStringLiteral("\n\nLui faire confiance et l'ajouter à "
                                              "known_hosts ?"),
                           QMessageBox::Yes | QMessageBox::No, QMessageBox::No) == QMessageBox::Yes;
        });
        return accepted;
    }

    // Set by the window's thread in ~HistoryActions() and read by the worker's thread in ask(),
    // hence atomic.
    std::atomic<bool> closing{false};

private:
    // Runs the question on the window's thread and waits for it.
    void ask(const std::function<void()> &question)
    {
        // Once closing has begun no new dialog opens: the question is dropped and the caller's
        // flag keeps its initial false.
        if (closing)
            return;
        // A blocking queued call deadlocks when made from the thread that must run it, so the
        // questions may be asked from the worker's thread but not from the window's.
        QMetaObject::invokeMethod(window, question, Qt::BlockingQueuedConnection);
    }

    QMainWindow *window;
    // Keyed by repository URL, as user name then password. Touched in askPassword() outside the
    // lambda, so on the calling thread and not by the dialog code.
    QHash<QString, QPair<QString, QString>> passwords;
};

HistoryActions::HistoryActions(QMainWindow *window, QMenu *wikiMenu, QTreeWidget *tree,
                               QTabWidget *tabWidget, QStatusBar *statusBar, Wiki *wiki,
                               PageTabs *tabs)
    : QObject(window), window(window), tree(tree), tabWidget(tabWidget), statusBar(statusBar),
      wiki(wiki), tabs(tabs), historyWorker(new HistoryWorker), questions(new Questions(window))
{
    // These direct calls come before moveToThread() and start(), while the worker still belongs to
    // this thread and nothing else can be using it.
    historyWorker->setQuestions(questions);
    historyWorker->setWiki(wiki);
    connect(wiki, &Wiki::pagesChanged, this, &HistoryActions::follow);
    historyWorker->moveToThread(&thread);
    // The worker was created without a parent, as moveToThread() requires, so the end of its
    // thread is what deletes it.
    connect(&thread, &QThread::finished, historyWorker, &QObject::deleteLater);
    // The worker lives in another thread, so these connections are queued and the slots run in the
    // window's thread, where they may touch widgets.
    connect(historyWorker, &HistoryWorker::opened, this, &HistoryActions::opened);
    connect(historyWorker, &HistoryWorker::failed, this, &HistoryActions::failed);
    connect(historyWorker, &HistoryWorker::syncProgress, this, &HistoryActions::progress);
    connect(historyWorker, &HistoryWorker::synced, this, &HistoryActions::synced);
    thread.setObjectName(QStringLiteral("history"));
    thread.start(QThread::LowPriority);

    wikiMenu->addSeparator();
    historyAction = wikiMenu->addAction(QStringLiteral("&Historique des versions"));
    historyAction->setObjectName(QStringLiteral("actionHistorique_des_versions"));
    historyAction->setCheckable(true);
    connect(historyAction, &QAction::toggled, this, &HistoryActions::setHistoryEnabled);
    pageHistoryAction = wikiMenu->addAction(QStringLiteral("Historique de la &page"));
    pageHistoryAction->setObjectName(QStringLiteral("actionHistorique_de_la_page"));
    pageHistoryAction->setShortcut(QKeySequence(QStringLiteral("Ctrl+Shift+H")));
    connect(pageHistoryAction, &QAction::triggered, this, &HistoryActions::showCurrentPageHistory);
    deletedPagesAction = wikiMenu->addAction(QStringLiteral("Pages supprimées"));
    deletedPagesAction->setObjectName(QStringLiteral("actionPages_supprimees"));
    connect(deletedPagesAction, &QAction::triggered, this, &HistoryActions::showDeletedPages);
    syncAction = wikiMenu->addAction(QStringLiteral("S&ynchroniser"));
    syncAction->setObjectName(QStringLiteral("actionSynchroniser"));
    connect(syncAction, &QAction::triggered, this, &HistoryActions::synchronize);
    conflictsAction = wikiMenu->addAction(QStringLiteral("Conflits"));
    conflictsAction->setObjectName(QStringLiteral("actionConflits"));
    connect(conflictsAction, &QAction::triggered, this, &HistoryActions::showConflicts);
    syncSettingsAction = wikiMenu->addAction(QStringLiteral("Paramètres de synchronisation..."));
    syncSettingsAction->setObjectName(QStringLiteral("actionParametres_de_synchronisation"));
    connect(syncSettingsAction, &QAction::triggered, this, &HistoryActions::editSyncSettings);
    // No wiki is open yet; wikiOpened() enables the actions.
    for (QAction *action : {historyAction, pageHistoryAction, deletedPagesAction, syncAction,
                            conflictsAction, syncSettingsAction})
        action->setEnabled(false);

    syncProgress = new QProgressBar;
    syncProgress->setObjectName(QStringLiteral("syncProgress"));
    syncProgress->setMaximumWidth(160);
    // A range of 0 to 0 makes the bar show activity without a percentage, until progress() learns
    // a total.
    syncProgress->setRange(0, 0);
    syncProgress->hide();
    statusBar->addPermanentWidget(syncProgress);
}

HistoryActions::~HistoryActions()
{
    // A sync stops at its next step; the saves still queued are committed before the thread
    // ends.
    questions->closing = true;
    // `closing` is set first, so that a sync on its way to a stop cannot open another dialog.
    historyWorker->cancelSync();
    // The worker may be blocked on a question already queued for this thread, and synced(), which
    // clears `syncing`, is delivered here too. Events must therefore keep running: a plain wait()
    // would leave both threads waiting for each other.
    while (syncing && thread.isRunning())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    // Queued behind the requests already posted to the worker's thread, and blocking, so
    // closeNow() has returned before the event loop is told to quit.
    QMetaObject::invokeMethod(
        historyWorker, [worker = historyWorker] { worker->closeNow(); },
        Qt::BlockingQueuedConnection);
    thread.quit();
    thread.wait();
    // Deleted last, because the worker holds this pointer for as long as its thread runs.
    delete questions;
}

// The check mark of the menu entry is the state itself; no separate flag has to be kept in step
// with it.
bool HistoryActions::isEnabled() const
{
    return historyAction->isChecked();
}

// Starts from the repository's default author and replaces each field for which this wiki has a
// setting. With an e-mail set but no name, the default name stays and the e-mail changes.
GitAuthor HistoryActions::author() const
{
    GitAuthor found = GitRepository::defaultAuthor(wiki->dir());
    const QSettings settings;
    const QString name =
        settings.value(Session::wikiKey(wiki->dir(), Session::authorName)).toString();
    const QString email =
        settings.value(Session::wikiKey(wiki->dir(), Session::authorEmail)).toString();
    if (!name.isEmpty())
        found.name = name;
    if (!email.isEmpty())
        found.email = email;
    return found;
}

void HistoryActions::wikiOpened()
{
    // The history of the previous wiki is closed before the new one is looked at, even when the
    // new one keeps no history.
    if (!openDir.isEmpty()) {
        historyWorker->requestClose();
        openDir.clear();
    }
    const bool enabled =
        QSettings().value(Session::wikiKey(wiki->dir(), Session::historyEnabled), false).toBool();
    for (QAction *action : {historyAction, syncAction, syncSettingsAction, conflictsAction})
        action->setEnabled(true);
    {
        // Without the blocker, setChecked() would fire setHistoryEnabled(), which would write the
        // setting back, request the opening itself and announce an activation the user did not ask
        // for.
        const QSignalBlocker blocker(historyAction);
        historyAction->setChecked(enabled);
    }
    pageHistoryAction->setEnabled(enabled);
    // The trash keeps deleted pages with or without the history.
    deletedPagesAction->setEnabled(true);
    if (enabled) {
        openDir = wiki->dir();
        historyWorker->requestOpen(openDir, author());
    }
}

void HistoryActions::setHistoryEnabled(bool enabled)
{
    if (!wiki->isOpen())
        return;
    // Stored per wiki folder, which is how wikiOpened() finds the choice again.
    QSettings().setValue(Session::wikiKey(wiki->dir(), Session::historyEnabled), enabled);
    pageHistoryAction->setEnabled(enabled);
    // `openDir` tells whether an opening was already requested, so the worker gets neither a
    // second open nor a close without an open.
    if (enabled && openDir.isEmpty()) {
        openDir = wiki->dir();
        historyWorker->requestOpen(openDir, author());
        statusBar->showMessage(QStringLiteral("Historique des versions activé : chaque "
                                              "enregistrement garde une version de la page."),
                               5000);
    } else if (!enabled && !openDir.isEmpty()) {
        historyWorker->requestClose();
        openDir.clear();
        statusBar->showMessage(QStringLiteral("Historique des versions désactivé : les versions "
                                              "déjà gardées restent dans le dossier .git."),
                               5000);
    }
}

void HistoryActions::pageSaved(const QString &title)
{
    // The folders are compared because the wiki can already be at a new folder while `openDir`
    // still names the old one, before wikiOpened() has run. Such a save must not be committed to
    // the previous history.
    if (!openDir.isEmpty() && openDir == wiki->dir())
        historyWorker->requestCommit(title);
}

void HistoryActions::follow(const WikiNews &news)
{
    if (news.origin != WikiNews::Origin::Here)
        return; // the program that wrote them keeps them in its history
    for (const PageChange &change : news.changes) {
        // A move touches two files: for a page renamed from A to B, A is requested so that its
        // disappearance is recorded, then B for its new file.
        if (change.kind == PageChange::Kind::Moved)
            pageSaved(change.oldTitle);
        pageSaved(change.title);
    }
}

void HistoryActions::opened(bool ok, const QString &error)
{
    if (ok)
        return;
    // `openDir` was set when the opening was requested, before its result was known. Clearing it
    // stops pageSaved() from queuing commits and lets the user tick the entry to try again.
    openDir.clear();
    {
        // With the signal blocked the stored setting stays on, so the next opening of this wiki
        // tries its history again.
        const QSignalBlocker blocker(historyAction);
        historyAction->setChecked(false);
    }
    pageHistoryAction->setEnabled(false);
    QMessageBox::warning(window, QStringLiteral("Historique indisponible"),
                         QStringLiteral("L'historique des versions de ce wiki ne peut pas être "
                                        "ouvert : ") +
                             error +
                             QStringLiteral(".\nLe dossier .git est laissé tel quel ; les pages "
                                            "restent enregistrées normalement."));
}

void HistoryActions::failed(const QString &error)
{
    // No timeout is given, so the error stays until another message takes its place.
    statusBar->showMessage(QStringLiteral("Historique : ") + error + QLatin1Char('.'));
}

void HistoryActions::showCurrentPageHistory()
{
    showPageHistory(chosenPage(tree, tabs));
}

void HistoryActions::showPageHistory(const QString &title)
{
    if (title.isEmpty() || !wiki->isOpen())
        return;
    if (!isEnabled()) {
        QMessageBox::information(
            window, QStringLiteral("Historique de la page « ") + title + QStringLiteral(" »"),
            QStringLiteral("L'historique des versions n'est pas activé pour "
                           "ce wiki (Wiki > Historique des versions)."));
        return;
    }
    // The dialog lives on the stack and exec() blocks until it closes. It is also the context
    // object of the commit connection below, which therefore ends with it.
    HistoryDialog dialog(wiki->dir(), title, window);
    connect(&dialog, &HistoryDialog::restoreRequested, this, &HistoryActions::restore);
    // A restore becomes a version once the worker has committed it: the list follows then.
    connect(historyWorker, &HistoryWorker::committed, &dialog,
            [&dialog, title](const QStringList &titles) {
                // Commits of other pages can arrive while the dialog is open; they do not concern
                // this list.
                if (titles.contains(title))
                    dialog.reload();
            });
    dialog.exec();
}

void HistoryActions::showDeletedPages()
{
    if (!wiki->isOpen())
        return;
    // Two sources feed this dialog, each with its own signal: bytes taken from the history go
    // through restore(), a file kept in the trash through restoreFromTrash().
    DeletedPagesDialog dialog(wiki->dir(), isEnabled(), window);
    connect(&dialog, &DeletedPagesDialog::restoreRequested, this,
            [this, &dialog](const QString &page, const QByteArray &bytes) {
                restore(page, bytes);
                dialog.accept();
                emit pageRequested(page);
            });
    connect(&dialog, &DeletedPagesDialog::trashRestoreRequested, this,
            [this, &dialog](const QString &page, const TrashedFile &file) {
                // After a failure the dialog stays open, so another entry can be chosen.
                if (!restoreFromTrash(page, file))
                    return;
                dialog.accept();
                emit pageRequested(page);
            });
    dialog.exec();
}

// The page's own file comes back from the trash, through the wiki like every write, unless a
// page of that title was made since.
bool HistoryActions::restoreFromTrash(const QString &title, const TrashedFile &file)
{
    // Preset because change() is told not to wait: if the function it is given does not run,
    // `restored` stays false and the message below still has a reason to show. When it does run,
    // untrash() receives the same string for its own error.
    QString error = Wiki::busyReason();
    bool restored = false;
    if (!namesPageFile(title)) {
        error = QStringLiteral("ce nom ne peut pas être celui d'une page");
    } else if (wiki->store().stampOf(title).exists) {
        error = QStringLiteral("une page de ce titre existe déjà dans le wiki ; renommez-la ou "
                               "supprimez-la d'abord");
    } else {
        wiki->change([&](WikiWrite &write) { restored = write.untrash(file, title, &error); },
                     Wiki::Wait::No);
    }
    if (!restored) {
        QMessageBox::warning(window, QStringLiteral("Restauration impossible"),
                             QStringLiteral("La page « ") + title +
                                 QStringLiteral(" » n'a pas pu être restaurée : ") + error +
                                 QLatin1Char('.'));
        return false;
    }
    statusBar->showMessage(QStringLiteral("La page « ") + title +
                               QStringLiteral(" » a été restaurée depuis la corbeille."),
                           statusMessageTimeout);
    return true;
}

// The old text becomes the page's text again, byte for byte (its encoding and line endings),
// as a new version: the history is never rewritten.
void HistoryActions::restore(const QString &title, const QByteArray &bytes)
{
    // An open tab with unsaved text would disagree with the file once the old version is written,
    // so the restore is refused. A page without a tab has index -1 and no editor to check.
    const int index = tabs->indexOf(title);
    WTextZone *zone = index >= 0 ? tabs->editor(index) : nullptr;
    if (zone && zone->hasUnsavedText()) {
        QMessageBox::warning(window, QStringLiteral("Restauration impossible"),
                             QStringLiteral("La page « ") + title +
                                 QStringLiteral(" » a du texte non enregistré dans son onglet : "
                                                "enregistrez-le d'abord (il deviendra une "
                                                "version de plus)."));
        return;
    }
    // As in restoreFromTrash(), this reason stands if the write does not get its turn.
    QString error = Wiki::busyReason();
    bool written = false;
    // No commit is requested here: follow() does that when the wiki reports the change as made
    // here.
    wiki->change(
        [&](WikiWrite &write) { written = write.writeBytes(title, bytes, nullptr, &error); },
        Wiki::Wait::No);
    if (!written) {
        QMessageBox::warning(window, QStringLiteral("Restauration impossible"),
                             QStringLiteral("La page « ") + title +
                                 QStringLiteral(" » n'a pas pu être enregistrée : ") + error +
                                 QStringLiteral(".\nLe fichier garde son contenu précédent."));
        return;
    }
    statusBar->showMessage(QStringLiteral("Version restaurée : « ") + title + QStringLiteral(" »."),
                           5000);
}

void HistoryActions::synchronize()
{
    if (syncing || !wiki->isOpen())
        return;
    // The address set for this wiki comes first, then the repository's upstream, and the settings
    // dialog is the last resort.
    QString url = QSettings().value(Session::wikiKey(wiki->dir(), Session::syncRemote)).toString();
    if (url.isEmpty())
        url = SyncRemote::upstreamUrl(wiki->dir()); // as git users set it, or a sync before
    if (url.isEmpty()) {
        if (!editSyncSettings())
            return;
        // Read again because accepting the dialog does not prove that an address was entered.
        url = QSettings().value(Session::wikiKey(wiki->dir(), Session::syncRemote)).toString();
        if (url.isEmpty())
            return;
    }
    // Ticking the entry fires setHistoryEnabled(), which stores the choice and queues the opening
    // ahead of the sync request below.
    if (!isEnabled())
        historyAction->setChecked(true); // a sync goes through the history
    // Text typed in a tab goes into the sync: each such tab is saved first.
    for (int i = 0; i < tabs->count(); ++i) {
        WTextZone *zone = tabs->editor(i);
        if (!zone || !zone->hasUnsavedText())
            continue;
        // What counts is whether unsaved text remains afterwards. If it does, the sync is given up
        // before anything is requested, since it would leave out what the user sees in the tab.
        zone->saveText();
        if (zone->hasUnsavedText()) {
            statusBar->showMessage(QStringLiteral("Synchronisation annulée : la page « ") +
                                   zone->title() +
                                   QStringLiteral(" » n'a pas pu être enregistrée."));
            return;
        }
    }
    SyncOptions options;
    options.url = url;
    options.author = author();
    // Set before the request is queued: it turns away a second sync, lets progress() through and
    // tells the destructor that there is a sync to wait for.
    syncing = true;
    syncAction->setEnabled(false);
    syncProgress->setRange(0, 0);
    syncProgress->show();
    statusBar->showMessage(QStringLiteral("Synchronisation avec « ") + url +
                           QStringLiteral(" »..."));
    historyWorker->requestSync(options);
}

void HistoryActions::progress(const QString &step, int done, int total)
{
    // A step reported when no sync is under way would overwrite the final message, so it is
    // ignored.
    if (!syncing)
        return;
    // With a known total the bar fills in proportion, so 3 of 12 shows a quarter. A total of 0
    // brings back the activity display.
    if (total > 0) {
        syncProgress->setRange(0, total);
        syncProgress->setValue(done);
    } else {
        syncProgress->setRange(0, 0);
    }
    statusBar->showMessage(QStringLiteral("Synchronisation : ") + step.toLower() +
                           QStringLiteral("..."));
}

void HistoryActions::synced(const SyncResult &result)
{
    // The state and the widgets are reset before the result is announced, so a receiver of
    // syncFinished() may start another sync.
    syncing = false;
    syncAction->setEnabled(wiki->isOpen());
    syncProgress->hide();
    QString message = result.ok ? result.summary()
                                : QStringLiteral("Synchronisation inachevée : ") + result.error +
                                      QLatin1Char('.');
    // Added on success and on failure alike, since the remote can have changed in both cases.
    if (!result.remoteChange.isEmpty())
        message += QStringLiteral(" (") + result.remoteChange + QStringLiteral(")");
    statusBar->showMessage(message);
    emit syncFinished(result.ok, message);
    // Comes last because the dialog blocks this method until the user closes it.
    if (result.ok && !result.conflictCopies.isEmpty())
        showConflicts();
}

void HistoryActions::showConflicts()
{
    if (!wiki->isOpen())
        return;
    // Its signals lead back here: opening asks the window for each title in turn, deleting goes
    // through deletePage() while the dialog is still shown.
    ConflictsDialog dialog(wiki->store(), wiki->model().pageFiles, window);
    connect(&dialog, &ConflictsDialog::openRequested, this, [this](const QStringList &titles) {
        for (const QString &title : titles)
            emit pageRequested(title);
    });
    connect(&dialog, &ConflictsDialog::deleteRequested, this, &HistoryActions::deletePage);
    dialog.exec();
}

// A conflict copy the user is done with: its tab closes and its file goes (its text stays in the
// history).
void HistoryActions::deletePage(const QString &title)
{
    const int index = tabs->indexOf(title);
    // The tab closes before the file goes, and a close() that returns false cancels the deletion.
    // A page with no tab goes straight on to the removal.
    if (index >= 0 && !tabs->close(index))
        return;
    // The same preset as in restore(): it explains a removal that did not get its turn.
    QString error = Wiki::busyReason();
    bool removed = false;
    wiki->change([&](WikiWrite &write) { removed = write.remove(title, &error); }, Wiki::Wait::No);
    if (!removed) {
        QMessageBox::warning(window, QStringLiteral("Suppression impossible"),
                             QStringLiteral("La page « ") + title +
                                 QStringLiteral(" » n'a pas pu être supprimée : ") + error +
                                 QLatin1Char('.'));
        return;
    }
}

// Returns true once the settings are saved. synchronize() relies on this to tell a cancelled
// dialog, after which it stops, from an accepted one.
bool HistoryActions::editSyncSettings()
{
    if (!wiki->isOpen())
        return false;
    SyncSettingsDialog dialog(wiki->dir(), window);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    dialog.save();
    return true;
}

void HistoryActions::addPageActions(QMenu *menu, const QString &title)
{
    if (!wiki->isOpen())
        return;
    // The title is captured by value, because the entry is triggered later, when the caller's
    // string may be gone.
    QAction *history = menu->addAction(QStringLiteral("Historique de la page"), this,
                                       [this, title] { showPageHistory(title); });
    history->setObjectName(QStringLiteral("contextHistory"));
    history->setEnabled(isEnabled());
}

// A rename or a delete in the window: the history takes the pages it wrote or removed.
void HistoryActions::pageRenamed(const QString &oldTitle, const QString &newTitle,
                                 const QStringList &rewritten)
{
    // The old title is requested too, so that the history records that its file is gone. Renaming
    // A to B with C rewritten asks for A, B and C in that order.
    pageSaved(oldTitle);
    pageSaved(newTitle);
    for (const QString &title : rewritten)
        pageSaved(title);
}
