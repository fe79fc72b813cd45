/*
 * Renames a page file and updates the links to it, in such a way that a stop or a failure midway
 * can be finished or undone. plan works out every page's new bytes without writing; apply checks
 * that the pages still match, writes the journal, moves the file, writes the pages and syncs them,
 * and calls goBack if a page write or the sync fails. recover takes up a journal left by a stopped
 * program and compares each page with the plan to see what is left to do. The journal goes only
 * once the pages are synced, or when no page was changed. apply and recover set writing, which
 * syncPages and goBack rely on.
 */
#include "core/renamer.h"

#include "core/fileerror.h"
#include "core/linkingpages.h"
#include "core/markup.h"
#include "core/titles.h"
#include "core/wikiwrite.h"

#include <QFile>

#include <sys/stat.h>

namespace {

QString quoted(const QString &title)
{
    return QStringLiteral("« ") + title + QStringLiteral(" »");
}

bool exists(const PageStore &store, const QString &title, struct stat *info)
{
    // lstat looks at the name itself: a symbolic link counts as existing even if it leads nowhere.
    // The info filled in lets callers compare device and inode.
    return ::lstat(QFile::encodeName(store.pathOf(title)).constData(), info) == 0;
}

// Whether the page file holds exactly these bytes.
bool holds(const PageStore &store, const QString &title, const QByteArray &bytes)
{
    QByteArray now;
    // A page that cannot be read counts as not holding the bytes.
    return store.readBytes(title, &now) && now == bytes;
}

// Why the links cannot all be updated: the pages that could not be read, each with its reason.
QString unreadRefusal(const QVector<UnreadPage> &unread)
{
    const QString why = QStringLiteral(" pour y mettre à jour les liens : ");
    if (unread.size() == 1)
        return QStringLiteral("la page ") + quoted(unread.first().title) +
               QStringLiteral(" ne peut pas être lue en entier") + why + unread.first().reason;
    QStringList pages;
    for (const UnreadPage &page : unread)
        pages.append(quoted(page.title) + QStringLiteral(" (") + page.reason + QLatin1Char(')'));
    return QStringLiteral("ces pages ne peuvent pas être lues en entier") + why +
           pages.join(QStringLiteral(", "));
}

} // namespace

bool RenameRecovery::changedPages() const
{
    // Failed is included because pages may have been written before the step that failed.
    return outcome == Outcome::Finished || outcome == Outcome::Undone || outcome == Outcome::Failed;
}

QString RenameRecovery::message() const
{
    const QString rename = QStringLiteral("Le renommage interrompu de ") + quoted(oldTitle) +
                           QStringLiteral(" en ") + quoted(newTitle);
    QString text;
    switch (outcome) {
    case Outcome::Nothing:
    case Outcome::Busy:
        return QString();
    case Outcome::Abandoned:
        return QStringLiteral("Un renommage interrompu avant d'avoir rien changé a été "
                              "abandonné.");
    case Outcome::Finished:
        text = rename + QStringLiteral(" a été terminé.");
        break;
    case Outcome::Undone:
        text = rename + QStringLiteral(" a été annulé : le wiki est tel qu'avant.");
        break;
    case Outcome::Failed:
        // recover sets the titles only once the journal is read, so an empty one means that it
        // could not be opened or read and there is no rename to name.
        if (oldTitle.isEmpty())
            return QStringLiteral("Un renommage interrompu n'a pas pu être repris : ") + error +
                   QLatin1Char('.');
        return rename + QStringLiteral(" n'a pas pu être repris : ") + error +
               QStringLiteral(". Il le sera au prochain démarrage.");
    }
    // Only Finished and Undone get here. The pages listed held neither the old nor the new bytes
    // of the plan.
    if (!untouched.isEmpty())
        text += QStringLiteral(" Modifiées entre-temps, ces pages ont été laissées telles "
                               "quelles : ") +
                untouched.join(QStringLiteral(", ")) + QLatin1Char('.');
    return text;
}

QString renameSummary(const RenamePlan &plan, bool linksUpdated)
{
    const QString renamed = QStringLiteral("La page ") + quoted(plan.oldTitle) +
                            QStringLiteral(" a été renommée ") + quoted(plan.newTitle);
    if (!linksUpdated)
        return renamed + QStringLiteral(" ; les liens vers elle n'ont pas été mis à jour.");
    const int links = plan.linkCount();
    const int pages = plan.pages.size();
    if (links == 0)
        return renamed + QStringLiteral(" ; aucune page n'y menait.");
    // The args apply to this last literal alone, so a title that contains « %1 » is not touched. 3
    // links in 1 page give « 3 liens mis à jour dans 1 page ».
    return renamed + QStringLiteral(" : %1 %2 à jour dans %3 %4.")
                         .arg(links)
                         .arg(links == 1 ? QStringLiteral("lien mis") : QStringLiteral("liens mis"))
                         .arg(pages)
                         .arg(pages == 1 ? QStringLiteral("page") : QStringLiteral("pages"));
}

