// Full-text search on generated wikis:
//   - first indexing of a wiki (10,000 pages of 3 KB by default) against the floor, `cat` of
//     every page, as the median of alternating pairs (index, cat, index, cat...), both columns
//     printed;
//   - on a large wiki (100,000 pages by default): the freshness check when nothing changed,
//     queries in process, pluvo-search as a whole process against its floor (`find -printf`
//     of the folder, alternating), re-indexing one saved page;
//   - the index size on disk.
// With --against OLD, the first index made by another build's pluvo-search (OLD) and by this
// build's, alternating, on both wikis (--large-pairs pairs on the large one), with the size of
// each index. With --space, the index size per byte of text for three kinds of text (generated
// notes, words drawn at random from a large vocabulary, and the wiki given by --space-wiki),
// before and after its compaction: the bound of indexspace.cpp comes from these figures.
// The indexes go to a cache folder of the benchmark's own (XDG_CACHE_HOME), never the user's.
//
//   bench_search [--pages N] [--large-pages N] [--page-bytes N] [--pairs N] [--dir DIR]
//                [--against OLD_PLUVO_SEARCH] [--large-pairs N] [--space] [--space-wiki DIR]
//                [--only first|large|against|space]
#include "search/searchindex.h"
#include "wikigen.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTextStream>

#include <algorithm>
#include <cstdio>
#include <fcntl.h>
#include <functional>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <vector>

// POSIX leaves it to the program to declare this variable; runChild copies the environment from
// it.
extern char **environ;

namespace {

// Takes its own copy to sort, so the caller's values stay in the order of the runs. An even count
// gives the mean of the two middle values: 1, 2, 4 and 10 give 3. An empty list gives 0.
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
    // RUSAGE_CHILDREN counts only children that have been waited for, as runChild does. Both
    // counters grow over the life of the process, so callers subtract a reading taken before the
    // work.
    getrusage(who, &usage);
    return (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3 +
           (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
}

// Wall time of a single run. Callers collect several of these and take the median, often pairing
// each with a run of the floor.
double timeMs(const std::function<void()> &work)
{
    QElapsedTimer timer;
    timer.start();
    work();
    return timer.nsecsElapsed() / 1e6;
}

// Runs a command and waits for it; returns its exit status.
int runChild(const QStringList &command, const QByteArray &cacheHome = QByteArray())
{
    // Owns the bytes that argv points into, so it must stay alive and unchanged until the spawn.
    // The same holds for variables and envp further down.
    QList<QByteArray> encoded;
    for (const QString &arg : command)
        encoded.append(QFile::encodeName(arg));
    std::vector<char *> argv;
    for (QByteArray &arg : encoded)
        argv.push_back(arg.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Only standard output (descriptor 1) is discarded, in the child alone; error messages still
    // reach the terminal.
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    // The environment, with another cache folder when asked.
    std::vector<QByteArray> variables;
    // The inherited XDG_CACHE_HOME is left out when another is given, because with two entries of
    // one name the child could pick either. 15 is the length of the prefix with its equals sign.
    // With no cacheHome the child gets the environment as main set it.
    for (char **v = environ; *v; ++v) {
        if (cacheHome.isEmpty() || qstrncmp(*v, "XDG_CACHE_HOME=", 15) != 0)
            variables.emplace_back(*v);
    }
    if (!cacheHome.isEmpty())
        variables.push_back("XDG_CACHE_HOME=" + cacheHome);
    std::vector<char *> envp;
    for (QByteArray &variable : variables)
        envp.push_back(variable.data());
    envp.push_back(nullptr);
    pid_t pid = 0;
    // Stays -1 if the program cannot be started. Otherwise waitpid fills it with its encoded
    // status, which is 0 for a normal exit with code 0.
    int status = -1;
    // The p variant looks the program up in PATH, which is how a bare "sh" is found.
    if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), envp.data()) == 0)
        waitpid(pid, &status, 0);
    posix_spawn_file_actions_destroy(&actions);
    return status;
}

