// Builds the model of a large generated wiki, fills the page tree and refreshes after saves,
// and compares with the file-system floor (listing the folder, reading the category pages).
//
//   bench_model [--pages N] [--categories N] [--dir DIR]
#include "wiki/links.h"
#include "wiki/pagetree.h"
#include "wiki/wikimodel.h"
#include "wikigen.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTreeWidget>

#include <algorithm>
#include <cstdio>
#include <functional>

static double bestOf(int runs, const std::function<void()> &work)
{
    double best = 1e300;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer timer;
        timer.start();
        work();
        best = std::min(best, timer.nsecsElapsed() / 1e6);
    }
    return best;
}

int main(int argc, char *argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    WikiGenOptions options;
    options.pages = 100000;
    options.categories = 2000;
    options.linksPerCategory = 50;
    options.pageBytes = 400;
    QString dir;
    const QStringList args = app.arguments();
    for (int i = 1; i + 1 < args.size(); i += 2) {
        if (args[i] == QLatin1String("--pages"))
            options.pages = args[i + 1].toInt();
        else if (args[i] == QLatin1String("--categories"))
            options.categories = args[i + 1].toInt();
        else if (args[i] == QLatin1String("--dir"))
            dir = args[i + 1];
    }
    if (dir.isEmpty())
        dir = QDir::tempPath() +
              QStringLiteral("/pluvo-bench/wiki-%1-%2").arg(options.pages).arg(options.categories);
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

    const QString floorCommand =
        QStringLiteral("ls -f '%1' >/dev/null; cat '%1'/category_* >/dev/null").arg(dir);
    const double floorMs = bestOf(3, [&] {
        QProcess::execute(QStringLiteral("sh"), {QStringLiteral("-c"), floorCommand});
    });

    WikiModel model;
    const double loadMs = bestOf(3, [&] { model = loadWikiModel(dir); });
    std::printf("wiki: %d files, %d categories, %d uncategorized\n", model.pageFiles.size(),
                model.categories.size(), model.uncategorizedPages.size());
    std::printf("model build: %.1f ms (floor ls+cat: %.1f ms, ratio %.2f)\n", loadMs, floorMs,
                loadMs / floorMs);

    QTreeWidget tree;
    const double treeMs =
        bestOf(3, [&] { fillPageTree(&tree, model.categories, model.uncategorizedPages); });
    std::printf("dispTree: %.1f ms (%d top-level items)\n", treeMs, tree.topLevelItemCount());

    const QString ordinary = generatedTitle(options.pages / 2);
    const QString category = categoryFileName(QStringLiteral("Thème 7"));
    QElapsedTimer timer;
    timer.start();
    refreshAfterSave(model, dir, ordinary);
    std::printf("pageSaved, first save (creates the empty entries): %.2f ms\n",
                timer.nsecsElapsed() / 1e6);
    const double ordinaryMs = bestOf(5, [&] { refreshAfterSave(model, dir, ordinary); });
    const double categoryMs = bestOf(5, [&] { refreshAfterSave(model, dir, category); });
    const double newPageMs = bestOf(
        1, [&] { refreshAfterSave(model, dir, QStringLiteral("Nouvelle page du banc d'essai")); });
    std::printf("pageSaved model update: ordinary page %.2f ms, category page of %d links %.2f ms, "
                "new page %.2f ms\n",
                ordinaryMs, options.linksPerCategory, categoryMs, newPageMs);
    const double treeAfterMs =
        bestOf(3, [&] { fillPageTree(&tree, model.categories, model.uncategorizedPages); });
    std::printf("pageSaved tree rebuild: %.1f ms\n", treeAfterMs);
    return 0;
}