Renamer::Renamer(const PageStore &store) : store(store) {}

void Renamer::reached(RenameStep step, int page)
{
    if (stepHook)
        stepHook(step, page);
}

bool Renamer::syncPages(const QStringList &titles, QString *error)
{
    // The hook sees the titles before the sync starts, and is called even when the sync then
    // fails.
    if (syncHook)
        syncHook(titles);
    return writing->syncPages(titles, error);
}

// Gives the reason why the rename cannot be done, or an empty string when it can. It only looks at
// the disk, so apply and undoPlan ask again with the state of the moment; they pass false for
// updateLinks, as their pages' new bytes are already worked out.
QString Renamer::refusal(const QString &oldTitle, const QString &newTitle, bool updateLinks) const
{
    if (!namesPageFile(newTitle))
        return noPageFileReason(newTitle);
    if (newTitle == oldTitle)
        return QStringLiteral("c'est déjà le titre de la page");
    struct stat oldInfo;
    if (!namesPageFile(oldTitle) || !store.stampOf(oldTitle).exists ||
        !exists(store, oldTitle, &oldInfo))
        return QStringLiteral("la page ") + quoted(oldTitle) +
               QStringLiteral(" n'a pas de fichier dans le dossier du wiki");
    struct stat newInfo;
    // A title that differs only in case names the same file on a file system that ignores case.
    if (exists(store, newTitle, &newInfo) &&
        (newInfo.st_dev != oldInfo.st_dev || newInfo.st_ino != oldInfo.st_ino))
        return S_ISDIR(newInfo.st_mode)
                   ? QStringLiteral("un dossier de ce nom existe déjà dans le wiki")
                   : QStringLiteral("une page de ce titre existe déjà");
    // Matters only when links are rewritten: a title holding « ]] » would close its own link too
    // early.
    if (updateLinks && !fitsListLink(newTitle))
        return QStringLiteral("ce titre ne peut pas s'écrire dans un lien [[...]] (il contient "
                              "« ]] », finit par « ] » ou contient un saut de ligne)");
    return QString();
}

bool Renamer::plan(const QString &oldTitle, const QString &newTitle, bool updateLinks,
                   LinkIndex *index, RenamePlan *plan, QString *error) const
{
    *plan = RenamePlan();
    // The titles are set before any check. With updateLinks false the plan ends with no pages, and
    // apply then only moves the file.
    plan->oldTitle = oldTitle;
    plan->newTitle = newTitle;
    const QString refused = refusal(oldTitle, newTitle, updateLinks);
    if (!refused.isEmpty())
        return failWith(error, refused);
    if (!updateLinks)
        return true;
    // The bytes found here become oldBytes, which an undo writes back, so they have to be the
    // page's complete content.
    const LinkingPages linking =
        findLinkingPages(store, oldTitle, index, LinkSearch::Complete, KeepBytes::Yes, stamps);
    // A page that could not be read may link to the page: renaming it would leave those links
    // behind, pointing at no page.
    if (!linking.unread.isEmpty())
        return failWith(error, unreadRefusal(linking.unread));
    for (const LinkingPage &page : linking.pages) {
        PageRewrite rewrite;
        rewrite.title = page.title;
        rewrite.stamp = page.stamp;
        rewrite.oldBytes = page.bytes;
        QString text;
        PageEncoding encoding;
        PageStore::decode(rewrite.oldBytes, &text, &encoding);
        const QString newText = retargetLinks(text, oldTitle, newTitle, &rewrite.links);
        // A page where no link was changed stays out of the plan: it is neither checked by apply
        // nor rewritten.
        if (rewrite.links == 0)
            continue;
        QByteArray again;
        // Decoding and encoding again must give back the very same bytes. Otherwise the rewrite
        // would alter more of the page than its links, and the text would not stand for what is on
        // the disk.
        if (!PageStore::encode(text, encoding, &again) || again != rewrite.oldBytes)
            return failWith(error, QStringLiteral("la page ") + quoted(page.title) +
                                       QStringLiteral(" ne pourrait pas être réécrite à "
                                                      "l'identique en ") +
                                       encodingName(encoding));
        // The page keeps its encoding, so a new title with a character which that encoding lacks
        // stops the whole plan before anything is written.
        if (!PageStore::encode(newText, encoding, &rewrite.newBytes))
            return failWith(
                error, QStringLiteral("la page ") + quoted(page.title) +
                           QStringLiteral(" est enregistrée en ") + encodingName(encoding) +
                           QStringLiteral(", qui ne peut pas écrire le titre ") + quoted(newTitle));
        plan->pages.append(rewrite);
    }
    return true;
}

