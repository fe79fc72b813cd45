/*
 * Turns recovery copies, and failures to write them, into questions, restored tabs and warnings.
 * offerCopies() asks about each copy in turn; restore() then gets the copy's wiki open, chooses
 * between the page itself and a new one, puts the text in the tab's editor and hands the copy to
 * Recovery::adopt(). Each earlier way out of restore() leaves the copy's file alone, so the text
 * can be offered again. Two signals of Recovery take a separate path, to the status bar and to the
 * box of refuseTermination().
 */
#include "app/recoveryflow.h"

#include "app/pagetabs.h"
#include "app/recovery.h"
#include "core/titles.h"
#include "core/wiki.h"
#include "editor/pagedocument.h"
#include "editor/wtextzone.h"

#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>
#include <QStatusBar>
#include <QWidget>

// The struct's pointers are copied, not owned, and recovery is used at once: the objects must
// exist before this one is made and stay alive while it uses them.
RecoveryFlow::RecoveryFlow(const Window &window, QObject *parent) : QObject(parent), w(window)
{
    // Said until another message replaces it: the text is not safe until then.
    connect(w.recovery, &Recovery::copyFailed, this,
            [this](const QString &message) { w.statusBar->showMessage(message); });
    connect(w.recovery, &Recovery::terminationRefused, this, &RecoveryFlow::refuseTermination);
}

// The list is read once, before the first box, oldest copy first. With two copies of one page, if
// the first restored text is still unsaved in the tab, a second, different text gets a page of its
// own through reasonForAnotherPage().
void RecoveryFlow::offerCopies()
{
    for (const RecoveryCopy &copy : orphanRecoveryCopies()) {
        QMessageBox box(QMessageBox::Question, QStringLiteral("Texte non enregistré"),
                        QStringLiteral("Pluvo s'est arrêté avant que la page « ") + copy.title +
                            QStringLiteral(" » du wiki « ") + copy.wikiDir +
                            QStringLiteral(" » soit enregistrée. Son texte non enregistré du ") +
                            copy.time.toString(QStringLiteral("dd/MM/yyyy à HH:mm:ss")) +
                            QStringLiteral(" a été gardé.\nLe rétablir dans un onglet ?"),
                        QMessageBox::NoButton, w.window);
        QPushButton *restoreButton =
            box.addButton(QStringLiteral("Rétablir"), QMessageBox::AcceptRole);
        QPushButton *later = box.addButton(QStringLiteral("Plus tard"), QMessageBox::RejectRole);
        QPushButton *remove =
            box.addButton(QStringLiteral("Supprimer"), QMessageBox::DestructiveRole);
        box.setDefaultButton(restoreButton);
        // Escape, or closing the box, counts as « Plus tard », which neither branch below handles:
        // the file simply stays.
        box.setEscapeButton(later);
        box.exec();
        if (box.clickedButton() == remove)
            removeRecoveryCopy(copy.file);
        else if (box.clickedButton() == restoreButton)
            restore(copy);
    }
}

bool RecoveryFlow::isOpenWiki(const QString &dir) const
{
    // Canonical paths resolve symbolic links, so two spellings of one folder count as the same
    // wiki and it is not opened again.
    return w.wiki->isOpen() &&
           QFileInfo(w.wiki->dir()).canonicalFilePath() == QFileInfo(dir).canonicalFilePath();
}

