#pragma once

#include "childprocess.h"
#include "history/gitrepository.h"
#include "history/wikisync.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QMap>
#include <QTemporaryDir>
#include <QtTest>

// Wikis with a history, for the suites of history and sync: real repositories made by Pluvo's
// own code, and the git command as a peer (to look at them, or to make what Pluvo would not).

using Pages = QMap<QString, QByteArray>;

// Runs git in the folder, as a fixed author; a failure is shown as a warning.
inline QByteArray git(const QString &dir, const QStringList &arguments)
{
    const ProcessRun run = runProcess(
        QStringLiteral("git"),
        QStringList{QStringLiteral("-c"), QStringLiteral("core.quotepath=off"),
                    QStringLiteral("-C"), dir} +
            arguments,
        {{QStringLiteral("GIT_AUTHOR_NAME"), QStringLiteral("Test")},
         {QStringLiteral("GIT_AUTHOR_EMAIL"), QStringLiteral("test@example.invalid")},
         {QStringLiteral("GIT_COMMITTER_NAME"), QStringLiteral("Test")},
         {QStringLiteral("GIT_COMMITTER_EMAIL"), QStringLiteral("test@example.invalid")}});
    if (!run.finished || run.exitCode != 0)
        qWarning("git %s: %s", qPrintable(arguments.join(QLatin1Char(' '))),
                 qPrintable(run.diagnostics()));
    return run.out;
}

// Every file directly inside the folder but the hidden ones: the pages as they are on disk.
inline Pages pagesIn(const QString &dir)
{
    Pages pages;
    const QStringList names = QDir(dir).entryList(QDir::Files, QDir::Name);
    for (const QString &name : names) {
        QFile file(dir + QLatin1Char('/') + name);
        if (file.open(QIODevice::ReadOnly))
            pages.insert(name, file.readAll());
    }
    return pages;
}

// Whether a file under the folder, at any depth, holds the bytes.
inline bool anyFileHolds(const QString &dir, const QByteArray &bytes)
{
    QDirIterator it(dir, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile file(it.next());
        if (file.open(QIODevice::ReadOnly) && file.readAll().contains(bytes))
            return true;
    }
    return false;
}

// The same titles with the same bytes; a difference is shown.
#define COMPARE_PAGES(actual, expected)                                                            \
    do {                                                                                           \
        const Pages actualPages = (actual);                                                        \
        const Pages expectedPages = (expected);                                                    \
        QCOMPARE(actualPages.keys(), expectedPages.keys());                                        \
        for (auto it = expectedPages.begin(); it != expectedPages.end(); ++it)                     \
            QCOMPARE(actualPages.value(it.key()), it.value());                                     \
    } while (false)

// Writes the pages; a null text removes the page.
inline void putPages(const QString &dir, const Pages &pages)
{
    for (auto it = pages.begin(); it != pages.end(); ++it) {
        const QString path = dir + QLatin1Char('/') + it.key();
        if (it.value().isNull()) {
            QFile::remove(path);
            continue;
        }
        QFile file(path);
        QVERIFY2(file.open(QIODevice::WriteOnly | QIODevice::Truncate), qPrintable(path));
        file.write(it.value());
    }
}

inline GitAuthor machineAuthor(const QString &machine)
{
    GitAuthor author;
    author.name = QStringLiteral("Camille");
    author.email = QStringLiteral("camille@example.invalid");
    author.machine = machine;
    return author;
}

const QString conflictDay = QStringLiteral("2026-01-02");

// One synchronisation of the wiki folder as machine, through Pluvo's code.
inline SyncResult syncAs(const QString &dir, const QString &url, const QString &machine,
                         SyncQuestions *questions = nullptr)
{
    GitRepository repository;
    SyncResult result;
    if (!repository.open(dir, true, &result.error))
        return result;
    SyncOptions options;
    options.url = url;
    options.author = machineAuthor(machine);
    options.conflictDate = conflictDay;
    return syncWiki(repository, options, questions);
}

// A bare repository, the remote of the machines.
inline QString makeRemote(const QString &parent, const QString &name = QStringLiteral("remote.git"))
{
    const QString path = parent + QLatin1Char('/') + name;
    QDir().mkpath(path);
    git(path, {QStringLiteral("init"), QStringLiteral("-q"), QStringLiteral("--bare"),
               QStringLiteral("-b"), QStringLiteral("master")});
    return path;
}
