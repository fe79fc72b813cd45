#pragma once

#include "core/pagestore.h"
#include "core/renamejournal.h"

#include <QString>
#include <QStringList>

#include <functional>

class FolderStamps;
class LinkIndex;
class WikiWrite;

// The steps of a rename. After each of them, a program that stops leaves a wiki that the next
// start finishes or undoes (Renamer::recover), never one with half its links changed.
enum class RenameStep
{
    JournalWritten, // the journal is on the disk; nothing else changed
    PageMoved,      // the page file has its new title
    PageWritten,    // one more page rewritten (page: its place in the plan)
    Synced,         // every page written is on the disk; the journal is still there (also once
                    // an undo or a start's recovery is done)
    Finished,       // the journal is gone: the rename is done
    UndoStarted,    // after a failure, the journal says that the rename goes back
    PageRestored,   // one more page as it was (page: its place in the plan)
    PageMovedBack,  // the page file has its old title again
};

// What a start did with a rename that a stopped program left unfinished.
struct RenameRecovery
{
    enum class Outcome
    {
        Nothing,   // there was none
        Busy,      // a running program is renaming in that folder
        Abandoned, // it had stopped before changing anything
        Finished,
        Undone,
        Failed // it could not be finished nor undone now; the journal waits for the next start
    };
    Outcome outcome = Outcome::Nothing;
    QString oldTitle;
    QString newTitle;
    // Pages that had changed since and were left as they are.
    QStringList untouched;
    QString error;

    // Whether pages or titles may have changed in the folder.
    bool changedPages() const;
    // What to tell the user, in French; empty when there is nothing to say.
    QString message() const;
};

// What a rename did, in French: "La page « A » a été renommée « B » : 3 liens mis à jour dans
// 2 pages."
QString renameSummary(const RenamePlan &plan, bool linksUpdated);

// Renames a page and rewrites every link to it, all or nothing: a journal is written before any
// page changes; a failure undoes what was done; a stop in the middle is finished or undone by
// the next start (recover()).
class Renamer
{
public:
    explicit Renamer(const PageStore &store);

    // The wiki folder.
    const QString &dir() const { return store.dir(); }

    // Why the page oldTitle cannot be given the title newTitle, in French; empty when it can.
    QString refusal(const QString &oldTitle, const QString &newTitle, bool updateLinks) const;

    // Reads every page that links to oldTitle (findLinkingPages, LinkSearch::Complete) and works
    // out its new bytes, in the page's own encoding. False, with the reason, when the rename is
    // refused, a page that may link could not be read whole (larger than maxPageReadSize, a
    // read error: it is named), or a page could not be rewritten byte for byte.
    bool plan(const QString &oldTitle, const QString &newTitle, bool updateLinks, LinkIndex *index,
              RenamePlan *plan, QString *error) const;

    // Does the plan with the writing side of the wiki (under its lock: Wiki::change). When a
    // page changed since the plan or a write fails, everything done is undone and error tells
    // which page failed and why.
    bool apply(WikiWrite &write, const RenamePlan &plan, QString *error);

    // The plan that undoes an applied one; refused while the page file or a rewritten page is
    // not as the rename left it.
    bool undoPlan(const RenamePlan &applied, RenamePlan *undo, QString *error) const;

    // Finishes the rename that a stopped program left in the folder, or undoes it when it was
    // going back; does nothing while a running program holds it.
    RenameRecovery recover(WikiWrite &write);

    // Called after each step; the tests stop a program there.
    std::function<void(RenameStep step, int page)> stepHook;
    // Called with the pages (their titles then) whose files are waited for, before each wait
    // for the disk that comes before the journal goes.
    std::function<void(const QStringList &titles)> syncHook;
    // The page files as a window follows them, for the plan; null: the folder is listed.
    FolderStamps *stamps = nullptr;

private:
    void reached(RenameStep step, int page = -1);
    bool syncPages(const QStringList &titles, QString *error);
    bool goBack(RenameJournal &journal, const RenamePlan &plan, int written, bool moved,
                QString *error);
    bool isMoved(const RenamePlan &plan, bool forward);
    PageStore store;
    WikiWrite *writing = nullptr;
};
