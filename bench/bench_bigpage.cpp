// Opening large and hostile pages in the page editor: pages of 1, 10, 50 and 200 MB, the index
// of a wiki of 100,000 pages, 10,000 links on one line and a sparse file of 200 MB. Each case
// runs in a child process of its own (this program started again with --child), so that its
// peak memory (VmHWM) is its own. Figures per case:
//   view     time from the start of the opening to the first painted view
//   blocked  longest time the event loop did not run, measured by a timer ticking every 5 ms,
//            over the opening and the two seconds after it (the view lays out in steps)
//   edit     time to switch to edit mode and paint it ("-" for a page opened read-only)
//   peak     peak resident memory of the child process
// Then pages rendered in view mode (--view-child): the index of a wiki of 10,000 pages and
// a page of 0.5 MB, rendered away from the window's thread. Figures:
//   view     time from the start of the opening to the rendered page painted ("-" when the
//            page is shown as plain text)
//   blocked  longest time the event loop did not run, over the opening, the rendering and the
//            two seconds after the page stopped growing (the view lays the rendering out in
//            steps)
// With --view alone, the same for the index and for pages of 0.5, 1, 2 and 4 MB without and
// with a side box, each opened in three alternating pairs by another build of this benchmark
// (--peer PROGRAM, the "before" columns) and by this one; medians, and also
//   full     time from the start of the opening to the whole page laid out ("text" when the
//            page is shown as plain text)
// Then typing in the search panel (--search-child): a wiki of 40 pages of 1 MB that all hold
// the words typed, with its index built, or while its first index is built. A key every
// 250 ms, so that the results follow every key (after 200 ms without typing). Figures:
//   view     longest time from the titles of the results shown to all their excerpts shown
//   blocked  longest time the event loop did not run, from the first key to 2.5 s after the
//            last
// The same with five pages of 10, 20, 50, 100 and 200 MB that hold the words.
// Then the window (--window-child): opening a wiki whose category page is 10, 50 or 200 MB of
// links, and activating the window twenty times while a page of 200 MB is its current tab.
// Figures:
//   view     time from the start of the opening to the window painted (for the activations,
//            the longest activation)
//   blocked  longest time the event loop did not run, over the opening or the activations and
//            the two seconds after them
// Then typing in a page of 1 MB in edit mode (--typing-child), without the colouring of the
// markup (its floor), with it, and with the spelling check too, in alternating runs (three of
// each; the medians). Figures:
//   edit     longest time the event loop did not run from the switch to edit mode to 1.5 s
//            after it (the first colouring of the whole page)
//   typing   longest time the event loop did not run while 40 characters are typed, one every
//            30 ms, in the middle of the page
// and the time the French dictionary takes to load, once per run, before that.
// Sizes are in MB = 10^6 bytes.
//
//   bench_bigpage [--search | --window | --view [--peer PROGRAM] | --typing]
//                 (only the search panel's, the window's, the rendered pages' or the typing
//                 cases)

#include "app/editwindow.h"
#include "editor/editoroptions.h"
#include "editor/markuphighlighter.h"
#include "editor/pageview.h"
#include "editor/spelling.h"
#include "editor/wtextzone.h"
#include "export/indexpage.h"
#include "search/searchindex.h"
#include "search/searchpanel.h"
#include "wikigen.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QMainWindow>
#include <QMenu>
#include <QPlainTextEdit>
#include <QProcess>
#include <QSettings>
#include <QStatusBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTextDocument>
#include <QTimer>
#include <QToolButton>

#include <cstdio>

namespace {

long peakMemoryMB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toLong() / 1024;
    }
    return -1;
}

