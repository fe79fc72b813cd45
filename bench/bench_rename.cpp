// Renaming a page linked from many pages of a large wiki (100,000 pages, the page linked from
// 1,000 of them by default):
//   - the rename (plan from the search index, each page checked against its file, journal,
//     every page written and on the disk) against the floor, `sed -i` of the same 1,000 files,
//     as the median of alternating runs (rename, sed, rename, sed...), both columns printed.
//     The rename two ways: as pluvo-rename does it, listing the folder to find the pages changed
//     since they were indexed; as the window does it, from the folder it follows (listed once,
//     when the first rename dialog opened);
//   - of the rename, the plan and the wait for the disk;
//   - the count the rename dialog shows when it opens: the pages the index names, each read.
// The index goes to a cache folder of the benchmark's own (XDG_CACHE_HOME), never the user's.
//
//   bench_rename [--pages N] [--linking N] [--page-bytes N] [--pairs N] [--dir DIR]
#include "tests/wikiwrites.h"
#include "core/folderstamps.h"
#include "core/linkingpages.h"
#include "core/pagestore.h"
#include "core/renamer.h"
#include "search/indexlinks.h"
#include "search/searchindex.h"
#include "wikigen.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>

#include <algorithm>
#include <cstdio>
#include <fcntl.h>
#include <functional>
#include <spawn.h>
#include <sys/wait.h>
#include <vector>

extern char **environ;

namespace {

double median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

double timeMs(const std::function<void()> &work)
{
    QElapsedTimer timer;
    timer.start();
    work();
    return timer.nsecsElapsed() / 1e6;
}

int runChild(const QStringList &command)
{
    QList<QByteArray> encoded;
    for (const QString &arg : command)
        encoded.append(QFile::encodeName(arg));
    std::vector<char *> argv;
    for (QByteArray &arg : encoded)
        argv.push_back(arg.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    int status = -1;
    if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) == 0)
        waitpid(pid, &status, 0);
    return status;
}

const QString first = QStringLiteral("Page renommée");
const QString second = QStringLiteral("Page renommée deux");