// Adds up file lengths, hidden files and subfolders included, not the disk blocks they take. A
// folder that does not exist counts as 0.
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

// Generates a wiki once and reuses it in later runs. The stamp is created last, so a generation
// that was interrupted leaves none and the next run starts over.
bool ensureWiki(const QString &dir, int pages, int pageBytes)
{
    // The stamp lies beside the folder, not in it, so it is neither counted as a page nor added to
    // the size of the wiki.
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
    // Opening for writing is enough to create the empty stamp; if that fails, the caller hears
    // that the wiki is not ready.
    return QFile(stamp).open(QIODevice::WriteOnly);
}

// The index folder of a wiki under another cache folder than the benchmark's.
QString indexFolderIn(const QString &cacheHome, const QString &wiki)
{
    // The variable belongs to the whole process, so it is changed just around folderFor and then
    // put back. main has set it by then, so there is a value to restore.
    const QByteArray saved = qgetenv("XDG_CACHE_HOME");
    qputenv("XDG_CACHE_HOME", QFile::encodeName(cacheHome));
    const QString folder = SearchIndex::folderFor(wiki);
    qputenv("XDG_CACHE_HOME", saved);
    return folder;
}

// First index of a wiki by two pluvo-search programs, alternating, each with its own cache.
void compareFirstIndex(const QString &oldTool, const QString &newTool, const QString &wiki,
                       const QString &base, int pairs)
{
    const int pageCount = QDir(wiki).entryList(QDir::Files).size();
    const QString oldCache = base + QStringLiteral("/against-old");
    const QString newCache = base + QStringLiteral("/against-new");
    std::printf("\nfirst index of %d pages by pluvo-search, old and new builds alternating (%d "
                "pairs)\n",
                pageCount, pairs);
    std::printf("%10s %10s %7s   %12s %12s %9s\n", "old ms", "new ms", "speedup", "old CPU ms",
                "new CPU ms", "CPU ratio");
    std::vector<double> speedups;
    std::vector<double> cpuRatios;
    std::vector<double> olds;
    std::vector<double> news;
    // One timed first index. The cache folder is deleted before the clock starts, so the tool has
    // to build its index before it can answer the query; the time therefore also includes process
    // start and one small search.
    auto firstIndex = [&](const QString &tool, const QString &cache, double *cpu) {
        QDir(cache).removeRecursively();
        const double before = cpuMs(RUSAGE_CHILDREN);
        const double ms = timeMs([&] {
            runChild({tool, QStringLiteral("--limit"), QStringLiteral("1"), wiki,
                      QStringLiteral("jardin")},
                     QFile::encodeName(cache));
        });
        *cpu = cpuMs(RUSAGE_CHILDREN) - before;
        return ms;
    };
    // Old and new take turns, so a slow drift of the machine touches both sides of a pair about
    // equally.
    for (int i = 0; i < pairs; ++i) {
        double oldCpu = 0;
        double newCpu = 0;
        const double oldMs = firstIndex(oldTool, oldCache, &oldCpu);
        const double newMs = firstIndex(newTool, newCache, &newCpu);
        olds.push_back(oldMs);
        news.push_back(newMs);
        // The two ratios run in opposite directions: speedup is old over new, so above 1 is
        // better, while the CPU ratio is new over old, so below 1 is better. For 3000 ms and 1500
        // ms the speedup is 2.00.
        speedups.push_back(oldMs / newMs);
        cpuRatios.push_back(newCpu / oldCpu);
        std::printf("%10.0f %10.0f %7.2f   %12.0f %12.0f %9.2f\n", oldMs, newMs, oldMs / newMs,
                    oldCpu, newCpu, newCpu / oldCpu);
    }
    std::printf("first index of %d pages, old build:  %.0f ms (median)\n", pageCount, median(olds));
    std::printf("first index of %d pages, new build:  %.0f ms (median)\n", pageCount, median(news));
    std::printf("median speedup (old / new, pairs): %.2f in wall time (goal: at least 1.7 on 2 "
                "cores), new / old CPU time %.2f\n",
                median(speedups), median(cpuRatios));
    // Measures the indexes left by the last pair, so it has to come before the two caches are
    // removed.
    std::printf("index size on disk: old %.1f MB, new %.1f MB (%.1f MB of pages)\n",
                diskSize(indexFolderIn(oldCache, wiki)) / 1e6,
                diskSize(indexFolderIn(newCache, wiki)) / 1e6, diskSize(wiki) / 1e6);
    QDir(oldCache).removeRecursively();
    QDir(newCache).removeRecursively();
}