void RecoveryFlow::restore(const RecoveryCopy &copy)
{
    const auto notRestored = [this, &copy](const QString &why) {
        QMessageBox::warning(w.window, QStringLiteral("Texte non rétabli"),
                             why + QStringLiteral(" Le texte reste dans « ") + copy.file +
                                 QStringLiteral(" »."));
    };
    if (!isOpenWiki(copy.wikiDir)) {
        if (!QFileInfo(copy.wikiDir).isDir()) {
            notRestored(QStringLiteral("Le dossier du wiki « ") + copy.wikiDir +
                        QStringLiteral(" » n'existe plus."));
            return;
        }
        // Needs a direct connection: what follows reads the open wiki, its store and its tabs as
        // soon as the emit returns. The signal carries no result, hence the second isOpenWiki().
        emit wikiRequested(copy.wikiDir);
        // A page of the wiki open before could not be saved: that wiki stays.
        if (!isOpenWiki(copy.wikiDir))
            return;
    }
    QString title = copy.title;
    const QString reason = reasonForAnotherPage(copy);
    if (!reason.isEmpty()) {
        // The date is the day of the restoration, not copy.time.
        title = recoveredTitle(copy.title, QDate::currentDate(),
                               [this](const QString &taken) { return isTaken(taken); });
        // The suffix makes a title the user did not type, so it is tested before a tab is opened
        // for it.
        const QString refused = newPageTitleRefusal(title);
        if (!refused.isEmpty()) {
            notRestored(reason + QStringLiteral(" La page « ") + title +
                        QStringLiteral(" » ne peut pas être créée pour lui : ") + refused +
                        QLatin1Char('.'));
            return;
        }
        QMessageBox::information(w.window, QStringLiteral("Texte rétabli à part"),
                                 reason +
                                     QStringLiteral("\nPour ne perdre aucun des deux textes, le "
                                                    "texte gardé est rétabli dans une nouvelle "
                                                    "page, « ") +
                                     title + QStringLiteral(" », à enregistrer."));
    }
    // Success is judged by what follows: a tab under that title, with an editor that accepts the
    // text.
    w.tabs->open(title);
    const int index = w.tabs->indexOf(title);
    WTextZone *editor = index >= 0 ? w.tabs->editor(index) : nullptr;
    if (!editor || !editor->restoreText(copy.text)) {
        notRestored(QStringLiteral("La page « ") + title +
                    QStringLiteral(" » ne peut pas être modifiée dans Pluvo."));
        return;
    }
    // Comes last because adopting lets the copy's file go; done before restoreText() had
    // succeeded, it could leave the text nowhere.
    w.recovery->adopt(editor, copy);
}

// Looks at the page's file first, then at its tab. The reasons are whole sentences with their full
// stop, since restore() puts more text after them. Although const, it can make an open tab reload
// its file.
QString RecoveryFlow::reasonForAnotherPage(const RecoveryCopy &copy) const
{
    const QString page =
        QStringLiteral("Le fichier de la page « ") + copy.title + QStringLiteral(" » a été ");
    const QString since = QStringLiteral(" depuis que ce texte a été gardé.");
    switch (pageSinceCopy(copy, w.wiki->store())) {
    case PageSinceCopy::Changed:
        return page + QStringLiteral("modifié") + since;
    case PageSinceCopy::Gone:
        return page + QStringLiteral("supprimé ou renommé") + since;
    case PageSinceCopy::Same:
        break;
    }
    const int index = w.tabs->indexOf(copy.title);
    WTextZone *open = index >= 0 ? w.tabs->editor(index) : nullptr;
    if (!open)
        return QString();
    // The tab follows its file first, so that the text goes over the page as it is now.
    open->reloadIfChangedOnDisk();
    // A tab that already holds the very text of the copy is no conflict: restoring over it loses
    // nothing.
    if (open->hasUnsavedText() && open->document()->text() != copy.text)
        return QStringLiteral("La page « ") + copy.title +
               QStringLiteral(" » est déjà ouverte avec un autre texte non enregistré.");
    return QString();
}

bool RecoveryFlow::isTaken(const QString &title) const
{
    const QFileInfo file(w.wiki->store().pathOf(title));
    // exists() follows links and is false for a dangling one, hence isSymLink(). Tabs count too,
    // as a page not saved yet has no file.
    return file.exists() || file.isSymLink() || w.tabs->indexOf(title) >= 0 ||
           w.tabs->titles().contains(title);
}

// The window stays, shown, and says why; a second signal only updates what it says.
void RecoveryFlow::refuseTermination(const QString &message)
{
    w.statusBar->showMessage(message);
    w.window->show();
    w.window->raise();
    w.window->activateWindow();
    // The box deletes itself when closed, which resets this QPointer to null: non-null means the
    // box still exists, so it is reused rather than stacked.
    if (refusal) {
        refusal->setText(message);
        return;
    }
    refusal = new QMessageBox(QMessageBox::Warning, QStringLiteral("Texte non gardé"), message,
                              QMessageBox::Ok, w.window);
    refusal->setAttribute(Qt::WA_DeleteOnClose);
    // open() returns at once, unlike exec(), so the handler of the signal does not wait for the
    // user to answer.
    refusal->open();
}
