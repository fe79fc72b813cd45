// Opens a large generated wiki (model, then model and page tree) against the file-system floor
// (listing the folder, reading the category pages), refreshes after each kind of save, generates
// the index text and reports the peak memory of an opening.
//
//   bench_model [--pages N] [--categories N] [--dir DIR] [--rounds N]
//   bench_model --peak-open DIR   (internal: opens DIR once and prints the peak resident size)
#include "app/pagetree.h"
#include "core/pagestore.h"
#include "core/titles.h"
#include "core/wikimodel.h"
#include "export/indexpage.h"
#include "wikigen.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QScrollBar>
#include <QTreeWidget>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <random>
#include <vector>

// Wall-clock time, so waits for the disk and for child processes count. Each call has its own
// timer, which lets measures nest: the opening's measure below contains the layout's.
static double elapsedMs(const std::function<void()> &work)
{
    QElapsedTimer timer;
    timer.start();
    work();
    return timer.nsecsElapsed() / 1e6;
}

// Takes its samples by value, so the sort leaves the caller's vector in the order of the rounds.
// An even count averages the two middle values: 4, 1, 3, 2 gives (2 + 3) / 2 = 2.5.
static double median(std::vector<double> values)
{
    // Without this, n / 2 - 1 would wrap around for an empty vector and index far outside it.
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// The high-water mark of the resident memory of this process (not inherited over fork and exec
// as getrusage's maximum is).
static long peakKiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    // The label is six characters long, hence mid(6): a line holding "VmHWM:", a tab and "174080
    // kB" is trimmed to "174080 kB", whose first word gives 174080. A missing line gives 0, as
    // does a file that can't be opened.
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    }
    return 0;
}

static bool writeUtf8(const QString &path, const QString &text)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    return file.write(text.toUtf8()) >= 0;
}

// An unreadable file and an empty one both give an empty array.
static QByteArray readBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Set by each pageSaved and overwritten by the next, so a caller that wants it copies it right
// after the call. A time measured around pageSaved already includes it.
static double lastLayoutMs = 0;

// What the main window does after an editor saved a page: the model follows, then the tree.

static void pageSaved(WikiModel &model, QTreeWidget *tree, const QString &dir, const QString &title)
{
    // The refresh gets the folder and the title, not the text: a caller that changes the page must
    // have its file written and closed before this. The tree comes second because it is updated
    // from the refreshed model and the change returned here.
    const WikiChange change = refreshAfterSave(model, PageStore(dir), title);
    updatePageTree(tree, model.categories, model.uncategorizedPages, change);
    // The view lays out again before the next frame.
    lastLayoutMs = elapsedMs([] { QCoreApplication::processEvents(); });
}

// The opening as the main window does it: the model, then the tree.
static void openInto(WikiModel &model, QTreeWidget *tree, const QString &dir)
{
    model = loadWikiModel(PageStore(dir));
    fillPageTree(tree, model.categories, model.uncategorizedPages);
}

// Runs in a child process started at the end of main, which reads the two numbers printed here in
// this order: the peak before the opening, then after it. The tree isn't shown, so no layout is
// part of this peak.
static int peakOpen(const QString &dir)
{
    // Built before the first reading, so that the cost of an empty widget counts as memory used
    // before the opening.
    QTreeWidget tree;
    const long before = peakKiB();
    WikiModel model;
    openInto(model, &tree, dir);
    std::printf("%ld %ld\n", before, peakKiB());
    return 0;
}