bool Renamer::apply(WikiWrite &write, const RenamePlan &plan, QString *error)
{
    // Kept for syncPages and goBack, which write through it.
    writing = &write;
    const QString nothingChanged = QStringLiteral(" Rien n'a été changé.");
    // Time may have passed since the plan was made: the old file may be gone or the new title
    // taken.
    const QString refused = refusal(plan.oldTitle, plan.newTitle, false);
    if (!refused.isEmpty())
        return failWith(error, refused + QLatin1Char('.') + nothingChanged);
    for (const PageRewrite &page : plan.pages) {
        // An unchanged size and time spare reading the page. When they differ, the bytes decide,
        // so a page that was saved again with the same content does not stop the rename.
        const PageStamp now = store.stampOf(page.title);
        const bool same = page.stamp.exists && now.exists && now.size == page.stamp.size &&
                          now.modified == page.stamp.modified;
        if (!same && !holds(store, page.title, page.oldBytes))
            return failWith(error, QStringLiteral("la page ") + quoted(page.title) +
                                       QStringLiteral(" a changé pendant le renommage.") +
                                       nothingChanged);
    }

    // Local to the method: its destructor drops the lock on every return, but leaves the file in
    // place unless remove was called.
    RenameJournal journal(store.dir());
    QString reason;
    if (!journal.create(plan, &reason))
        return failWith(error, reason + QLatin1Char('.') + nothingChanged);
    reached(RenameStep::JournalWritten);
    if (!writing->movePage(plan.oldTitle, plan.newTitle, &reason)) {
        // No page has been rewritten yet, so the journal goes without a call to goBack.
        journal.remove(nullptr);
        return failWith(error, QStringLiteral("le fichier de la page ") + quoted(plan.oldTitle) +
                                   QStringLiteral(" n'a pas pu être renommé : ") + reason +
                                   QLatin1Char('.') + nothingChanged);
    }
    reached(RenameStep::PageMoved);
    QString failure;
    int written = 0;
    // The file has moved already, so a page that links to itself is written under its new title.
    // On a failure, written stays at the index of the page that failed: at 2, goBack restores
    // pages 1 and 0.
    for (; written < plan.pages.size(); ++written) {
        const PageRewrite &page = plan.pages.at(written);
        const QString title = plan.titleAfter(page.title);
        if (!writing->writeBytesUnsynced(title, page.newBytes, &reason)) {
            failure = QStringLiteral("la page ") + quoted(title) +
                      QStringLiteral(" n'a pas pu être réécrite : ") + reason;
            break;
        }
        reached(RenameStep::PageWritten, written);
    }
    // The sync is done once for all the pages. Until it succeeds the journal is what a restart
    // would work from, since the writes above do not wait for the disk.
    QStringList rewritten;
    for (int i = 0; i < written; ++i)
        rewritten.append(plan.titleAfter(plan.pages.at(i).title));
    if (failure.isEmpty() && !syncPages(rewritten, &reason))
        failure = QStringLiteral("les pages réécrites n'ont pas pu être enregistrées sur le "
                                 "disque : ") +
                  reason;
    if (!failure.isEmpty()) {
        QString undoFailure;
        // When goBack fails too, it has let the journal go without removing it, and the message
        // gives both reasons.
        if (!goBack(journal, plan, written, true, &undoFailure))
            return failWith(error, failure + QStringLiteral(". ") + undoFailure);
        return failWith(error, failure + QStringLiteral(". Le renommage a été annulé : rien n'a "
                                                        "été changé."));
    }
    reached(RenameStep::Synced);
    // Removed after the sync only: without the journal, a stop that lost some of the writes would
    // leave nothing to finish the rename from.
    journal.remove(nullptr);
    reached(RenameStep::Finished);
    return true;
}