int child(const QString &dir, const QString &title)
{
    WTextZone zone;
    zone.resize(900, 700);
    zone.show();
    QCoreApplication::processEvents();

    QElapsedTimer clock;
    clock.start();
    qint64 lastTick = 0;
    qint64 blocked = 0;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        const qint64 now = clock.elapsed();
        blocked = std::max(blocked, now - lastTick);
        lastTick = now;
    });
    ticker.start(5);

    qint64 view = -1;
    qint64 edit = -1;
    QTimer::singleShot(20, [&] {
        const qint64 start = clock.elapsed();
        zone.setDir(dir);
        zone.setTitle(title);
        zone.grab();
        view = clock.elapsed() - start;
    });
    QTimer::singleShot(2500, [&] {
        if (!zone.findChild<QToolButton *>(QStringLiteral("editButton"))->isEnabled())
            return;
        const qint64 start = clock.elapsed();
        zone.editMode();
        zone.grab();
        edit = clock.elapsed() - start;
    });
    QTimer::singleShot(3500, [&] { QCoreApplication::quit(); });
    QCoreApplication::exec();
    std::printf("%lld %lld %lld %ld\n", view, blocked, edit, peakMemoryMB());
    return 0;
}

int viewChild(const QString &dir, const QString &title)
{
    WTextZone zone;
    zone.resize(900, 700);
    zone.show();
    QCoreApplication::processEvents();
    auto *pageView = zone.findChild<PageView *>(QStringLiteral("formatedDisplay"));

    QElapsedTimer clock;
    clock.start();
    qint64 lastTick = 0;
    qint64 blocked = 0;
    qint64 start = -1;
    qint64 view = -1;
    // The last time the laid-out height of the page grew: the whole page is laid out once it
    // has not grown for two seconds.
    qint64 grown = -1;
    qint64 shownAt = -1;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        const qint64 now = clock.elapsed();
        blocked = std::max(blocked, now - lastTick);
        lastTick = now;
        if (shownAt >= 0 && now - std::max(grown, shownAt) > 2000)
            QCoreApplication::quit();
        if (start < 0 || shownAt >= 0 || pageView->isRendering())
            return;
        zone.grab();
        shownAt = clock.elapsed();
        view = shownAt - start;
        if (pageView->toPlainText().startsWith(QStringLiteral("Cette page est trop grande")))
            view = -2;
        QObject::connect(pageView->document()->documentLayout(),
                         &QAbstractTextDocumentLayout::documentSizeChanged,
                         [&] { grown = clock.elapsed(); });
    });
    ticker.start(5);
    QTimer::singleShot(20, [&] {
        start = clock.elapsed();
        zone.setDir(dir);
        zone.setTitle(title);
        zone.grab();
    });
    QTimer::singleShot(60000, [] { QCoreApplication::quit(); });
    QCoreApplication::exec();
    const qint64 full = view < 0 ? view : std::max(view, grown - start);
    std::printf("%lld %lld %lld %ld\n", view, blocked, full, peakMemoryMB());
    return 0;
}

// The window on the wiki dir: opens it (and the page title, when given, then activates the
// window twenty times).
int windowChild(const QString &dir, const QString &title)
{
    EditWindow window;
    window.resize(1000, 700);
    window.show();
    QCoreApplication::processEvents();
    QElapsedTimer clock;
    clock.start();
    qint64 lastTick = 0;
    qint64 blocked = 0;
    bool measuring = false;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        const qint64 now = clock.elapsed();
        if (measuring)
            blocked = std::max(blocked, now - lastTick);
        lastTick = now;
    });
    ticker.start(5);
    qint64 view = -1;
    if (title.isEmpty()) {
        QTimer::singleShot(20, [&] {
            measuring = true;
            const qint64 start = clock.elapsed();
            window.openWiki(dir);
            window.grab();
            view = clock.elapsed() - start;
        });
    } else {
        QTimer::singleShot(20, [&] {
            window.openWiki(dir);
            window.openPage(title);
        });
        QTimer::singleShot(1500, [&] {
            measuring = true;
            lastTick = clock.elapsed();
            for (int i = 0; i < 20; ++i) {
                QTimer::singleShot(50 * i, [&] {
                    const qint64 start = clock.elapsed();
                    QEvent deactivate(QEvent::WindowDeactivate);
                    QEvent activate(QEvent::WindowActivate);
                    QApplication::sendEvent(&window, &deactivate);
                    QApplication::sendEvent(&window, &activate);
                    view = std::max(view, clock.elapsed() - start);
                });
            }
        });
    }
    QTimer::singleShot(title.isEmpty() ? 2500 : 4500, [&] { QCoreApplication::quit(); });
    QCoreApplication::exec();
    std::printf("%lld %lld - %ld\n", view, blocked, peakMemoryMB());
    return 0;
}