// Words drawn at random from a vocabulary of a million made-up words of 3 to 12 letters, some
// with accents: nearly every word of a page is new to the index, the worst case for its size.
bool writeVariedWiki(const QString &dir, int pages, int pageBytes)
{
    const QString stamp = dir + QStringLiteral(".done");
    if (QFile::exists(stamp))
        return true;
    QDir(dir).removeRecursively();
    QDir().mkpath(dir);
    const QString letters = QStringLiteral("abcdefghijklmnopqrstuvwxyzéèàçô");
    // The fixed seed makes the same pages each time. This generator picks word numbers and
    // sentence ends; a second one, seeded with the word number, spells the word.
    QRandomGenerator rng(4242);
    for (int p = 0; p < pages; ++p) {
        QString text;
        // Counts characters, not bytes, so a file comes out somewhat larger than pageBytes because
        // of its accents.
        while (text.size() < pageBytes) {
            // The word numbered n is always spelled the same way.
            QRandomGenerator word(rng.bounded(1000000u));
            const int length = 3 + int(word.bounded(10));
            // Accented letters can appear only at every third place (i = 2, 5, 8, 11), where all
            // 31 letters are drawn from; elsewhere the draw stops at the first 26.
            for (int i = 0; i < length; ++i)
                text += letters.at(int(word.bounded(i % 3 == 2 ? letters.size() : 26)));
            text += rng.bounded(12) == 0 ? QStringLiteral(".\n") : QStringLiteral(" ");
        }
        QFile file(dir + QStringLiteral("/Page %1").arg(p));
        // A failed write returns before the stamp is made, so the next run clears the folder and
        // begins again.
        if (!file.open(QIODevice::WriteOnly) || file.write(text.toUtf8()) < 0)
            return false;
    }
    return QFile(stamp).open(QIODevice::WriteOnly);
}

// Many pages of a few words: what the index holds for each page besides its words.
bool writeTinyWiki(const QString &dir, int pages)
{
    const QString stamp = dir + QStringLiteral(".done");
    if (QFile::exists(stamp))
        return true;
    QDir(dir).removeRecursively();
    QDir().mkpath(dir);
    // Page 7 reads "Note 7 du jardin.", 18 bytes with its newline. With so little text, the bytes
    // per page in the index come mostly from what it stores for the page itself.
    for (int p = 0; p < pages; ++p) {
        QFile file(dir + QStringLiteral("/Note %1").arg(p));
        if (!file.open(QIODevice::WriteOnly) ||
            file.write(QStringLiteral("Note %1 du jardin.\n").arg(p).toUtf8()) < 0)
            return false;
    }
    return QFile(stamp).open(QIODevice::WriteOnly);
}