// Undoes the first `written` pages and the move of the page file.
bool Renamer::goBack(RenameJournal &journal, const RenamePlan &plan, int written, bool moved,
                     QString *error)
{
    QString reason;
    // Were it not noted, the next start would finish the rename: as good as undoing it.
    journal.setDirection(RenameJournal::Direction::Back, nullptr);
    reached(RenameStep::UndoStarted);
    const QString later = QStringLiteral(" : l'annulation sera reprise au prochain démarrage");
    // The pages come before the file's move back, so the renamed page is still found under its new
    // title here.
    for (int i = written - 1; i >= 0; --i) {
        const PageRewrite &page = plan.pages.at(i);
        const QString title = moved ? plan.titleAfter(page.title) : page.title;
        if (!writing->writeBytesUnsynced(title, page.oldBytes, &reason)) {
            // Released and not removed: the file keeps the plan, and recover goes on from it at
            // the next start.
            journal.release();
            return failWith(error, QStringLiteral("La page ") + quoted(title) +
                                       QStringLiteral(" n'a pas pu être remise comme avant (") +
                                       reason + QLatin1Char(')') + later);
        }
        reached(RenameStep::PageRestored, i);
    }
    if (moved) {
        if (!writing->movePage(plan.newTitle, plan.oldTitle, &reason)) {
            journal.release();
            return failWith(error, QStringLiteral("Le fichier de la page n'a pas pu reprendre le "
                                                  "titre ") +
                                       quoted(plan.oldTitle) + QStringLiteral(" (") + reason +
                                       QLatin1Char(')') + later);
        }
        reached(RenameStep::PageMovedBack);
    }
    // Every page restored has its title from before the rename again.
    QStringList restored;
    for (int i = 0; i < written; ++i)
        restored.append(plan.pages.at(i).title);
    if (!syncPages(restored, &reason)) {
        journal.release();
        return failWith(error, QStringLiteral("Les pages remises comme avant n'ont pas pu être "
                                              "enregistrées sur le disque (") +
                                   reason + QLatin1Char(')') + later);
    }
    reached(RenameStep::Synced);
    // The restored pages are on the disk by now, so the plan is no longer needed.
    journal.remove(nullptr);
    return true;
}

// Builds the reverse of a rename already done, as a plan of the same form that apply can carry
// out. For A renamed to B, a page A that links to itself is listed as B, and titleAfter turns it
// into A again.
bool Renamer::undoPlan(const RenamePlan &applied, RenamePlan *undo, QString *error) const
{
    *undo = RenamePlan();
    undo->oldTitle = applied.newTitle;
    undo->newTitle = applied.oldTitle;
    const QString refused = refusal(undo->oldTitle, undo->newTitle, false);
    if (!refused.isEmpty())
        return failWith(error, refused);
    for (const PageRewrite &page : applied.pages) {
        PageRewrite back;
        back.title = applied.titleAfter(page.title);
        back.oldBytes = page.newBytes;
        back.newBytes = page.oldBytes;
        back.links = page.links;
        // The undo puts back whole pages, so an edit made since the rename would be lost: one
        // changed page refuses it all.
        if (!holds(store, back.title, back.oldBytes))
            return failWith(error, QStringLiteral("la page ") + quoted(back.title) +
                                       QStringLiteral(" a été modifiée depuis le renommage"));
        undo->pages.append(back);
    }
    return true;
}

// Where the page file is, once a move that stopped between its two names is finished.
bool Renamer::isMoved(const RenamePlan &plan, bool forward)
{
    // A file under this name belongs to neither title. It is given the one that the journal's
    // direction leads to, so the page counts as moved exactly when going forward.
    const QString moving = PageStore::movingName();
    struct stat info;
    if (::lstat(QFile::encodeName(store.pathOf(moving)).constData(), &info) == 0) {
        const QByteArray from = QFile::encodeName(store.pathOf(moving));
        const QByteArray to =
            QFile::encodeName(store.pathOf(forward ? plan.newTitle : plan.oldTitle));
        if (::rename(from.constData(), to.constData()) == 0)
            return forward;
    }
    // Reached when there is no such file or when its rename failed; the two titles are then looked
    // up.
    struct stat oldInfo;
    struct stat newInfo;
    const bool oldThere = exists(store, plan.oldTitle, &oldInfo);
    const bool newThere = exists(store, plan.newTitle, &newInfo);
    // Both names lead to one file, so their existence tells nothing. The titles listed by the
    // store show which spelling the file has.
    if (oldThere && newThere && oldInfo.st_dev == newInfo.st_dev &&
        oldInfo.st_ino == newInfo.st_ino)
        return store.titles().contains(plan.newTitle); // names that differ only in case
    // Two different files, or none at all, count as not moved.
    return newThere && !oldThere;
}