// Types in the page in edit mode: mode 0 without colouring, 1 with it, 2 with spelling too.
int typingChild(const QString &dir, const QString &title, int mode)
{
    EditorOptions::instance()->setSpellCheck(mode == 2);
    // The French dictionary is loaded once per run, on first use: timed on its own.
    QElapsedTimer loading;
    loading.start();
    if (mode == 2)
        Spelling::french()->isAvailable();
    const qint64 dictionary = mode == 2 ? loading.elapsed() : 0;
    WTextZone zone;
    zone.resize(900, 700);
    zone.show();
    zone.setDir(dir);
    zone.setTitle(title);
    while (!zone.findChild<QToolButton *>(QStringLiteral("editButton"))->isEnabled())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    QCoreApplication::processEvents();

    QElapsedTimer clock;
    clock.start();
    qint64 lastTick = 0;
    qint64 blocked = 0;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        const qint64 now = clock.elapsed();
        blocked = std::max(blocked, now - lastTick);
        lastTick = now;
    });
    ticker.start(5);
    auto *edit = zone.findChild<QPlainTextEdit *>(QStringLiteral("plainTextEdit"));
    qint64 editBlocked = -1;
    QTimer::singleShot(20, [&] {
        zone.editMode();
        if (mode == 0)
            zone.findChild<MarkupHighlighter *>()->attach(nullptr);
        QTextCursor middle(edit->document());
        middle.setPosition(edit->document()->characterCount() / 2);
        middle.movePosition(QTextCursor::EndOfBlock);
        edit->setTextCursor(middle);
    });
    QTimer::singleShot(1500, [&] {
        editBlocked = blocked;
        blocked = 0;
    });
    const QString typed = QStringLiteral("Les [[Tomates]] &eacute; mûres ");
    int count = 0;
    QTimer typing;
    QObject::connect(&typing, &QTimer::timeout, [&] {
        const QString key = typed.mid(count++ % typed.size(), 1);
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, key);
        QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, key);
        QCoreApplication::sendEvent(edit, &press);
        QCoreApplication::sendEvent(edit, &release);
        if (count < 40)
            return;
        typing.stop();
        QTimer::singleShot(300, [] { QCoreApplication::quit(); });
    });
    QTimer::singleShot(1600, [&] { typing.start(30); });
    QCoreApplication::exec();
    std::printf("%lld %lld %lld\n", editBlocked, blocked, dictionary);
    return 0;
}

const QString typedQuery = QStringLiteral("jardin pluie");
const int searchPages = 40;

int searchChild(const QString &dir, int waitMs)
{
    QMainWindow window;
    auto *tabs = new QTabWidget(&window);
    window.setCentralWidget(tabs);
    QMenu menu;
    SearchPanel panel(&window, &menu, tabs, window.statusBar());
    window.resize(1000, 700);
    window.show();
    panel.setShown(true);
    panel.setWiki(dir);
    auto *field = window.findChild<QLineEdit *>(QStringLiteral("searchField"));
    auto *results = window.findChild<QListWidget *>(QStringLiteral("searchResults"));
    QCoreApplication::processEvents();

    QElapsedTimer clock;
    clock.start();
    qint64 lastTick = 0;
    qint64 blocked = 0;
    bool typingStarted = false;
    // When titles were shown whose excerpts have not all come, and the longest such wait.
    qint64 titlesShown = -1;
    qint64 excerpts = 0;
    auto allExcerptsShown = [&] {
        for (int i = 0; i < results->count(); ++i) {
            if (results->item(i)->data(Qt::UserRole).toString().isEmpty())
                return false;
        }
        return true;
    };
    QObject::connect(results->model(), &QAbstractItemModel::rowsInserted, [&] {
        if (titlesShown < 0)
            titlesShown = clock.elapsed();
    });
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        const qint64 now = clock.elapsed();
        if (typingStarted)
            blocked = std::max(blocked, now - lastTick);
        lastTick = now;
        if (titlesShown >= 0 && allExcerptsShown()) {
            excerpts = std::max(excerpts, now - titlesShown);
            titlesShown = -1;
        }
    });
    ticker.start(5);

    int typed = 0;
    QTimer typing;
    QObject::connect(&typing, &QTimer::timeout, [&] {
        typingStarted = true;
        const QString key = typedQuery.mid(typed++, 1);
        QKeyEvent press(QEvent::KeyPress, key.at(0).toUpper().unicode(), Qt::NoModifier, key);
        QKeyEvent release(QEvent::KeyRelease, key.at(0).toUpper().unicode(), Qt::NoModifier, key);
        QCoreApplication::sendEvent(field, &press);
        QCoreApplication::sendEvent(field, &release);
        if (typed < typedQuery.size())
            return;
        typing.stop();
        QTimer::singleShot(2500, [] { QCoreApplication::quit(); });
    });
    QTimer::singleShot(waitMs, [&] { typing.start(250); });
    QCoreApplication::exec();
    std::printf("%lld %lld %d %ld\n", excerpts, blocked, results->count(), peakMemoryMB());
    return 0;
}