// The index of a wiki before its compaction (at its last batch) and after, per byte of text.
void measureSpace(const QString &name, const QString &wiki)
{
    // Any earlier index is removed first, so that the update has to index every page and reaches
    // its last batch with a full index.
    QDir(SearchIndex::folderFor(wiki)).removeRecursively();
    SearchIndex index(wiki);
    index.openForWriting();
    qint64 before = 0;
    // The size before compaction can only be taken from inside the update. When done reaches
    // total, the commit puts the last batch on disk so that diskSize can see it; the size after is
    // read once update has returned.
    index.update([&](int done, int total) {
        if (done == total) {
            index.commit();
            before = diskSize(index.folder());
        }
        return true;
    });
    const qint64 after = diskSize(index.folder());
    const qint64 text = diskSize(wiki);
    const int pages = QDir(wiki).entryList(QDir::Files).size();
    // The first ratio and B/page describe the index before compaction, the last ratio the index
    // after it. For 10 MB of text, an index of 12 MB that shrinks to 8 MB gives 1.20 and 0.80.
    std::printf("%-34s %7d %9.1f %10.1f %6.2f %6.0f %10.1f %6.2f\n", qPrintable(name), pages,
                text / 1e6, before / 1e6, double(before) / double(text), double(before) / pages,
                after / 1e6, double(after) / double(text));
    // The index is closed before its folder is deleted. Nothing is left behind, so a later section
    // has to build the index again.
    index.close();
    QDir(SearchIndex::folderFor(wiki)).removeRecursively();
}

void firstIndexing(const QString &wiki, int pairs)
{
    // --- First indexing against cat -----------------------------------------------------------
    const int pageCount = QDir(wiki).entryList(QDir::Files).size();
    // The star stands outside the quotes so that the shell expands it to the pages, while the
    // quotes keep a path with spaces in one piece.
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
        // Deleting the index before each pair makes every run a first indexing; the deletion
        // itself is not timed.
        QDir(SearchIndex::folderFor(wiki)).removeRecursively();
        // Indexing runs in this process and cat in a child, hence RUSAGE_SELF here and
        // RUSAGE_CHILDREN below. The CPU time of cat includes the shell that starts it.
        const double cpuBefore = cpuMs(RUSAGE_SELF);
        // The index object lives inside the timed block, so opening it and destroying it count as
        // part of the indexing.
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
        // Each index time is divided by the cat run that follows it, and the median is taken over
        // these ratios: 1200 ms against 100 ms gives 12.0, within the goal of 15.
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
}

