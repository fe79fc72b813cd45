// Full-text search on generated wikis:
//   - first indexing of a wiki (10,000 pages of 3 KB by default) against the floor, `cat` of
//     every page, as the median of alternating pairs (index, cat, index, cat...), both columns
//     printed;
//   - on a large wiki (100,000 pages by default): the freshness check when nothing changed,
//     queries in process, pluvo-search as a whole process, re-indexing one saved page;
//   - the index size on disk.
// The index goes to a cache folder of the benchmark's own (XDG_CACHE_HOME), never the user's.
//
//   bench_search [--pages N] [--large-pages N] [--page-bytes N] [--pairs N] [--dir DIR]
#include "search/searchindex.h"
#include "wikigen.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cstdio>
#include <fcntl.h>
#include <functional>
#include <spawn.h>
#include <sys/resource.h>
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

// User and system time of the process itself or of its finished children, in ms.
double cpuMs(int who)
{
    struct rusage usage = {};
    getrusage(who, &usage);
    return (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3 +
           (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
}

double timeMs(const std::function<void()> &work)
{
    QElapsedTimer timer;
    timer.start();
    work();
    return timer.nsecsElapsed() / 1e6;
}

// Runs a command and waits for it; returns its exit status.
int runChild(const QStringList &command)
{
    QList<QByteArray> encoded;
    for (const QString &arg : command)
        encoded.append(QFile::encodeName(arg));
    std::vector<char *> argv;
    for (QByteArray &arg : encoded)
        argv.push_back(arg.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    int status = -1;
    if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0)
        waitpid(pid, &status, 0);
    posix_spawn_file_actions_destroy(&actions);
    return status;
}

qint64 diskSize(const QString &dir)
{
    qint64 total = 0;
    QDirIterator it(dir, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        total += it.fileInfo().size();
    }
    return total;
}

bool ensureWiki(const QString &dir, int pages, int pageBytes)
{
    const QString stamp = dir + QStringLiteral(".done");
    if (QFile::exists(stamp))
        return true;
    std::printf("generating %d pages of about %d bytes in %s...\n", pages, pageBytes,
                qPrintable(dir));
    std::fflush(stdout);
    QDir(dir).removeRecursively();
    WikiGenOptions options;
    options.pages = pages;
    options.pageBytes = pageBytes;
    options.categories = 20;
    options.linksPerCategory = 50;
    if (!generateWiki(dir, options))
        return false;
    return QFile(stamp).open(QIODevice::WriteOnly);
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    int pages = 10000;
    int largePages = 100000;
    int pageBytes = 3000;
    int pairs = 5;
    QString base = QDir::tempPath() + QStringLiteral("/pluvo-bench");
    const QStringList args = app.arguments();
    for (int i = 1; i + 1 < args.size(); i += 2) {
        const QString &arg = args[i];
        const QString &value = args[i + 1];
        if (arg == QLatin1String("--pages"))
            pages = value.toInt();
        else if (arg == QLatin1String("--large-pages"))
            largePages = value.toInt();
        else if (arg == QLatin1String("--page-bytes"))
            pageBytes = value.toInt();
        else if (arg == QLatin1String("--pairs"))
            pairs = std::max(1, value.toInt());
        else if (arg == QLatin1String("--dir"))
            base = value;
    }
    const QString cache = base + QStringLiteral("/search-cache");
    qputenv("XDG_CACHE_HOME", QFile::encodeName(cache));
    const QString searchTool = QStringLiteral(PLUVO_SEARCH_BIN);

    // --- First indexing against cat -----------------------------------------------------------
    const QString wiki = base + QStringLiteral("/search-wiki-%1-%2").arg(pages).arg(pageBytes);
    if (!ensureWiki(wiki, pages, pageBytes)) {
        std::fprintf(stderr, "cannot write the wiki into %s\n", qPrintable(wiki));
        return 1;
    }
    const int pageCount = QDir(wiki).entryList(QDir::Files).size();
    const QString catCommand =
        QStringLiteral("cat -- \"%1\"/* > /dev/null").arg(QString(wiki).replace('"', "\\\""));
    runChild({QStringLiteral("sh"), QStringLiteral("-c"), catCommand}); // warms the page cache

    std::printf("first indexing of %d pages (%d pairs, alternating)\n", pageCount, pairs);
    std::printf("%10s %10s %7s   %14s %12s %9s\n", "index ms", "cat ms", "ratio", "index CPU ms",
                "cat CPU ms", "CPU ratio");
    std::vector<double> ratios;
    std::vector<double> cpuRatios;
    IndexUpdate first;
    for (int i = 0; i < pairs; ++i) {
        QDir(SearchIndex::folderFor(wiki)).removeRecursively();
        const double cpuBefore = cpuMs(RUSAGE_SELF);
        const double indexMs = timeMs([&] {
            SearchIndex index(wiki);
            index.openForWriting();
            first = index.update();
        });
        const double indexCpu = cpuMs(RUSAGE_SELF) - cpuBefore;
        const double childrenBefore = cpuMs(RUSAGE_CHILDREN);
        const double catMs = timeMs([&] {
            runChild({QStringLiteral("sh"), QStringLiteral("-c"), catCommand});
        });
        const double catCpu = cpuMs(RUSAGE_CHILDREN) - childrenBefore;
        ratios.push_back(indexMs / catMs);
        cpuRatios.push_back(indexCpu / catCpu);
        std::printf("%10.0f %10.1f %7.1f   %14.0f %12.1f %9.1f\n", indexMs, catMs, indexMs / catMs,
                    indexCpu, catCpu, indexCpu / catCpu);
    }
    std::printf("median ratio to cat: %.1f in wall time (goal: at most 15), %.1f in CPU time; "
                "%d pages indexed\n",
                median(ratios), median(cpuRatios), first.indexed);
    std::printf("index size on disk: %.1f MB for %d pages (%.1f MB of pages)\n",
                diskSize(SearchIndex::folderFor(wiki)) / 1e6, pageCount, diskSize(wiki) / 1e6);

    // --- The large wiki ----------------------------------------------------------------------
    const QString large =
        base + QStringLiteral("/search-wiki-%1-%2").arg(largePages).arg(pageBytes);
    if (!ensureWiki(large, largePages, pageBytes)) {
        std::fprintf(stderr, "cannot write the wiki into %s\n", qPrintable(large));
        return 1;
    }
    {
        SearchIndex index(large);
        index.openForWriting();
        const double ms = timeMs([&] { index.update(); });
        std::printf("\n%d pages: bringing the index up to date took %.0f ms\n", largePages, ms);
    }
    std::printf("index size on disk: %.1f MB for %d pages\n",
                diskSize(SearchIndex::folderFor(large)) / 1e6, largePages);

    std::vector<double> fresh;
    for (int i = 0; i < 5; ++i) {
        SearchIndex index(large);
        fresh.push_back(timeMs([&] {
            index.openForWriting();
            index.update();
        }));
    }
    // The floor: listing the folder with every page's size and modification time.
    const QString findCommand = QStringLiteral("find \"%1\" -printf '%s %T@\\n' > /dev/null")
                                    .arg(QString(large).replace('"', "\\\""));
    std::vector<double> finds;
    for (int i = 0; i < 5; ++i)
        finds.push_back(timeMs([&] {
            runChild({QStringLiteral("sh"), QStringLiteral("-c"), findCommand});
        }));
    std::printf("re-opening, nothing changed (open + freshness check), median of 5: %.0f ms "
                "(goal: under 500); find -printf of the same folder: %.0f ms\n",
                median(fresh), median(finds));

    SearchIndex reader(large);
    reader.openForReading();
    const QStringList queries = {
        QStringLiteral("jardin"),           QStringLiteral("tomates arrosage"),
        QStringLiteral("\"le jardin\""),    QStringLiteral("pot*"),
        QStringLiteral("courgette OU ete"), QStringLiteral("jardin -soleil")};
    std::printf("queries in process on %d pages (median of 20, 20 results):\n", largePages);
    for (const QString &query : queries) {
        std::vector<double> plain;
        std::vector<double> withSnippets;
        int found = 0;
        for (int i = 0; i < 20; ++i) {
            plain.push_back(timeMs([&] { found = reader.search(query, 20, false).size(); }));
            withSnippets.push_back(timeMs([&] { reader.search(query, 20, true); }));
        }
        std::printf("  %-22s %6.2f ms, with snippets %6.2f ms (%d results) (goal: under 20)\n",
                    qPrintable(query), median(plain), median(withSnippets), found);
    }
    const QStringList linked = {generatedTitle(0), generatedTitle(largePages / 2)};
    for (const QString &title : linked) {
        std::vector<double> times;
        int count = 0;
        for (int i = 0; i < 20; ++i)
            times.push_back(timeMs([&] { count = reader.linksTo(title).size(); }));
        std::printf("  pages linking to %-12s %6.2f ms (%d pages)\n", qPrintable(title),
                    median(times), count);
    }

    if (QFileInfo(searchTool).isExecutable()) {
        for (const QString &wikiDir : {wiki, large}) {
            std::vector<double> times;
            for (int i = 0; i < 5; ++i)
                times.push_back(timeMs([&] {
                    runChild({searchTool, QStringLiteral("--limit"), QStringLiteral("20"), wikiDir,
                              QStringLiteral("jardin")});
                }));
            std::printf("pluvo-search process on %d pages, median of 5: %.0f ms (goal: under "
                        "150)\n",
                        QDir(wikiDir).entryList(QDir::Files).size(), median(times));
        }
    } else {
        std::printf("no %s: build the pluvo-search target\n", qPrintable(searchTool));
    }

    {
        SearchIndex index(large);
        index.openForWriting();
        const QString title = generatedTitle(42);
        const QString path = large + QLatin1Char('/') + title;
        QFile file(path);
        file.open(QIODevice::ReadOnly);
        const QByteArray original = file.readAll();
        file.close();
        std::vector<double> times;
        for (int i = 0; i < 20; ++i) {
            QFile out(path);
            out.open(QIODevice::WriteOnly | QIODevice::Truncate);
            out.write(original + "\nmot" + QByteArray::number(i));
            out.close();
            times.push_back(timeMs([&] { index.indexPage(title); }));
        }
        QFile out(path);
        out.open(QIODevice::WriteOnly | QIODevice::Truncate);
        out.write(original);
        out.close();
        index.indexPage(title);
        std::printf("re-indexing one saved page on %d pages (median of 20): %.2f ms (goal: "
                    "under 10)\n",
                    largePages, median(times));
    }
    return 0;
}
