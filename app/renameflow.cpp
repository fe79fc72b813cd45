#include "app/renameflow.h"

#include "app/attachflow.h"
#include "app/pagefocus.h"
#include "app/pagetabs.h"
#include "app/pagetree.h"
#include "app/renamedialog.h"
#include "app/session.h"
#include "app/statusmessages.h"
#include "core/folderstamps.h"
#include "core/linkingpages.h"
#include "core/renamer.h"
#include "core/titles.h"
#include "core/trash.h"
#include "core/wiki.h"
#include "core/wikiwrite.h"
#include "editor/pagedocument.h"
#include "editor/wtextzone.h"
#include "search/indexlinks.h"
#include "search/searchpanel.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QSettings>
#include <QStatusBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>

#include <memory>

namespace {

// Finishes or undoes, through the wiki's door, a rename that a stopped program left; a program
// that holds the wiki now may be renaming.
RenameRecovery recoverIn(Wiki &wiki)
{
    RenameRecovery recovery;
    recovery.outcome = RenameRecovery::Outcome::Busy;
    wiki.change([&](WikiWrite &write) { recovery = Renamer(write.store()).recover(write); },
                Wiki::Wait::No);
    return recovery;
}

QString quoted(const QString &title)
{
    return QStringLiteral("« ") + title + QStringLiteral(" »");
}

// At most a screenful of titles, one to a line.
QString titleLines(const QStringList &titles)
{
    const int shown = 15;
    QString text = titles.mid(0, shown).join(QLatin1Char('\n'));
    if (titles.size() > shown)
        text += QStringLiteral("\n… et %1 autres").arg(titles.size() - shown);
    return text;
}

// Replaces (or removes, when to is empty) a title in the pages to reopen at the next start,
// should Pluvo stop before it writes them at its end.
void followInSession(const QString &from, const QString &to)
{
    QSettings settings;
    QStringList pages = settings.value(Session::lastOpenedPages).toStringList();
    const int at = pages.indexOf(from);
    if (at < 0)
        return;
    if (to.isEmpty())
        pages.removeAt(at);
    else
        pages[at] = to;
    settings.setValue(Session::lastOpenedPages, pages);
}

class WaitCursor
{
public:
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
};

} // namespace

RenameFlow::RenameFlow(const Window &window, QObject *parent) : QObject(parent), w(window)
{
    renameAction = new QAction(QStringLiteral("Re&nommer la page…"), w.window);
    renameAction->setObjectName(QStringLiteral("actionRenommer_la_page"));
    renameAction->setShortcut(QKeySequence(Qt::Key_F2));
    renameAction->setShortcutContext(Qt::WindowShortcut);
    renameAction->setEnabled(false);
    connect(renameAction, &QAction::triggered, this, &RenameFlow::renameChosenPage);

    deleteAction = new QAction(QStringLiteral("&Supprimer la page…"), w.window);
    deleteAction->setObjectName(QStringLiteral("actionSupprimer_la_page"));
    deleteAction->setEnabled(false);
    connect(deleteAction, &QAction::triggered, this, &RenameFlow::deleteChosenPage);

    undoAction = new QAction(QStringLiteral("Annuler le renommage"), w.window);
    undoAction->setObjectName(QStringLiteral("actionAnnuler_le_renommage"));
    undoAction->setEnabled(false);
    connect(undoAction, &QAction::triggered, this, &RenameFlow::undoRename);

    w.wikiMenu->addSeparator();
    w.wikiMenu->addAction(renameAction);
    w.wikiMenu->addAction(deleteAction);
    w.wikiMenu->addAction(undoAction);

    // Suppr deletes the page chosen in the tree, and only there: elsewhere the key erases text.
    auto *treeDelete = new QAction(QStringLiteral("Supprimer la page…"), w.tree);
    treeDelete->setObjectName(QStringLiteral("actionSupprimer_la_page_choisie"));
    treeDelete->setShortcut(QKeySequence(QKeySequence::Delete));
    treeDelete->setShortcutContext(Qt::WidgetShortcut);
    w.tree->addAction(treeDelete);
    connect(treeDelete, &QAction::triggered, this, [this] {
        if (QTreeWidgetItem *item = w.tree->currentItem())
            deletePage(itemPageTitle(item));
    });

    w.tree->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(w.tree, &QWidget::customContextMenuRequested, this, &RenameFlow::showTreeMenu);
    w.tabWidget->tabBar()->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(w.tabWidget->tabBar(), &QWidget::customContextMenuRequested, this,
            &RenameFlow::showTabMenu);

    // What was done is a message of the status bar like any other: shown once, replaced by the
    // next one. The undo stays beside the messages as long as it can be done.
    undoButton = new QToolButton(w.statusBar);
    undoButton->setObjectName(QStringLiteral("undoRenameButton"));
    undoButton->setDefaultAction(undoAction);
    undoButton->setAutoRaise(true);
    w.statusBar->addPermanentWidget(undoButton);
    undoButton->hide();
}