QByteArray realisticPage(qint64 bytes, quint32 seed = 1)
{
    QByteArray page;
    page.reserve(int(bytes + 4096));
    while (page.size() < bytes)
        page += generatedPageText(seed++, 100000, 500).toUtf8() + '\n';
    page.truncate(int(bytes));
    return page;
}

QByteArray bigIndex(int pages)
{
    QStringList titles;
    for (int i = 0; i < pages; ++i)
        titles << generatedTitle(i);
    return indexPageText(QStringList(), QStringList(), titles).toUtf8();
}

QByteArray categoryOfLinks(qint64 bytes)
{
    QByteArray page;
    page.reserve(int(bytes + 4096));
    for (int i = 0; page.size() < bytes; ++i)
        page += "[[" + generatedTitle(i).toUtf8() + "]]\n";
    return page;
}

QByteArray linksOnOneLine(int links)
{
    QByteArray page;
    for (int i = 0; i < links; ++i)
        page += "[[" + generatedTitle(i).toUtf8() + "]] ";
    return page;
}

bool writeCase(const QString &path, const QByteArray &content, qint64 sparseSize = 0)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    if (sparseSize > 0)
        return file.resize(sparseSize);
    return file.write(content) == content.size();
}

// A realistic page of that size without a side box, and the same below a side box.
QByteArray pageWithoutBox(qint64 bytes)
{
    QByteArray page = realisticPage(bytes);
    page.replace("\n##body##\n", "\n");
    return page;
}

QByteArray pageWithBox(qint64 bytes)
{
    const QByteArray box = "<b>Fiche</b>\nSaison : printemps\nExposition : soleil\n"
                           "[[Tomates]]\n##body##\n";
    return box + pageWithoutBox(bytes - box.size());
}

