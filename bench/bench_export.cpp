// Exports a large generated wiki to HTML and compares with the file-system floor, a plain
// `cp -r` of the same folder, both warm, best of 3. Also runs the pluvo-export binary in a
// child process and reports its wall time and peak resident memory, as /usr/bin/time measures
// it: the ru_maxrss of a child that was spawned directly would start from the benchmark's own
// footprint, which exec carries over.
//
//   bench_export [--pages N] [--page-bytes N] [--categories N] [--dir DIR] [--runs N]
//                [--rss-only]
#include "core/pagestore.h"
#include "core/wikimodel.h"
#include "export/htmlexport.h"
#include "wikigen.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

// Finds or generates a wiki folder, then times three jobs on it in turn: a cp child process, an
// in-process export through the page store and wiki model, and the export binary in a child.
// runChild serves the first and last of these, and bestOf repeats the first two with cleanup kept
// outside the clock. The source folder is kept between invocations and marked complete by a stamp
// file, while the copy and export destinations beside it are cleared before each measured run.
extern char **environ;

namespace {

struct ChildRun
{
    // Raw wait status, not an exit code: an exit code of 1 normally shows up as 256. It stays -1
    // when the spawn fails, so a test against 0 catches that too.
    int status = -1;
    double ms = 0;
    long maxRssKb = 0;
};

// Runs a program and waits for it, with its own resource usage.
ChildRun runChild(const QStringList &command)
{
    QList<QByteArray> encoded;
    for (const QString &arg : command)
        encoded.append(QFile::encodeName(arg));
    // These pointers refer to the buffers held in encoded, which must stay alive and unmodified
    // until the spawn call has returned.
    std::vector<char *> argv;
    for (QByteArray &arg : encoded)
        argv.push_back(arg.data());
    argv.push_back(nullptr);
    ChildRun run;
    QElapsedTimer timer;
    // Started before the spawn, so process creation counts towards the wall time.
    timer.start();
    pid_t pid = 0;
    if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
        return run;
    struct rusage usage = {};
    // wait4 returns the usage of this one child, whereas getrusage with RUSAGE_CHILDREN would mix
    // in earlier children.
    if (wait4(pid, &run.status, 0, &usage) < 0)
        return run;
    run.ms = timer.nsecsElapsed() / 1e6;
    run.maxRssKb = usage.ru_maxrss;
    return run;
}

void removeTree(const QString &dir)
{
    QDir(dir).removeRecursively();
}

// Returns the shortest time in milliseconds. Only work is timed; prepare resets the state before
// each run. With runs below 1 the huge starting value would come back, which is why the option
// parser clamps --runs to at least 1.
double bestOf(int runs, const std::function<void()> &prepare, const std::function<void()> &work)
{
    double best = 1e300;
    for (int i = 0; i < runs; ++i) {
        prepare();
        QElapsedTimer timer;
        timer.start();
        work();
        best = std::min(best, timer.nsecsElapsed() / 1e6);
    }
    return best;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    WikiGenOptions options;
    options.pages = 10000;
    options.categories = 20;
    options.linksPerCategory = 50;
    options.pageBytes = 3000;
    QString dir;
    int runs = 3;
    bool rssOnly = false;
    const QStringList args = app.arguments();
    for (int i = 1; i < args.size(); ++i) {
        const QString &arg = args[i];
        const QString value = i + 1 < args.size() ? args[i + 1] : QString();
        if (arg == QLatin1String("--rss-only")) {
            rssOnly = true;
            continue;
        }
        if (arg == QLatin1String("--pages"))
            options.pages = value.toInt();
        else if (arg == QLatin1String("--page-bytes"))
            options.pageBytes = value.toInt();
        else if (arg == QLatin1String("--categories"))
            options.categories = value.toInt();
        else if (arg == QLatin1String("--dir"))
            dir = value;
        else if (arg == QLatin1String("--runs"))
            runs = std::max(1, value.toInt());
        // Skips the value just consumed; --rss-only takes none and has already continued.
        ++i;
    }
    if (dir.isEmpty())
        dir = QDir::tempPath() + QStringLiteral("/pluvo-bench/export-wiki-%1-%2")
                                     .arg(options.pages)
                                     .arg(options.pageBytes);
    // The stamp lies next to the folder, not in it, so it is neither copied nor counted as a page.
    const QString stamp = dir + QStringLiteral(".done");
    if (!QFile::exists(stamp)) {
        std::printf("generating %d pages of about %d bytes and %d category pages in %s...\n",
                    options.pages, options.pageBytes, options.categories, qPrintable(dir));
        std::fflush(stdout);
        removeTree(dir);
        if (!generateWiki(dir, options)) {
            std::fprintf(stderr, "cannot write the wiki into %s\n", qPrintable(dir));
            return 1;
        }
        // Written only after generation succeeds, so an interrupted attempt leaves no stamp and
        // the next start generates again from an empty folder.
        QFile(stamp).open(QIODevice::WriteOnly);
    }
    const QString copyDest = dir + QStringLiteral(".cp");
    const QString exportDest = dir + QStringLiteral(".html");

    // Warms the page cache and gives the floor.
    runChild({QStringLiteral("cp"), QStringLiteral("-r"), dir, copyDest});
    // Counted on disk, because the folder also holds category pages and can therefore differ from
    // options.pages.
    const int pageCount = QDir(dir).entryList(QDir::Files).size();
    std::printf("wiki: %d pages in %s\n", pageCount, qPrintable(dir));

    if (!rssOnly) {
        // The copy must be removed before each run: cp -r into an existing folder would nest the
        // source inside it.
        const double copyMs = bestOf(
            runs, [&] { removeTree(copyDest); },
            [&] {
                runChild({QStringLiteral("cp"), QStringLiteral("-r"), dir, copyDest});
            });

        int failed = 0;
        const double exportMs = bestOf(
            runs,
            [&] {
                removeTree(exportDest);
                QDir().mkpath(exportDest);
            },
            [&] {
                // Loading the model is part of the timed work, as the binary also has to start
                // from the bare folder.
                const WikiModel model = loadWikiModel(PageStore(dir));
                failed = exportWikiPages(PageStore(dir), model.pageFiles, model.pageCategories,
                                         exportDest, ExportOptions())
                             .size();
            });
        std::printf("cp -r: %.0f ms\n", copyMs);
        std::printf("export (model + pages, in process): %.0f ms, ratio to cp -r %.2f, "
                    "%.0f pages/s, %d failed\n",
                    exportMs, exportMs / copyMs, pageCount / (exportMs / 1000), failed);
    }

    const QString timeCommand = QStringLiteral("/usr/bin/time");
    const bool haveTime = QFileInfo(timeCommand).isExecutable();
    const QString rssFile = dir + QStringLiteral(".rss");
    ChildRun best;
    for (int i = 0; i < (rssOnly ? 1 : runs); ++i) {
        removeTree(exportDest);
        QStringList command = {QStringLiteral(PLUVO_EXPORT_BIN), dir, exportDest};
        // The prefix makes the tool run the export and write its peak memory in kilobytes to
        // rssFile, apart from anything the export prints.
        if (haveTime)
            command = QStringList{timeCommand, QStringLiteral("-f"), QStringLiteral("%M"),
                                  QStringLiteral("-o"), rssFile} +
                      command;
        ChildRun run = runChild(command);
        if (run.status != 0) {
            std::fprintf(stderr, "pluvo-export failed (status %d)\n", run.status);
            return 1;
        }
        // Replaces the figure from wait4 with the tool's; if the file can't be opened, the wait4
        // figure stays.
        if (haveTime) {
            QFile file(rssFile);
            if (file.open(QIODevice::ReadOnly))
                run.maxRssKb = file.readAll().trimmed().toLong();
        }
        // Time and memory are merged separately: the fastest time but the highest peak. Runs of
        // 900 ms with 50000 KB and 800 ms with 48000 KB report 800 ms and 50000 KB.
        const long maxRssKb = std::max(best.maxRssKb, run.maxRssKb);
        // The first run is always taken, since best.ms starts at 0 and no run could beat it.
        if (i == 0 || run.ms < best.ms)
            best = run;
        best.maxRssKb = maxRssKb;
    }
    QFile::remove(rssFile);
    std::printf("pluvo-export binary: %.0f ms, %.0f pages/s, peak RSS %.1f MB%s\n", best.ms,
                pageCount / (best.ms / 1000), best.maxRssKb / 1024.0,
                haveTime ? "" : " (no /usr/bin/time: includes the benchmark's own memory)");
    removeTree(copyDest);
    removeTree(exportDest);
    return 0;
}