void RenameFlow::openingWiki(const QString &dir)
{
    lastRename = RenamePlan();
    stamps.reset();
    showStatus(QString(), false);
    renameAction->setEnabled(true);
    deleteAction->setEnabled(true);
    // The wiki is not open yet: a door of its own on the folder finishes the rename.
    Wiki door;
    door.attach(dir);
    const RenameRecovery recovery = recoverIn(door);
    // Said until the next message: the window may not be shown yet.
    showStatus(recovery.message(), false, 0);
}

// A rename left unfinished by another program in the open wiki (pluvo-rename stopped).
bool RenameFlow::recoverOpenWiki()
{
    const RenameRecovery recovery = recoverIn(*w.wiki);
    if (recovery.outcome == RenameRecovery::Outcome::Busy) {
        QMessageBox::warning(w.window, QStringLiteral("Renommage en cours"),
                             QStringLiteral("Un autre programme renomme une page de ce wiki : "
                                            "réessayez quand il aura fini."));
        return false;
    }
    if (!recovery.message().isEmpty())
        showStatus(recovery.message(), false, 0);
    return recovery.outcome != RenameRecovery::Outcome::Failed;
}

QString RenameFlow::chosenPage() const
{
    return ::chosenPage(w.tree, w.tabs);
}

void RenameFlow::renameChosenPage()
{
    renamePage(chosenPage());
}

void RenameFlow::deleteChosenPage()
{
    deletePage(chosenPage());
}

// A tab with unsaved text keeps the rename from being done: its text would not follow.
bool RenameFlow::refuseUnsaved(const QStringList &titles, const QString &title)
{
    QStringList unsaved;
    for (const QString &page : titles) {
        const int index = w.tabs->indexOf(page);
        const WTextZone *zone = index >= 0 ? w.tabs->editor(index) : nullptr;
        if (zone && zone->hasUnsavedText() && !unsaved.contains(page))
            unsaved.append(page);
    }
    if (unsaved.isEmpty())
        return false;
    QMessageBox::warning(
        w.window, QStringLiteral("Renommage impossible"),
        QStringLiteral("La page ") + quoted(title) + QStringLiteral(" n'a pas été renommée : ") +
            (unsaved.size() == 1 ? QStringLiteral("cette page a des modifications non "
                                                  "enregistrées :\n")
                                 : QStringLiteral("ces pages ont des modifications non "
                                                  "enregistrées :\n")) +
            titleLines(unsaved) +
            QStringLiteral("\nEnregistrez-les ou abandonnez-les, puis renommez à nouveau."));
    return true;
}

RenameFlow::~RenameFlow() = default;

FolderStamps *RenameFlow::folderStamps()
{
    if (!stamps || stamps->dir() != w.wiki->dir())
        stamps.reset(new FolderStamps(w.wiki->store()));
    return stamps.get();
}