// Finishes the rename if the journal says forward, or undoes it if the journal says back or if
// going forward fails. It can be run again after another stop, since what is done is judged from
// the pages' bytes and not from a count.
RenameRecovery Renamer::recover(WikiWrite &write)
{
    writing = &write;
    RenameRecovery result;
    RenameJournal journal(store.dir());
    RenamePlan plan;
    RenameJournal::Direction direction = RenameJournal::Direction::Forward;
    QString reason;
    switch (journal.open(&plan, &direction, &reason)) {
    case RenameJournal::Found::None:
        return result;
    case RenameJournal::Found::Busy:
        // An empty reason means that a running program holds the journal, which is no failure.
        result.outcome =
            reason.isEmpty() ? RenameRecovery::Outcome::Busy : RenameRecovery::Outcome::Failed;
        result.error = reason;
        return result;
    case RenameJournal::Found::Damaged:
        // Cut short while it was written: no page had changed yet.
        journal.remove(nullptr);
        result.outcome = RenameRecovery::Outcome::Abandoned;
        return result;
    case RenameJournal::Found::Read:
        break;
    }
    result.oldTitle = plan.oldTitle;
    result.newTitle = plan.newTitle;

    bool forward = direction == RenameJournal::Direction::Forward;
    bool moved = isMoved(plan, forward);
    // If the move fails, forward becomes false and the undo below runs with moved false, looking
    // for the pages under their old titles.
    if (forward && !moved) {
        moved = writing->movePage(plan.oldTitle, plan.newTitle, &reason);
        forward = moved;
    }
    // The pages as the rename leaves them, whoever wrote them: the stopped program did not
    // wait for its own writes to reach the disk.
    QStringList done;
    // Three cases for each page: the new bytes are there and it is only listed for the sync, the
    // old ones are there and it is written, or it holds something else and is left alone, so that
    // a later edit is kept.
    if (forward) {
        for (const PageRewrite &page : qAsConst(plan.pages)) {
            const QString title = plan.titleAfter(page.title);
            QByteArray now;
            store.readBytes(title, &now);
            if (now == page.newBytes) {
                done.append(title);
                continue;
            }
            if (now != page.oldBytes) {
                result.untouched.append(title);
                continue;
            }
            if (!writing->writeBytesUnsynced(title, page.newBytes, &reason)) {
                // One failed write turns the whole rename round; the pass below then goes over
                // every page again.
                forward = false;
                break;
            }
            done.append(title);
        }
    }
    if (!forward) {
        // Noted before the first page is restored, so that another stop resumes the undo rather
        // than the rename.
        journal.setDirection(RenameJournal::Direction::Back, nullptr);
        // Both lists were made for the way forward: a page listed there as done holds the new
        // bytes and now has to be restored.
        result.untouched.clear();
        done.clear();
        for (const PageRewrite &page : qAsConst(plan.pages)) {
            const QString title = moved ? plan.titleAfter(page.title) : page.title;
            QByteArray now;
            store.readBytes(title, &now);
            if (now == page.oldBytes) {
                // Under the title it has once the page file has its old title again.
                done.append(page.title);
                continue;
            }
            // Neither version of the plan: the page was changed in between and keeps its content.
            // The title reported is the one it has at this moment.
            if (now != page.newBytes) {
                result.untouched.append(title);
                continue;
            }
            if (!writing->writeBytesUnsynced(title, page.oldBytes, &reason)) {
                result.outcome = RenameRecovery::Outcome::Failed;
                result.error = QStringLiteral("la page ") + quoted(title) +
                               QStringLiteral(" n'a pas pu être remise comme avant : ") + reason;
                // This return and the two failures below keep the journal on the disk, its
                // destructor only closing it, so the next start tries again.
                return result;
            }
            done.append(page.title);
        }
        // Comes after the pages, whose titles above depend on where the file is. After a failed
        // forward move there is nothing to move back.
        if (moved && !writing->movePage(plan.newTitle, plan.oldTitle, &reason)) {
            result.outcome = RenameRecovery::Outcome::Failed;
            result.error =
                QStringLiteral("le fichier de la page n'a pas pu reprendre son titre : ") + reason;
            return result;
        }
    }
    // The pages that already had the right bytes are synced too, and the journal is removed only
    // if this succeeds.
    if (!syncPages(done, &reason)) {
        result.outcome = RenameRecovery::Outcome::Failed;
        result.error = reason;
        return result;
    }
    reached(RenameStep::Synced);
    journal.remove(nullptr);
    // forward is still true only if the move and each page write went through; a page left
    // untouched does not make the rename count as undone.
    result.outcome = forward ? RenameRecovery::Outcome::Finished : RenameRecovery::Outcome::Undone;
    return result;
}