// The rendered pages (--view): each page opened in view mode by this program's child and, when
// "--peer PROGRAM" is given, by that program's (another build of this benchmark), in three
// alternating pairs; the median of each figure.
int viewPairs(const QString &dir, const QStringList &arguments)
{
    const int peerAt = arguments.indexOf(QStringLiteral("--peer"));
    const QString peer = peerAt > 0 ? arguments.value(peerAt + 1) : QString();
    const QStringList programs = {peer, QCoreApplication::applicationFilePath()};
    const qint64 mb = 1000 * 1000;
    std::printf("load: %s", qPrintable(QString::fromLatin1([] {
                    QFile load(QStringLiteral("/proc/loadavg"));
                    return load.open(QIODevice::ReadOnly) ? load.readAll() : QByteArray("?\n");
                }())));
    std::printf("%-36s %5s | %16s | %16s | %16s\n", "rendered page", "MB", "view ms", "full ms",
                "blocked ms");
    std::printf("%-36s %5s | %7s %8s | %7s %8s | %7s %8s\n", "", "", "before", "after", "before",
                "after", "before", "after");
    auto row = [&](const QString &name, const QByteArray &content) {
        const QString title = QStringLiteral("rendered");
        if (!writeCase(dir + QLatin1Char('/') + title, content))
            return;
        QVector<qint64> figures[2][3];
        for (int pair = 0; pair < 3; ++pair) {
            for (int which = 0; which < 2; ++which) {
                if (programs.at(which).isEmpty())
                    continue;
                QProcess process;
                process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
                process.start(programs.at(which), {QStringLiteral("--view-child"), dir, title});
                process.waitForFinished(-1);
                const QList<QByteArray> out = process.readAllStandardOutput().trimmed().split(' ');
                if (out.size() != 4)
                    continue;
                for (int figure = 0; figure < 3; ++figure)
                    figures[which][figure] << out.at(figure).toLongLong();
            }
        }
        // "-" for no figure, "text" for a page shown as plain text.
        const auto median = [](QVector<qint64> values) {
            if (values.isEmpty())
                return QByteArray("-");
            std::sort(values.begin(), values.end());
            const qint64 value = values.at(values.size() / 2);
            return value == -2 ? QByteArray("text")
                   : value < 0 ? QByteArray("-")
                               : QByteArray::number(value);
        };
        std::printf("%-36s %5.1f | %7s %8s | %7s %8s | %7s %8s\n", qPrintable(name),
                    double(content.size()) / mb, median(figures[0][0]).constData(),
                    median(figures[1][0]).constData(), median(figures[0][2]).constData(),
                    median(figures[1][2]).constData(), median(figures[0][1]).constData(),
                    median(figures[1][1]).constData());
        std::fflush(stdout);
    };
    row(QStringLiteral("index of 10,000 pages"), bigIndex(10000));
    for (const qint64 size : {mb / 2, mb, 2 * mb, 4 * mb})
        row(QStringLiteral("page without a side box"), pageWithoutBox(size));
    for (const qint64 size : {mb / 2, mb, 2 * mb, 4 * mb})
        row(QStringLiteral("page with a side box"), pageWithBox(size));
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc == 4 && qstrcmp(argv[1], "--child") == 0) {
        QApplication app(argc, argv);
        return child(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));
    }
    if (argc == 4 && qstrcmp(argv[1], "--view-child") == 0) {
        QApplication app(argc, argv);
        return viewChild(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));
    }
    if (argc == 4 && qstrcmp(argv[1], "--window-child") == 0) {
        QApplication app(argc, argv);
        return windowChild(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));
    }
    if (argc == 5 && qstrcmp(argv[1], "--typing-child") == 0) {
        QApplication app(argc, argv);
        return typingChild(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]),
                           atoi(argv[4]));
    }
    if (argc == 4 && qstrcmp(argv[1], "--search-child") == 0) {
        QApplication app(argc, argv);
        return searchChild(QString::fromLocal8Bit(argv[2]), atoi(argv[3]));
    }
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    // The search index of the wikis goes to a cache of the benchmark's own.
    qputenv("XDG_CACHE_HOME", QFile::encodeName(dir.path() + QStringLiteral("/cache")));
    const qint64 mb = 1000 * 1000;
    const QList<int> sizes = {1, 10, 50, 200};
    const bool searchOnly = app.arguments().contains(QStringLiteral("--search"));
    const bool windowOnly = app.arguments().contains(QStringLiteral("--window"));
    if (app.arguments().contains(QStringLiteral("--typing"))) {
        const QString title = QStringLiteral("typed");
        if (!writeCase(dir.path() + QLatin1Char('/') + title, realisticPage(mb)))
            return 1;
        // Three runs of each, alternating; the median of each figure.
        QVector<qint64> figures[3][3];
        for (int run = 0; run < 3; ++run) {
            for (int mode = 0; mode < 3; ++mode) {
                QProcess process;
                process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
                process.start(
                    QCoreApplication::applicationFilePath(),
                    {QStringLiteral("--typing-child"), dir.path(), title, QString::number(mode)});
                process.waitForFinished(-1);
                const QList<QByteArray> out = process.readAllStandardOutput().trimmed().split(' ');
                if (out.size() != 3)
                    return 1;
                for (int figure = 0; figure < 3; ++figure)
                    figures[mode][figure] << out.at(figure).toLongLong();
            }
        }
        const auto median = [](QVector<qint64> values) {
            std::sort(values.begin(), values.end());
            return values.at(values.size() / 2);
        };
        std::printf("typing in a page of 1 MB       %14s %14s %14s\n", "no colouring", "colouring",
                    "+ spelling");
        std::printf("edit blocked ms                %14lld %14lld %14lld\n", median(figures[0][0]),
                    median(figures[1][0]), median(figures[2][0]));
        std::printf("typing blocked ms              %14lld %14lld %14lld\n", median(figures[0][1]),
                    median(figures[1][1]), median(figures[2][1]));
        std::printf("French dictionary loaded in    %14s %14s %14lld\n", "-", "-",
                    median(figures[2][2]));
        return 0;
    }
    if (app.arguments().contains(QStringLiteral("--view")))
        return viewPairs(dir.path(), app.arguments());
    std::printf("%-54s %10s %8s %12s %8s %8s\n", "page", "size (MB)", "view ms", "blocked ms",
                "edit ms", "peak MB");
    int index = 0;
    auto run = [&](const QString &name, const QByteArray &content, qint64 sparseSize,
                   const QString &mode = QStringLiteral("--child")) {
        const QString title = QStringLiteral("page %1").arg(++index);
        if (!writeCase(dir.path() + QLatin1Char('/') + title, content, sparseSize)) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(name));
            return;
        }
        QProcess process;
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process.start(QCoreApplication::applicationFilePath(), {mode, dir.path(), title});
        process.waitForFinished(-1);
        const QList<QByteArray> figures = process.readAllStandardOutput().trimmed().split(' ');
        const double size = double(sparseSize > 0 ? sparseSize : content.size()) / mb;
        if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0 ||
            figures.size() != 4) {
            std::printf("%-54s %10.1f  failed (exit %d)\n", qPrintable(name), size,
                        process.exitCode());
            return;
        }
        std::printf("%-54s %10.1f %8s %12s %8s %8s\n", qPrintable(name), size,
                    figures.at(0).startsWith('-') ? "-" : figures.at(0).constData(),
                    figures.at(1).constData(),
                    figures.at(2) == "-1" ? "-" : figures.at(2).constData(),
                    figures.at(3).constData());
        std::fflush(stdout);
        QFile::remove(dir.path() + QLatin1Char('/') + title);
    };
    // The window's cases, each in a wiki folder of its own.
    auto runWindow = [&](const QString &name, const QString &page, const QByteArray &content,
                         const QString &open) {
        const QString wiki = dir.path() + QStringLiteral("/window-wiki");
        QDir(wiki).removeRecursively();
        QDir().mkpath(wiki);
        writeCase(wiki + QStringLiteral("/Accueil"), "Bienvenue [[Tomates]]");
        writeCase(wiki + QStringLiteral("/Tomates"), "Rouges");
        if (!writeCase(wiki + QLatin1Char('/') + page, content)) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(name));
            return;
        }
        QProcess process;
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // A settings store of the benchmark's own: no wiki or tab of the user's is reopened.
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"),
                           dir.path() + QStringLiteral("/config"));
        environment.insert(QStringLiteral("XDG_DATA_HOME"), dir.path() + QStringLiteral("/data"));
        process.setProcessEnvironment(environment);
        process.start(QCoreApplication::applicationFilePath(),
                      {QStringLiteral("--window-child"), wiki, open});
        process.waitForFinished(-1);
        const QList<QByteArray> figures = process.readAllStandardOutput().trimmed().split(' ');
        const double size = double(content.size()) / mb;
        if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0 ||
            figures.size() != 4) {
            std::printf("%-54s %10.1f  failed (exit %d)\n", qPrintable(name), size,
                        process.exitCode());
            return;
        }
        std::printf("%-54s %10.1f %8s %12s %8s %8s\n", qPrintable(name), size,
                    figures.at(0).constData(), figures.at(1).constData(), "-",
                    figures.at(3).constData());
        std::fflush(stdout);
        QDir(wiki).removeRecursively();
    };
    if (!searchOnly && !windowOnly) {
        const QString viewMode = QStringLiteral("--view-child");
        run(QStringLiteral("index of 10,000 pages, rendered"), bigIndex(10000), 0, viewMode);
        run(QStringLiteral("realistic page, rendered"), realisticPage(mb / 2), 0, viewMode);
    }
    if (!searchOnly) {
        runWindow(QStringLiteral("opening the same wiki, its category page of 1 KB"),
                  QStringLiteral("category_Grande"), categoryOfLinks(1000), QString());
        for (int size : {1, 10, 50, 200})
            runWindow(QStringLiteral("opening a wiki with a category page of links"),
                      QStringLiteral("category_Grande"), categoryOfLinks(size * mb), QString());
        runWindow(QStringLiteral("window activated with a page of 200 MB in its tab"),
                  QStringLiteral("Grande"), realisticPage(200 * mb), QStringLiteral("Grande"));
    }
    if (windowOnly)
        return 0;
    if (!searchOnly) {
        for (int size : sizes)
            run(QStringLiteral("realistic page"), realisticPage(size * mb), 0);
        run(QStringLiteral("index of 100,000 pages"), bigIndex(100000), 0);
        run(QStringLiteral("10,000 links on one line"), linksOnOneLine(10000), 0);
        run(QStringLiteral("sparse file (zeros)"), QByteArray(), 200 * mb);
        run(QStringLiteral("one line of 1 MB"), QByteArray(int(mb), 'a'), 0);
    }

    const QString wiki = dir.path() + QStringLiteral("/search-wiki");
    QDir().mkpath(wiki);
    for (int i = 0; i < searchPages; ++i) {
        if (!writeCase(wiki + QStringLiteral("/Page %1").arg(i), realisticPage(mb, 1000 * i + 1))) {
            std::fprintf(stderr, "cannot write the pages of the search\n");
            return 1;
        }
    }
    // Types the query in a child over a wiki of `pages` pages, waitMs after its start.
    auto typeIn = [&](const QString &name, const QString &wiki, int pages, int waitMs) {
        QProcess process;
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process.start(QCoreApplication::applicationFilePath(),
                      {QStringLiteral("--search-child"), wiki, QString::number(waitMs)});
        process.waitForFinished(-1);
        const QList<QByteArray> figures = process.readAllStandardOutput().trimmed().split(' ');
        if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0 ||
            figures.size() != 4) {
            std::printf("%-54s  failed (exit %d)\n", qPrintable(name), process.exitCode());
            return;
        }
        std::printf("%-54s %10.1f %8s %12s %8s %8s\n",
                    qPrintable(name.arg(QString::fromLatin1(figures.at(2)))), double(pages),
                    figures.at(0).constData(), figures.at(1).constData(), "-",
                    figures.at(3).constData());
        std::fflush(stdout);
    };
    auto buildIndex = [](const QString &wiki) {
        SearchIndex index(wiki);
        if (index.openForWriting() && index.update().complete)
            return true;
        std::fprintf(stderr, "cannot index the pages of the search\n");
        return false;
    };
    if (!buildIndex(wiki))
        return 1;
    typeIn(QStringLiteral("typing in the search field with %1 hits of 1 MB pages"), wiki,
           searchPages, 1500);
    QDir(SearchIndex::folderFor(wiki)).removeRecursively();
    typeIn(QStringLiteral("typing while they are first indexed (%1 hits)"), wiki, searchPages, 300);

    // Five hits of 10 to 200 MB (their size in the second column).
    const QString huge = dir.path() + QStringLiteral("/search-huge");
    QDir().mkpath(huge);
    qint64 hugeMB = 0;
    for (int size : {10, 20, 50, 100, 200}) {
        hugeMB += size;
        if (!writeCase(huge + QStringLiteral("/Page de %1 Mo").arg(size),
                       realisticPage(size * mb, quint32(size)))) {
            std::fprintf(stderr, "cannot write the pages of the search\n");
            return 1;
        }
    }
    if (!buildIndex(huge))
        return 1;
    typeIn(QStringLiteral("typing in the search field with %1 hits of 10-200 MB"), huge,
           int(hugeMB), 1500);
    return 0;
}