void RenameFlow::renamePage(QString title)
{
    if (title.isEmpty() || !w.wiki->isOpen() || !recoverOpenWiki())
        return;
    const PageStore &store = w.wiki->store();
    Renamer renamer(store);
    if (!namesPageFile(title) || !store.stampOf(title).exists) {
        QMessageBox::information(w.window, QStringLiteral("Renommer la page"),
                                 QStringLiteral("La page ") + quoted(title) +
                                     QStringLiteral(" n'a pas de fichier dans le wiki : il n'y "
                                                    "a rien à renommer. Enregistrez-la "
                                                    "d'abord."));
        return;
    }
    if (refuseUnsaved({title}, title))
        return;

    // One look at the index serves the list, its check and the plan.
    LinkingPages shown;
    std::unique_ptr<IndexLinks> index;
    {
        const WaitCursor wait;
        index.reset(new IndexLinks(w.wiki->dir()));
        shown = findLinkingPages(store, title, index.get(), LinkSearch::Indexed);
    }
    QString typed = title;
    bool updateLinks = true;
    bool changed = false;
    bool checked = false;
    for (;;) {
        RenameDialog dialog(
            title,
            [&renamer, title](const QString &newTitle, bool links) {
                return renamer.refusal(title, newTitle, links);
            },
            w.window);
        dialog.setNewTitle(typed);
        dialog.setUpdateLinks(updateLinks);
        dialog.setLinkingPages(shown, changed);
        // The index's list comes at once; the pages changed since they were indexed are read
        // once the dialog is up, and the list follows when they differ.
        if (!checked) {
            QTimer::singleShot(0, &dialog, [&] {
                const WaitCursor wait;
                const LinkingPages complete = findLinkingPages(
                    store, title, index.get(), LinkSearch::Complete, KeepBytes::No, folderStamps());
                checked = true;
                if (complete.titles() != shown.titles() ||
                    complete.linkCount() != shown.linkCount()) {
                    shown = complete;
                    dialog.setLinkingPages(shown, changed);
                }
            });
        }
        if (dialog.exec() != QDialog::Accepted)
            return;
        typed = dialog.newTitle();
        updateLinks = dialog.updateLinks();
        RenamePlan plan;
        QString error;
        bool planned = false;
        {
            const WaitCursor wait;
            renamer.stamps = folderStamps();
            planned = renamer.plan(title, typed, updateLinks, index.get(), &plan, &error);
        }
        if (!planned) {
            QMessageBox::warning(w.window, QStringLiteral("Renommage impossible"),
                                 QStringLiteral("La page ") + quoted(title) +
                                     QStringLiteral(" n'a pas été renommée : ") + error +
                                     QLatin1Char('.'));
            return;
        }
        // Pages changed since the list was shown: the user sees the pages that will be
        // rewritten before anything changes.
        LinkingPages now;
        for (const PageRewrite &page : qAsConst(plan.pages))
            now.pages.append({page.title, page.links});
        if (updateLinks && now.titles() != shown.titles()) {
            shown = now;
            changed = true;
            continue;
        }
        if (refuseUnsaved(now.titles(), title))
            return;
        bool applied = false;
        {
            const WaitCursor wait;
            error = Wiki::busyReason();
            w.wiki->change([&](WikiWrite &write) { applied = renamer.apply(write, plan, &error); },
                           Wiki::Wait::No);
        }
        if (!applied) {
            QMessageBox::warning(w.window, QStringLiteral("Renommage impossible"),
                                 QStringLiteral("La page ") + quoted(title) +
                                     QStringLiteral(" n'a pas été renommée : ") + error);
            return;
        }
        followRename(plan);
        lastRename = plan;
        showStatus(renameSummary(plan, updateLinks), true);
        return;
    }
}

void RenameFlow::undoRename()
{
    if (lastRename.oldTitle.isEmpty() || !w.wiki->isOpen())
        return;
    const RenamePlan applied = lastRename;
    const QString failure = QStringLiteral("Le renommage de ") + quoted(applied.oldTitle) +
                            QStringLiteral(" en ") + quoted(applied.newTitle) +
                            QStringLiteral(" n'a pas été annulé : ");
    Renamer renamer(w.wiki->store());
    RenamePlan undo;
    QString error;
    if (!renamer.undoPlan(applied, &undo, &error)) {
        lastRename = RenamePlan();
        showStatus(QString(), false);
        QMessageBox::warning(w.window, QStringLiteral("Annulation impossible"),
                             failure + error + QLatin1Char('.'));
        return;
    }
    QStringList titles{undo.oldTitle};
    for (const PageRewrite &page : qAsConst(undo.pages))
        titles.append(page.title);
    if (refuseUnsaved(titles, undo.oldTitle))
        return;
    bool undone = false;
    {
        const WaitCursor wait;
        error = Wiki::busyReason();
        w.wiki->change([&](WikiWrite &write) { undone = renamer.apply(write, undo, &error); },
                       Wiki::Wait::No);
    }
    if (!undone) {
        QMessageBox::warning(w.window, QStringLiteral("Annulation impossible"), failure + error);
        return;
    }
    lastRename = RenamePlan();
    followRename(undo);
    showStatus(QStringLiteral("Renommage annulé : la page ") + quoted(applied.newTitle) +
                   QStringLiteral(" s'appelle de nouveau ") + quoted(applied.oldTitle) +
                   QLatin1Char('.'),
               false);
}

