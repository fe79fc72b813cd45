#pragma once

#include "core/renamer.h"
#include "core/wiki.h"
#include "core/wikiwrite.h"

#include <QString>

#include <functional>

// Runs work with the writing side of the wiki folder dir, through the door that every writer
// of Pluvo takes (its lock, its news); what work returned.
inline bool writeInWiki(const QString &dir, const std::function<bool(WikiWrite &)> &work)
{
    Wiki wiki;
    wiki.attach(dir);
    bool done = false;
    wiki.change([&](WikiWrite &write) { done = work(write); });
    return done;
}

inline bool writeTextIn(const QString &dir, const QString &title, const QString &text,
                        QString *error = nullptr, PageStore::Links links = PageStore::Links::Follow)
{
    return writeInWiki(
        dir, [&](WikiWrite &write) { return write.writeText(title, text, error, links); });
}

// A rename applied as the window and pluvo-rename apply it.
inline bool applyRename(Renamer &renamer, const RenamePlan &plan, QString *error)
{
    return writeInWiki(renamer.dir(),
                       [&](WikiWrite &write) { return renamer.apply(write, plan, error); });
}

inline RenameRecovery recoverRename(Renamer &renamer)
{
    RenameRecovery recovery;
    writeInWiki(renamer.dir(), [&](WikiWrite &write) {
        recovery = renamer.recover(write);
        return true;
    });
    return recovery;
}

inline RenameRecovery recoverIn(const QString &dir)
{
    Renamer renamer{PageStore(dir)};
    return recoverRename(renamer);
}