void largeWiki(const QString &large, const QString &wiki, int largePages, const QString &searchTool)
{
    // --- The large wiki ----------------------------------------------------------------------
    {
        // Must come first, since the measurements below assume a complete index. That index is
        // kept between runs, so this time is a full indexing on the first run and can be little
        // more than a check later. The braces close the writer before the next one opens.
        SearchIndex index(large);
        index.openForWriting();
        const double ms = timeMs([&] { index.update(); });
        std::printf("\n%d pages: bringing the index up to date took %.0f ms\n", largePages, ms);
    }
    std::printf("index size on disk: %.1f MB for %d pages\n",
                diskSize(SearchIndex::folderFor(large)) / 1e6, largePages);

    std::vector<double> fresh;
    // Each round uses a new object, so that opening is part of the time. The pages are the same as
    // in the block above, so update finds nothing to index.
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
    // One query for each form of the syntax: a word, two words, a quoted phrase, a star ending,
    // the OU operator and a leading minus.
    const QStringList queries = {
        QStringLiteral("jardin"),           QStringLiteral("tomates arrosage"),
        QStringLiteral("\"le jardin\""),    QStringLiteral("pot*"),
        QStringLiteral("courgette OU ete"), QStringLiteral("jardin -soleil")};
    std::printf("queries in process on %d pages (median of 20, 20 results):\n", largePages);
    for (const QString &query : queries) {
        std::vector<double> plain;
        std::vector<double> withSnippets;
        int found = 0;
        // Both variants are timed in turn within one loop, so they meet the same state of the
        // caches. The count found is capped at the limit of 20.
        for (int i = 0; i < 20; ++i) {
            plain.push_back(timeMs([&] { found = reader.search(query, 20, false).size(); }));
            withSnippets.push_back(timeMs([&] { reader.search(query, 20, true); }));
        }
        std::printf("  %-22s %6.2f ms, with snippets %6.2f ms (%d results) (goal: under 20)\n",
                    qPrintable(query), median(plain), median(withSnippets), found);
    }
    // Two titles, the first and one from the middle of the wiki, so that the link lookup is not
    // judged on a single page.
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
        // The floor of a search by the command line: the stat of every page.
        for (const QString &wikiDir : {wiki, large}) {
            const QString find = QStringLiteral("find \"%1\" -printf '%T@ %s\\n' > /dev/null")
                                     .arg(QString(wikiDir).replace('"', "\\\""));
            std::vector<double> tool;
            std::vector<double> floor;
            std::vector<double> excess;
            // The tool runs without a cache folder of its own, so it inherits the one set in main
            // and finds the large index prepared above.
            for (int i = 0; i < 7; ++i) {
                tool.push_back(timeMs([&] {
                    runChild({searchTool, QStringLiteral("--limit"), QStringLiteral("20"), wikiDir,
                              QStringLiteral("jardin")});
                }));
                floor.push_back(timeMs([&] {
                    runChild({QStringLiteral("sh"), QStringLiteral("-c"), find});
                }));
                // The goal is about the extra time over find, so the difference is taken pair by
                // pair and then its median: 140 ms and 100 ms count as 40. This need not equal the
                // difference of the two medians.
                excess.push_back(tool.back() - floor.back());
            }
            const int count = QDir(wikiDir).entryList(QDir::Files).size();
            std::printf("pluvo-search process on %d pages, median of 7:  %.0f ms\n", count,
                        median(tool));
            std::printf("find -printf of the %d pages, median of 7:  %.0f ms\n", count,
                        median(floor));
            std::printf("pluvo-search minus find, median of the 7 pairs: %.0f ms (goal: at most "
                        "50)\n",
                        median(excess));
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
        // Kept in memory to restore the page at the end, because the wiki is reused by later runs.
        const QByteArray original = file.readAll();
        file.close();
        std::vector<double> times;
        // Every round appends a different ending ("mot0", "mot1" and so on) to the original text,
        // so the page has really changed each time without growing from round to round.
        for (int i = 0; i < 20; ++i) {
            QFile out(path);
            out.open(QIODevice::WriteOnly | QIODevice::Truncate);
            out.write(original + "\nmot" + QByteArray::number(i));
            // Closing flushes the text to the file before indexPage is called. Only the indexing
            // is timed, not the save.
            out.close();
            times.push_back(timeMs([&] { index.indexPage(title); }));
        }
        QFile out(path);
        out.open(QIODevice::WriteOnly | QIODevice::Truncate);
        out.write(original);
        out.close();
        // Brings the index back in line with the restored page, so the next run again finds
        // nothing to update there.
        index.indexPage(title);
        std::printf("re-indexing one saved page on %d pages (median of 20): %.2f ms (goal: "
                    "under 10)\n",
                    largePages, median(times));
    }
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    // Line buffering lets each result appear as soon as it is ready, even when the output goes to
    // a pipe or a file.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    int pages = 10000;
    int largePages = 100000;
    int pageBytes = 3000;
    int pairs = 5;
    int largePairs = 1;
    bool space = false;
    QString spaceWiki;
    QString against;
    QString only;
    QString base = QDir::tempPath() + QStringLiteral("/pluvo-bench");
    const QStringList args = app.arguments();
    for (int i = 1; i < args.size(); ++i) {
        const QString &arg = args[i];
        if (arg == QLatin1String("--space")) {
            space = true;
            continue;
        }
        // Apart from --space, an option takes the argument after it as its value. A last option
        // with no value ends the parsing, and an unknown one is skipped together with its value.
        if (i + 1 >= args.size())
            break;
        const QString &value = args[++i];
        // --pairs is raised to at least 1, so the medians have a value to work on. --large-pairs
        // may be 0, which leaves the large wiki out of the comparison.
        if (arg == QLatin1String("--pages"))
            pages = value.toInt();
        else if (arg == QLatin1String("--large-pages"))
            largePages = value.toInt();
        else if (arg == QLatin1String("--page-bytes"))
            pageBytes = value.toInt();
        else if (arg == QLatin1String("--pairs"))
            pairs = std::max(1, value.toInt());
        else if (arg == QLatin1String("--large-pairs"))
            largePairs = std::max(0, value.toInt());
        else if (arg == QLatin1String("--dir"))
            base = value;
        else if (arg == QLatin1String("--against"))
            against = value;
        else if (arg == QLatin1String("--space-wiki"))
            spaceWiki = value;
        else if (arg == QLatin1String("--only"))
            only = value;
    }
    // Without --only every section may run. The space section also needs --space, and the
    // comparison needs the program given with --against.
    auto section = [&](const char *name) { return only.isEmpty() || only == QLatin1String(name); };
    // The format of the index is in the name, so that builds of another format keep theirs.
    const QString cache = base + QStringLiteral("/search-cache-2");
    // Has to be set before the first SearchIndex is used. Children inherit it too, so pluvo-search
    // works on the same indexes as this process.
    qputenv("XDG_CACHE_HOME", QFile::encodeName(cache));
    const QString searchTool = QStringLiteral(PLUVO_SEARCH_BIN);

    // The page count and page size are part of the folder name, so other settings get a wiki of
    // their own instead of reusing one that does not match.
    const QString wiki = base + QStringLiteral("/search-wiki-%1-%2").arg(pages).arg(pageBytes);
    const QString large =
        base + QStringLiteral("/search-wiki-%1-%2").arg(largePages).arg(pageBytes);
    // Both wikis are prepared whatever --only says, which makes the first run long even for a
    // single section.
    if (!ensureWiki(wiki, pages, pageBytes) || !ensureWiki(large, largePages, pageBytes)) {
        std::fprintf(stderr, "cannot write the wikis into %s\n", qPrintable(base));
        return 1;
    }

    if (space && section("space")) {
        // A tenth of the pages at four times the length: with the defaults, 1,000 pages of about
        // 12,000 characters.
        const QString varied = base + QStringLiteral("/search-varied-%1").arg(pages / 10);
        if (!writeVariedWiki(varied, pages / 10, pageBytes * 4)) {
            std::fprintf(stderr, "cannot write the wiki into %s\n", qPrintable(varied));
            return 1;
        }
        const QString tiny = base + QStringLiteral("/search-tiny-20000");
        if (!writeTinyWiki(tiny, 20000)) {
            std::fprintf(stderr, "cannot write the wiki into %s\n", qPrintable(tiny));
            return 1;
        }
        std::printf("index size per byte of text (and per page), before and after compaction\n"
                    "%-34s %7s %9s %10s %6s %6s %10s %6s\n",
                    "text", "pages", "text MB", "index MB", "ratio", "B/page", "compact MB",
                    "ratio");
        measureSpace(QStringLiteral("generated notes"), wiki);
        measureSpace(QStringLiteral("words at random, large vocabulary"), varied);
        measureSpace(QStringLiteral("pages of four words"), tiny);
        if (!spaceWiki.isEmpty())
            measureSpace(QFileInfo(spaceWiki).fileName(), spaceWiki);
    }
    if (!against.isEmpty() && section("against")) {
        compareFirstIndex(against, searchTool, wiki, base, pairs);
        if (largePairs > 0)
            compareFirstIndex(against, searchTool, large, base, largePairs);
    }
    // Leaves the index of this wiki in the cache, where the pluvo-search runs of largeWiki find
    // it. With --only large this step does not run, so the first of those runs may have to index
    // the wiki itself.
    if (section("first"))
        firstIndexing(wiki, pairs);
    if (section("large"))
        largeWiki(large, wiki, largePages, searchTool);
    return 0;
}