void RenameFlow::followRename(const RenamePlan &plan)
{
    const QStringList rewritten = plan.titlesAfter();
    const QTreeWidgetItem *current = w.tree->currentItem();
    const bool wasChosen = current && itemPageTitle(current) == plan.oldTitle;
    QHash<QString, QString> renamedCategories;
    if (isCategoryTitle(plan.oldTitle) && isCategoryTitle(plan.newTitle))
        renamedCategories.insert(categoryNameOf(plan.oldTitle), categoryNameOf(plan.newTitle));
    syncPageTree(w.tree, w.wiki->model().categories, w.wiki->model().uncategorizedPages,
                 renamedCategories);
    if (wasChosen) {
        const QList<QTreeWidgetItem *> found = w.tree->findItems(
            isCategoryTitle(plan.newTitle) ? categoryNameOf(plan.newTitle) : plan.newTitle,
            Qt::MatchExactly | Qt::MatchCaseSensitive | Qt::MatchRecursive);
        for (QTreeWidgetItem *item : found) {
            if (itemPageTitle(item) == plan.newTitle) {
                w.tree->setCurrentItem(item);
                break;
            }
        }
    }

    followInSession(plan.oldTitle, plan.newTitle);
}

void RenameFlow::deletePage(QString title)
{
    if (title.isEmpty() || !w.wiki->isOpen() || !recoverOpenWiki())
        return;
    const PageStore &store = w.wiki->store();
    if (!namesPageFile(title) || !store.stampOf(title).exists) {
        QMessageBox::information(w.window, QStringLiteral("Supprimer la page"),
                                 QStringLiteral("La page ") + quoted(title) +
                                     QStringLiteral(" n'a pas de fichier dans le wiki : il n'y "
                                                    "a rien à supprimer."));
        return;
    }
    LinkingPages linking;
    {
        const WaitCursor wait;
        IndexLinks index(w.wiki->dir());
        linking = findLinkingPages(store, title, &index, LinkSearch::Indexed);
    }
    QStringList others = linking.titles();
    others.removeAll(title);
    const int tab = w.tabs->indexOf(title);
    WTextZone *zone = tab >= 0 ? w.tabs->editor(tab) : nullptr;

    QString details;
    if (!others.isEmpty())
        details += (others.size() == 1
                        ? QStringLiteral("Cette page mène à elle ; son lien restera et mènera")
                        : QStringLiteral("Ces pages mènent à elle ; leurs liens resteront et "
                                         "mèneront")) +
                   QStringLiteral(" à une page qui n'existe pas :\n") + titleLines(others);
    if (zone && zone->hasUnsavedText())
        details += (details.isEmpty() ? QString() : QStringLiteral("\n\n")) +
                   QStringLiteral("Les modifications non enregistrées de son onglet seront "
                                  "perdues.");
    QMessageBox box(QMessageBox::Question, QStringLiteral("Supprimer la page"),
                    QStringLiteral("Supprimer la page ") + quoted(title) +
                        QStringLiteral(" ? Son fichier sera mis à la corbeille, d'où il pourra "
                                       "être restauré."),
                    QMessageBox::Yes | QMessageBox::Cancel, w.window);
    box.setInformativeText(details);
    // The pictures and files that only this page uses may go with it, when the user says so.
    const QStringList ownFiles = filesOnlyUsedBy(*w.wiki, title);
    if (!ownFiles.isEmpty())
        box.setCheckBox(new QCheckBox(
            QStringLiteral("Mettre aussi à la corbeille les fichiers que seule cette page "
                           "utilise : ") +
            ownFiles.join(QStringLiteral(", "))));
    box.button(QMessageBox::Yes)->setText(QStringLiteral("Supprimer"));
    box.setDefaultButton(QMessageBox::Cancel);
    if (box.exec() != QMessageBox::Yes)
        return;

    QString error = Wiki::busyReason();
    bool trashed = false;
    w.wiki->change([&](WikiWrite &write) { trashed = write.trash(title, nullptr, &error); },
                   Wiki::Wait::No);
    if (!trashed) {
        QMessageBox::warning(w.window, QStringLiteral("Suppression impossible"),
                             QStringLiteral("La page ") + quoted(title) +
                                 QStringLiteral(" n'a pas pu être mise à la corbeille : ") + error +
                                 QLatin1Char('.'));
        return;
    }
    if (box.checkBox() && box.checkBox()->isChecked()) {
        const QStringList failures = trashWikiFiles(w.wiki, ownFiles);
        if (!failures.isEmpty())
            QMessageBox::warning(w.window, QStringLiteral("Fichiers non supprimés"),
                                 QStringLiteral("Ces fichiers de la page n'ont pas pu être mis à "
                                                "la corbeille :\n") +
                                     failures.join(QLatin1Char('\n')));
    }
    const int index = w.tabs->indexOf(title);
    if (index >= 0) {
        if (WTextZone *page = w.tabs->editor(index))
            page->document()->setDiscarded(true);
        w.tabs->close(index);
    }
    followInSession(title, QString());
    if (lastRename.newTitle == title || lastRename.titlesAfter().contains(title))
        lastRename = RenamePlan();
    showStatus(QStringLiteral("La page ") + quoted(title) +
                   QStringLiteral(" a été mise à la corbeille."),
               false);
}

