#pragma once

#include "wikiwrites.h"
#include "core/pagestore.h"
#include "core/renamer.h"

#include <QFile>
#include <QString>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

// Leaves in the folder the journal of a rename of from into to, its program killed right after
// it wrote its first page. True when the journal is there.
inline bool leaveUnfinishedRename(const QString &dir, const QString &from, const QString &to)
{
    const pid_t child = ::fork();
    if (child == 0) {
        Renamer renamer{PageStore(dir)};
        renamer.stepHook = [](RenameStep step, int) {
            if (step == RenameStep::PageWritten)
                ::kill(::getpid(), SIGKILL);
        };
        RenamePlan plan;
        QString error;
        if (renamer.plan(from, to, true, nullptr, &plan, &error))
            applyRename(renamer, plan, &error);
        _exit(1);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL &&
           QFile::exists(dir + QStringLiteral("/.pluvo-renommage"));
}