// A generated wiki, and the page first linked from linking pages spread over it.
bool ensureWiki(const QString &dir, int pages, int linking, int pageBytes, QStringList *linkers)
{
    const int step = std::max(1, pages / std::max(1, linking));
    for (int i = 0; i < pages && linkers->size() < linking; i += step)
        linkers->append(generatedTitle(i));
    const QString stamp = dir + QStringLiteral(".done");
    if (QFile::exists(stamp))
        return true;
    std::printf("generating %d pages of about %d bytes in %s...\n", pages, pageBytes,
                qPrintable(dir));
    QDir(dir).removeRecursively();
    WikiGenOptions options;
    options.pages = pages;
    options.pageBytes = pageBytes;
    if (!generateWiki(dir, options))
        return false;
    for (const QString &title : qAsConst(*linkers)) {
        QFile file(dir + QLatin1Char('/') + title);
        if (!file.open(QIODevice::Append) ||
            file.write(QStringLiteral("\nVoir [[%1]].\n").arg(first).toUtf8()) < 0)
            return false;
    }
    QFile page(dir + QLatin1Char('/') + first);
    if (!page.open(QIODevice::WriteOnly) || page.write("La page à renommer.\n") < 0)
        return false;
    return QFile(stamp).open(QIODevice::WriteOnly);
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    int pages = 100000;
    int linking = 1000;
    int pageBytes = 1500;
    int pairs = 5;
    QString base = QDir::tempPath() + QStringLiteral("/pluvo-bench");
    const QStringList args = app.arguments();
    for (int i = 1; i + 1 < args.size(); i += 2) {
        const QString &arg = args[i];
        const QString &value = args[i + 1];
        if (arg == QLatin1String("--pages"))
            pages = value.toInt();
        else if (arg == QLatin1String("--linking"))
            linking = value.toInt();
        else if (arg == QLatin1String("--page-bytes"))
            pageBytes = value.toInt();
        else if (arg == QLatin1String("--pairs"))
            pairs = std::max(1, value.toInt());
        else if (arg == QLatin1String("--dir"))
            base = value;
    }
    qputenv("XDG_CACHE_HOME", QFile::encodeName(base + QStringLiteral("/rename-cache")));
    const QString wiki =
        base + QStringLiteral("/rename-wiki-%1-%2-%3").arg(pages).arg(linking).arg(pageBytes);
    QStringList linkers;
    if (!ensureWiki(wiki, pages, linking, pageBytes, &linkers)) {
        std::fprintf(stderr, "cannot write the wiki into %s\n", qPrintable(wiki));
        return 1;
    }
    const PageStore store(wiki);
    // A previous run may have stopped with the page under its second title.
    if (store.stampOf(second).exists && !store.stampOf(first).exists) {
        Renamer renamer(store);
        RenamePlan plan;
        QString error;
        if (!renamer.plan(second, first, true, nullptr, &plan, &error) ||
            !applyRename(renamer, plan, &error)) {
            std::fprintf(stderr, "cannot restore %s: %s\n", qPrintable(first), qPrintable(error));
            return 1;
        }
    }
    QStringList paths;
    for (const QString &title : qAsConst(linkers))
        paths.append(store.pathOf(title));
    {
        std::printf("indexing...\n");
        SearchIndex index(wiki);
        if (!index.openForWriting()) {
            std::fprintf(stderr, "cannot write the index: %s\n", qPrintable(index.errorString()));
            return 1;
        }
        index.update();
    }

    std::printf("renaming « %s », linked from %d of %d pages (%d pairs, alternating)\n",
                qPrintable(first), int(linkers.size()), pages, pairs);
    std::printf("%-8s %10s %10s %7s %8s %8s %14s\n", "road", "rename ms", "sed -i ms", "ratio",
                "plan ms", "sync ms", "dialog count ms");
    // The window lists the folder once, when the first rename dialog checks its list.
    FolderStamps followed(store);
    {
        QVector<PageStore::Entry> entries;
        followed.entries(&entries);
    }
    struct Road
    {
        const char *name;
        FolderStamps *stamps;
        std::vector<double> rename, sed, ratio, plan, sync;
    };
    Road roads[] = {{"tool", nullptr, {}, {}, {}, {}, {}},
                    {"window", &followed, {}, {}, {}, {}, {}}};
    std::vector<double> countMs;
    for (int i = 0; i < pairs; ++i) {
        int count = 0;
        const double dialog = timeMs([&] {
            IndexLinks index(wiki);
            count = findLinkingPages(store, first, &index, LinkSearch::Indexed).pages.size();
        });
        countMs.push_back(dialog);
        for (Road &road : roads) {
            QString error;
            bool done = false;
            double planned = 0;
            double synced = 0;
            const double ours = timeMs([&] {
                Renamer renamer(store);
                renamer.stamps = road.stamps;
                QElapsedTimer sync;
                renamer.stepHook = [&](RenameStep step, int) {
                    if (step == RenameStep::Synced)
                        synced = sync.nsecsElapsed() / 1e6;
                    else
                        sync.start();
                };
                RenamePlan plan;
                planned = timeMs([&] {
                    IndexLinks index(wiki);
                    done = renamer.plan(first, second, true, &index, &plan, &error);
                });
                done = done && applyRename(renamer, plan, &error);
            });
            if (!done || count != linkers.size()) {
                std::fprintf(stderr, "rename failed (%d pages counted): %s\n", count,
                             qPrintable(error));
                return 1;
            }
            // The floor puts the links back as they were; the page file goes back outside it.
            QStringList sed{QStringLiteral("sed"), QStringLiteral("-i"),
                            QStringLiteral("s/\\[\\[%1\\]\\]/[[%2]]/g").arg(second, first)};
            sed += paths;
            int status = -1;
            const double floor = timeMs([&] { status = runChild(sed); });
            if (status != 0 || !QFile::rename(store.pathOf(second), store.pathOf(first))) {
                std::fprintf(stderr, "sed -i failed\n");
                return 1;
            }
            {
                SearchIndex index(wiki);
                if (index.openForWriting())
                    index.update();
            }
            // The window's event loop runs between two renames.
            QCoreApplication::processEvents();
            road.rename.push_back(ours);
            road.sed.push_back(floor);
            road.ratio.push_back(ours / floor);
            road.plan.push_back(planned);
            road.sync.push_back(synced);
            std::printf("%-8s %10.1f %10.1f %7.2f %8.1f %8.1f %14.1f\n", road.name, ours, floor,
                        ours / floor, planned, synced, dialog);
        }
    }
    for (const Road &road : roads)
        std::printf("median, %s: rename %.1f ms | sed -i %.1f ms   ratio %.2f (median of pair "
                    "ratios %.2f); of the rename, the plan %.1f ms and the sync %.1f ms\n",
                    road.name, median(road.rename), median(road.sed),
                    median(road.rename) / median(road.sed), median(road.ratio), median(road.plan),
                    median(road.sync));
    std::printf("median: dialog count %.1f ms\n", median(countMs));
    return 0;
}