// An empty text takes back only this flow's own message, if it is still shown.
void RenameFlow::showStatus(const QString &text, bool undo, int timeout)
{
    if (!text.isEmpty())
        w.statusBar->showMessage(text, timeout);
    else if (!shownMessage.isEmpty() && w.statusBar->currentMessage() == shownMessage)
        w.statusBar->clearMessage();
    shownMessage = text;
    undoAction->setEnabled(undo);
    undoButton->setVisible(undo);
}

void RenameFlow::addPageActions(QMenu *menu, const QString &title)
{
    QAction *rename = menu->addAction(QStringLiteral("Renommer la page…"), this,
                                      [this, title] { renamePage(title); });
    rename->setShortcut(QKeySequence(Qt::Key_F2));
    rename->setObjectName(QStringLiteral("contextRename"));
    QAction *remove = menu->addAction(QStringLiteral("Supprimer la page…"), this,
                                      [this, title] { deletePage(title); });
    remove->setObjectName(QStringLiteral("contextDelete"));
}

void RenameFlow::showTreeMenu(const QPoint &position)
{
    QTreeWidgetItem *item = w.tree->itemAt(position);
    if (!item || !w.wiki->isOpen())
        return;
    w.tree->setCurrentItem(item);
    const QString title = itemPageTitle(item);
    QMenu menu(w.tree);
    menu.setObjectName(QStringLiteral("treeMenu"));
    menu.addAction(QStringLiteral("Ouvrir la page"), this,
                   [this, title] { emit pageRequested(title); });
    addPageActions(&menu, title);
    menu.actions().last()->setShortcut(QKeySequence(QKeySequence::Delete));
    emit pageMenu(&menu, title);
    menu.exec(w.tree->viewport()->mapToGlobal(position));
}

void RenameFlow::showTabMenu(const QPoint &position)
{
    QTabBar *bar = w.tabWidget->tabBar();
    const int index = bar->tabAt(position);
    if (index < 0)
        return;
    const QString title = bar->tabText(index);
    QMenu menu(bar);
    menu.setObjectName(QStringLiteral("tabMenu"));
    addPageActions(&menu, title);
    emit pageMenu(&menu, title);
    menu.addSeparator();
    menu.addAction(QStringLiteral("Fermer l'onglet"), this, [this, title] {
        const int tab = w.tabs->indexOf(title);
        if (tab >= 0)
            emit w.tabWidget->tabCloseRequested(tab);
    });
    menu.exec(bar->mapToGlobal(position));
}