int main(int argc, char *argv[])
{
    // Must precede the QApplication, which picks its platform plugin when constructed. The
    // benchmark then needs no display, and neither does its child process, which passes here too.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    WikiGenOptions options;
    options.pages = 100000;
    options.categories = 2000;
    options.linksPerCategory = 50;
    options.pageBytes = 400;
    int rounds = 7;
    QString dir;
    const QStringList args = app.arguments();
    // Options go by name and value: a last name without a value is ignored, and an unknown name is
    // skipped with its value. --peak-open returns from inside the loop, before anything is
    // generated or measured.
    for (int i = 1; i + 1 < args.size(); i += 2) {
        if (args[i] == QLatin1String("--pages"))
            options.pages = args[i + 1].toInt();
        else if (args[i] == QLatin1String("--categories"))
            options.categories = args[i + 1].toInt();
        else if (args[i] == QLatin1String("--dir"))
            dir = args[i + 1];
        else if (args[i] == QLatin1String("--rounds"))
            rounds = std::max(1, args[i + 1].toInt());
        else if (args[i] == QLatin1String("--peak-open"))
            return peakOpen(args[i + 1]);
    }
    if (dir.isEmpty())
        dir = QDir::tempPath() +
              QStringLiteral("/pluvo-bench/wiki-%1-%2").arg(options.pages).arg(options.categories);
    // The stamp lies beside the folder, not in it, where it would be listed among the pages. It is
    // created after a successful generation, so an interrupted one starts again at the next run. A
    // folder given by --dir without its stamp gets generated pages written into it.
    const QString stamp = dir + QStringLiteral(".done");
    if (!QFile::exists(stamp)) {
        std::printf("generating %d pages and %d category pages in %s...\n", options.pages,
                    options.categories, qPrintable(dir));
        std::fflush(stdout);
        if (!generateWiki(dir, options)) {
            std::fprintf(stderr, "cannot write the wiki into %s\n", qPrintable(dir));
            return 1;
        }
        QFile(stamp).open(QIODevice::WriteOnly);
    }

    // Opening: alternating pairs (ours, floor, ours, floor...) in one run.
    const QString floorCommand =
        QStringLiteral("ls -f '%1' >/dev/null; cat '%1'/category_* >/dev/null").arg(dir);
    // The time includes starting the shell and its two commands.
    auto runFloor = [&] {
        return elapsedMs([&] {
            QProcess::execute(QStringLiteral("sh"), {QStringLiteral("-c"), floorCommand});
        });
    };
    WikiModel model;
    {
        // Warms the page cache and the code.
        runFloor();
        model = loadWikiModel(PageStore(dir));
    }
    std::vector<double> modelMs, modelFloorMs, treeMs, treeFloorMs, modelRatios, treeRatios,
        layoutMs;
    for (int r = 0; r < rounds; ++r) {
        // Frees the previous round's model outside the timer; otherwise the assignment below would
        // also be charged for destroying it.
        model = WikiModel();
        modelMs.push_back(elapsedMs([&] { model = loadWikiModel(PageStore(dir)); }));
        modelFloorMs.push_back(runFloor());
        // Each round is compared with the floor run next to it, so a slow spell of the machine
        // weighs on both. With 200, 400, 300 ms against 100, 200, 100 ms, the pair ratios are 2,
        // 2, 3 and their median 2, while the ratio of the medians is 300 / 100 = 3.
        modelRatios.push_back(modelMs.back() / modelFloorMs.back());

        // A new tree for each round, shown and its events handled before the timer starts, so that
        // creating the window isn't counted as opening the wiki.
        auto tree = std::make_unique<QTreeWidget>();
        tree->resize(300, 800);
        tree->show();
        QCoreApplication::processEvents();
        model = WikiModel();
        treeMs.push_back(elapsedMs([&] {
            openInto(model, tree.get(), dir);
            // The view lays the items out before the first frame.
            layoutMs.push_back(elapsedMs([&] { QCoreApplication::processEvents(); }));
        }));
        // Destroyed here so that its cost falls in neither the opening nor the floor.
        tree.reset();
        treeFloorMs.push_back(runFloor());
        treeRatios.push_back(treeMs.back() / treeFloorMs.back());
    }
    std::printf("wiki: %d files, %d categories, %d uncategorized\n", model.pageFiles.size(),
                model.categories.size(), model.uncategorizedPages.size());
    std::printf("open, medians of %d alternating pairs (ours | floor ls -f + cat category_*):\n",
                rounds);
    std::printf("  model         %8.1f ms | %8.1f ms   ratio %.2f (median of pair ratios %.2f)\n",
                median(modelMs), median(modelFloorMs), median(modelMs) / median(modelFloorMs),
                median(modelRatios));
    std::printf("  model + tree  %8.1f ms | %8.1f ms   ratio %.2f (median of pair ratios %.2f)\n",
                median(treeMs), median(treeFloorMs), median(treeMs) / median(treeFloorMs),
                median(treeRatios));
    std::printf("  of which the first layout of the shown tree %.1f ms\n", median(layoutMs));
    {
        QStringList shuffled = model.pageFiles;
        // A fixed seed, so runs on the same titles sort the same sequence of shuffles. Each round
        // shuffles again because the previous one left the list sorted.
        std::mt19937 rng(5);
        std::vector<double> sortMs;
        for (int r = 0; r < rounds; ++r) {
            std::shuffle(shuffled.begin(), shuffled.end(), rng);
            sortMs.push_back(elapsedMs([&] { sortTitles(shuffled); }));
        }
        std::printf("  sorting the %d titles ignoring case: %.1f ms\n", shuffled.size(),
                    median(sortMs));
    }

    // Saves, each followed by the tree's update, in a shown tree with an unfolded category.
    QTreeWidget tree;
    tree.resize(300, 800);
    tree.show();
    // Gives the tree an unfolded category, a current item and a scroll position, a state the
    // updates then work on. The pending layout is done before returning, so the first timed save
    // doesn't pay for it.
    auto reopen = [&] {
        openInto(model, &tree, dir);
        if (tree.topLevelItemCount() > 10) {
            tree.topLevelItem(3)->setExpanded(true);
            tree.setCurrentItem(tree.topLevelItem(3)->child(1));
        }
        tree.verticalScrollBar()->setValue(2);
        QCoreApplication::processEvents();
    };

    std::vector<double> firstMs;
    // Each sample needs an opening of its own, hence at most three. With 100,000 pages the titles
    // are numbers 20,000, 40,000 and 60,000.
    for (int r = 0; r < std::min(rounds, 3); ++r) {
        reopen();
        const QString title = generatedTitle((r + 1) * options.pages / 5);
        firstMs.push_back(elapsedMs([&] { pageSaved(model, &tree, dir, title); }));
    }

    reopen();
    // An untimed save, which keeps the cost of the first save after an opening out of the ordinary
    // ones.
    pageSaved(model, &tree, dir, generatedTitle(1));
    std::vector<double> ordinaryMs, newMs, categoryMs, newLayoutMs, categoryLayoutMs;
    for (int r = 0; r < rounds; ++r) {
        // The stride spreads the saves over the wiki and the modulo keeps them in range: with
        // 100,000 pages, round 13 takes 102,947 % 100,000 = 2,947. The page's file isn't
        // rewritten; it is refreshed as it stands.
        const QString title = generatedTitle((r * 7919) % options.pages);
        ordinaryMs.push_back(elapsedMs([&] { pageSaved(model, &tree, dir, title); }));
    }
    QStringList created;
    for (int r = 0; r < rounds; ++r) {
        const QString title = QStringLiteral("Nouvelle page du banc d'essai %1").arg(r);
        writeUtf8(dir + QLatin1Char('/') + title, QStringLiteral("texte"));
        created << title;
        newMs.push_back(elapsedMs([&] { pageSaved(model, &tree, dir, title); }));
        newLayoutMs.push_back(lastLayoutMs);
    }
    // Category pages alternately gaining and losing ten links to uncategorized pages.
    QList<QPair<QString, QByteArray>> originals;
    for (int r = 0; r < rounds; ++r) {
        const QString title =
            QStringLiteral("category_Thème %1").arg((r * 37) % options.categories);
        const QString path = dir + QLatin1Char('/') + title;
        // Kept as bytes, so that the page is put back exactly, without a passage through QString.
        const QByteArray original = readBytes(path);
        originals.append({path, original});
        QString text = QString::fromUtf8(original);
        // The model isn't refreshed inside this loop, so the list keeps its size while the links
        // are picked. The emptiness test also guards the modulo against zero.
        for (int l = 0; l < 10 && !model.uncategorizedPages.isEmpty(); ++l)
            text +=
                QStringLiteral("[[") +
                model.uncategorizedPages.at((r * 1000 + l * 97) % model.uncategorizedPages.size()) +
                QStringLiteral("]]\n");
        writeUtf8(path, text);
        const double gain = elapsedMs([&] { pageSaved(model, &tree, dir, title); });
        categoryLayoutMs.push_back(lastLayoutMs);
        QFile::remove(path);
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(original);
        // Flushes the buffered bytes, which the refresh timed next has to find in the file.
        file.close();
        const double lose = elapsedMs([&] { pageSaved(model, &tree, dir, title); });
        categoryLayoutMs.push_back(lastLayoutMs);
        // Gains and losses go into one series, two samples a round, so the printed median covers
        // both.
        categoryMs.push_back(gain);
        categoryMs.push_back(lose);
    }
    // Leaves the wiki as it was for the next run. No refresh follows, so the index text below is
    // still made from a model that followed these pages.
    for (const QString &title : qAsConst(created))
        QFile::remove(dir + QLatin1Char('/') + title);

    std::printf("saves, model refresh and tree update (medians):\n");
    std::printf("  first save after opening   %7.2f ms (%zu openings)\n", median(firstMs),
                firstMs.size());
    std::printf("  ordinary page              %7.2f ms (%d saves)\n", median(ordinaryMs), rounds);
    std::printf("  new page                   %7.2f ms (%d saves; the view's layout %.2f ms)\n",
                median(newMs), rounds, median(newLayoutMs));
    std::printf("  category gaining/losing 10 %7.2f ms (%zu saves; the view's layout %.2f ms)\n",
                median(categoryMs), categoryMs.size(), median(categoryLayoutMs));

    std::vector<double> indexMs;
    int indexSize = 0;
    for (int r = 0; r < rounds; ++r) {
        // Collecting the category names with keys() is part of the time.
        indexMs.push_back(elapsedMs([&] {
            indexSize =
                indexPageText(model.categories.keys(), model.uncategorizedPages, model.pageFiles)
                    .size();
        }));
    }
    std::printf("index page text: %.1f ms (median of %d, %d characters)\n", median(indexMs), rounds,
                indexSize);

    // The peak of this process can't serve: it never goes down, and already covers all the work
    // above.
    QProcess child;
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--peak-open"), dir});
    child.waitForFinished(-1);
    // For an output of "40960 174080", the line below prints 170.0 MiB, and 40.0 MiB before
    // opening. A child that printed nothing gives a single empty field, and the line is left out.
    const QList<QByteArray> peak = child.readAllStandardOutput().simplified().split(' ');
    if (peak.size() == 2)
        std::printf("peak resident memory of an opening (model + tree, own process): %.1f MiB "
                    "(%.1f MiB before opening)\n",
                    peak[1].toDouble() / 1024, peak[0].toDouble() / 1024);
    return 0;
}
