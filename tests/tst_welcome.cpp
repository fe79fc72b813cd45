/*
 * Drives the main window from a start without a wiki to one opened, created, copied from the
 * example, picked among the recent ones or named on the command line. The window tests click real
 * buttons, and a ModalAnswerer is given its answers before the dialog opens. State passes from one
 * window to the next through QSettings, which init() empties before each test, so a test that
 * needs a past session writes its keys first. The last two tests run the built program as a child
 * process and judge it by its output and its settings file.
 */
#include "app/editwindow.h"
#include "app/examplewiki.h"
#include "app/newwiki.h"
#include "app/recentwikis.h"
#include "app/session.h"
#include "childprocess.h"
#include "modalanswerer.h"
#include "testfiles.h"
#include "testsettings.h"
#include "windowdriver.h"

#include <QAction>
#include <QDir>
#include <QFileDialog>
#include <QMenu>
#include <QPushButton>
#include <QStackedWidget>
#include <QStatusBar>
#include <QtTest>

namespace {

// The widget the tab area shows: the welcome or the tabs.
QWidget *shownInTabArea(const EditWindow &w)
{
    return child<QStackedWidget>(w, "tabArea")->currentWidget();
}

bool welcomeShown(const EditWindow &w)
{
    // Compares the stack's current page rather than visibility, so it also works for a window that
    // was not shown.
    return shownInTabArea(w) == child<QWidget>(w, "welcome");
}

QString buttonText(const EditWindow &w, const char *name)
{
    // « & » marks the shortcut letter; without it the tests do not depend on which letter is
    // chosen. text() returns a copy, so the button keeps its own.
    return child<QPushButton>(w, name)->text().remove(QLatin1Char('&'));
}

// Picks `path` in the next file dialog and accepts it.
ModalAnswerer::Answer choosing(const QString &path)
{
    // `path` is captured by value because the answer runs after this function has returned.
    return closing([path](QWidget *w) {
        auto *dialog = qobject_cast<QFileDialog *>(w);
        QVERIFY2(dialog, qPrintable(w->windowTitle()));
        dialog->selectFile(path);
        static_cast<QDialog *>(dialog)->accept(); // QFileDialog::accept(), which checks the name
    });
}

// The entries of « Wiki > Wikis récents » as "path" or "path (greyed)".
QStringList recentEntries(const EditWindow &w)
{
    // aboutToShow is emitted by hand, as the menu is not opened on screen here; the tests rely on
    // it to bring the entries up to date. In a menu text « && » stands for one ampersand, so it is
    // turned back to compare with real paths.
    auto *menu = child<QMenu>(w, "menuWikis_recents");
    emit menu->aboutToShow();
    QStringList entries;
    for (QAction *action : menu->actions())
        entries << action->text().replace(QStringLiteral("&&"), QStringLiteral("&")) +
                       (action->isEnabled() ? QString() : QStringLiteral(" (greyed)"));
    return entries;
}

QAction *recentEntry(const EditWindow &w, const QString &path)
{
    // Goes by the path kept in the action's data, which needs no unescaping. It does not refresh
    // the menu: call recentEntries() first, or the actions may be out of date. The result is null
    // when no entry has the path.
    for (QAction *action : child<QMenu>(w, "menuWikis_recents")->actions()) {
        if (action->data().toString() == path)
            return action;
    }
    return nullptr;
}

// The conf file of a child's settings once it holds the line, else what it holds after a while.
QString waitForLine(const QString &conf, const QString &line, QProcess &child)
{
    QString text;
    // 300 rounds of 100 ms, so about 30 seconds at most, and less if the child ends. The wait also
    // runs the event loop, through which QProcess learns that the child has ended.
    for (int i = 0; i < 300 && child.state() != QProcess::NotRunning; ++i) {
        text = QString::fromUtf8(readFile(conf));
        // Whole lines are compared, so a longer path that merely begins like the expected one does
        // not count.
        if (text.split(QLatin1Char('\n')).contains(line))
            return line;
        QTest::qWait(100);
    }
    return text;
}

} // namespace

// initTestCase() makes the wikis a, b and c once and the tests share them, so a test that writes
// pages works in a folder of its own or in the example's copy.
class TestWelcome : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void rememberRecentWiki_data();
    void rememberRecentWiki();
    void makeWikiFolder_data();
    void makeWikiFolder();
    void welcomeWithoutWiki();
    void welcomeBackWhenLastWikiIsGone();
    void openFromWelcome();
    void createFromWelcome();
    void createRefused();
    void discoverExample();
    void recentWikisMenu();
    void recentWikisKeepsTen();
    void startFolder_data();
    void startFolder();
    void startFolderMissing();
    void commandLine_data();
    void commandLine();
    void commandLineOpensFolder();

private:
    QTemporaryDir root;
    QString a, b, c;
};

void TestWelcome::initTestCase()
{
    useTestSettings();
    QVERIFY(root.isValid());
    a = root.path() + "/a";
    b = root.path() + "/b";
    c = root.path() + "/c";
    // Two pages in each wiki, « Accueil » and « Tomates »; openFromWelcome() expects exactly
    // these, and startFolder() needs « Tomates » as a page to bring back.
    for (const QString &dir : {a, b, c}) {
        QVERIFY(QDir().mkpath(dir));
        writeFile(dir + "/Accueil", "Bienvenue dans " + QFileInfo(dir).fileName().toUtf8());
        writeFile(dir + "/Tomates", "[[Accueil]]");
    }
}

void TestWelcome::init()
{
    // Otherwise the wiki left by the test before would open in the next window in place of the
    // welcome.
    QSettings().clear();
}

void TestWelcome::rememberRecentWiki_data()
{
    QTest::addColumn<QStringList>("recent");
    QTest::addColumn<QString>("opened");
    QTest::addColumn<QStringList>("expected");
    // Names under a folder that holds w0…w11 and "link", a symbolic link to w1; "gone" is not
    // there.
    QTest::newRow("first wiki") << QStringList() << "w0" << QStringList{"w0"};
    QTest::newRow("the wiki opened goes first")
        << QStringList{"w0", "w1"} << "w2" << QStringList{"w2", "w0", "w1"};
    QTest::newRow("a wiki opened again moves to the front")
        << QStringList{"w0", "w1", "w2"} << "w1" << QStringList{"w1", "w0", "w2"};
    // The path is stored cleaned: "w1/../w1/" becomes "w1" and replaces the entry already there.
    QTest::newRow("the same folder written otherwise")
        << QStringList{"w0", "w1"} << "w1/../w1/" << QStringList{"w1", "w0"};
    // Both lead to one folder, so w1 goes, and the form just opened is the one kept.
    QTest::newRow("the same folder through a symbolic link")
        << QStringList{"w0", "w1"} << "link" << QStringList{"link", "w0"};
    // A missing folder has no canonical path to compare, so the cleaned text has to do: "gone/."
    // is "gone".
    QTest::newRow("a folder that is gone is compared by its path")
        << QStringList{"w0", "gone"} << "gone/." << QStringList{"gone", "w0"};
    // w1 is the target of "link" and the second w0 repeats the first; of each pair the earlier one
    // stays.
    QTest::newRow("duplicates already in the list go")
        << QStringList{"w0", "link", "w1", "w0"} << "w2" << QStringList{"w2", "w0", "link"};
    QTest::newRow("empty entries go") << QStringList{"", "w0"} << "w1" << QStringList{"w1", "w0"};
    QStringList eleven;
    for (int i = 0; i < 11; ++i)
        eleven << QStringLiteral("w%1").arg(i);
    // w11 and the first nine make ten, so w9 drops out.
    QTest::newRow("ten kept, the oldest goes")
        << QStringList(eleven.mid(0, 10)) << "w11" << (QStringList{"w11"} + eleven.mid(0, 9));
    // w0 to w10 go in, eleven of them; w0 is already in front and w10 drops out.
    QTest::newRow("ten kept when the list was longer")
        << eleven << "w0" << QStringList(eleven.mid(0, 10));
}

void TestWelcome::rememberRecentWiki()
{
    QFETCH(QStringList, recent);
    QFETCH(QString, opened);
    QFETCH(QStringList, expected);
    QTemporaryDir dir;
    // The folders must exist for "link" to be resolved to w1.
    for (int i = 0; i < 12; ++i)
        QVERIFY(QDir().mkpath(dir.path() + QStringLiteral("/w%1").arg(i)));
    QVERIFY(QFile::link(dir.path() + "/w1", dir.path() + "/link"));
    const auto under = [&](const QStringList &names) {
        QStringList paths;
        // An empty name stays empty; with the folder put before it, it would be a valid path and
        // the row on empty entries would test nothing.
        for (const QString &name : names)
            paths << (name.isEmpty() ? name : dir.path() + '/' + name);
        return paths;
    };
    // The :: picks the free function; the slot of the same name hides it inside the class.
    QStringList list = ::rememberRecentWiki(under(recent), dir.path() + '/' + opened);
    QCOMPARE(list, under(expected));
}

void TestWelcome::makeWikiFolder_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("refusal"); // empty: made or taken

    QTest::newRow("a new folder") << "nouveau"
                                  << "";
    // The parents x and x/y are missing too and have to be made on the way.
    QTest::newRow("a new folder in new folders") << "x/y/nouveau"
                                                 << "";
    QTest::newRow("an empty folder") << "vide"
                                     << "";
    QTest::newRow("a folder of pages") << "pages"
                                       << "contient déjà des pages";
    QTest::newRow("a file") << "fichier"
                            << "existe et n'est pas un dossier";
    // A file stands where a parent folder is needed, so the folder cannot be made.
    QTest::newRow("under a file") << "fichier/nouveau"
                                  << "impossible de créer";
}

void TestWelcome::makeWikiFolder()
{
    QFETCH(QString, name);
    QFETCH(QString, refusal);
    QTemporaryDir dir;
    QVERIFY(QDir().mkpath(dir.path() + "/vide"));
    QVERIFY(QDir().mkpath(dir.path() + "/pages"));
    writeFile(dir.path() + "/pages/Accueil", "texte");
    writeFile(dir.path() + "/fichier", "texte");
    // Taken before the call, to show below that no row, refused or not, changes the folder of
    // pages.
    const QStringList before = entries(dir.path() + "/pages");

    QString error;
    const QString folder = ::makeWikiFolder(dir.path() + '/' + name, &error);
    if (refusal.isEmpty()) {
        QCOMPARE(folder, QDir::cleanPath(dir.path() + '/' + name));
        QVERIFY(QFileInfo(folder).isDir());
        QCOMPARE(entries(folder), QStringList());
        QVERIFY(error.isEmpty());
    } else {
        QCOMPARE(folder, QString());
        // The message also names the path, which changes from run to run, so a part of it is
        // looked for.
        QVERIFY2(error.contains(refusal), qPrintable(error));
    }
    QCOMPARE(entries(dir.path() + "/pages"), before);
    QCOMPARE(readFile(dir.path() + "/fichier"), QByteArray("texte"));
}

// A first start: the tab area shows the welcome and its three buttons, the tabs are kept hidden.
void TestWelcome::welcomeWithoutWiki()
{
    EditWindow w;
    // Needed for the isVisible() checks: a child of a window that is not shown counts as
    // invisible.
    w.show();
    QVERIFY(welcomeShown(w));
    QCOMPARE(tabs(w)->objectName(), QStringLiteral("tabWidget"));
    QVERIFY(!tabs(w)->isVisible());
    QVERIFY(child<QWidget>(w, "welcome")->isVisible());
    QCOMPARE(buttonText(w, "welcomeOpen"), QStringLiteral("Ouvrir un wiki…"));
    QCOMPARE(buttonText(w, "welcomeCreate"), QStringLiteral("Créer un wiki…"));
    QCOMPARE(buttonText(w, "welcomeExample"), QStringLiteral("Découvrir l'exemple"));
    QCOMPARE(w.windowTitle(), QStringLiteral("Pluvo"));

    // The same window then turns from the welcome to the tabs, without a restart.
    w.openWiki(a);
    QVERIFY(!welcomeShown(w));
    QCOMPARE(shownInTabArea(w), static_cast<QWidget *>(tabs(w)));
    QVERIFY(tabs(w)->isVisible());
}

void TestWelcome::welcomeBackWhenLastWikiIsGone()
{
    {
        // The block ends this window before the next one starts, as between two runs of the
        // program.
        EditWindow w;
        w.openWiki(a);
        QVERIFY(!welcomeShown(w));
    }
    {
        EditWindow w;
        QVERIFY(!welcomeShown(w)); // the last wiki is back
    }
    // The folder was never made, so this stands for a last wiki deleted between two runs.
    QSettings().setValue(Session::lastWikiLocation, root.path() + "/parti");
    EditWindow w;
    QVERIFY(welcomeShown(w));
    QVERIFY(w.statusBar()->currentMessage().contains("n'existe plus"));
}

void TestWelcome::openFromWelcome()
{
    EditWindow w;
    w.show();
    ModalAnswerer answerer;
    // Queued before the click, so that the answer is ready when the dialog opens.
    answerer.expect(choosing(b));
    QTest::mouseClick(child<QPushButton>(w, "welcomeOpen"), Qt::LeftButton);
    QTRY_COMPARE(EditWindowInspector::wikiDir(w), b);
    QCOMPARE(answerer.seen, QStringList{"Choisir un dossier contenant un wiki"});
    QVERIFY(!welcomeShown(w));
    QCOMPARE(w.windowTitle(), QStringLiteral("Pluvo - b"));
    // The pages were listed on opening, though no tab was asked for.
    QCOMPARE(EditWindowInspector::pageFiles(w), (QStringList{"Accueil", "Tomates"}));
}

// « Créer un wiki… »: a new folder, opened at once on a page « Accueil » in edit mode that is
// written at its first save only.
void TestWelcome::createFromWelcome()
{
    QTemporaryDir dir;
    // Not there yet, and with a space in its name: the dialog has to accept a folder still to be
    // made.
    const QString folder = dir.path() + "/Mon carnet";
    EditWindow w;
    w.show();
    ModalAnswerer answerer;
    // Starts as true so that the check below fails if the dialog never came.
    bool fileTypeShown = true;
    answerer.expect([&](QWidget *dialog) {
        // A folder has no file type to choose.
        auto *types = child<QWidget>(dialog, "fileTypeCombo");
        // isVisibleTo() tells whether the widget would show along with the dialog, whatever the
        // state of the dialog itself. The label is checked as well, since it could be left alone
        // beside an empty place.
        fileTypeShown = types->isVisibleTo(dialog) ||
                        child<QWidget>(dialog, "fileTypeLabel")->isVisibleTo(dialog);
        // Builds the usual answer and runs it at once on this dialog.
        choosing(folder)(dialog);
    });
    QTest::mouseClick(child<QPushButton>(w, "welcomeCreate"), Qt::LeftButton);
    QTRY_COMPARE(EditWindowInspector::wikiDir(w), folder);
    QVERIFY(!fileTypeShown);
    QCOMPARE(answerer.seen, QStringList{"Créer un wiki"});
    QCOMPARE(answerer.unexpected, 0);
    QVERIFY(!welcomeShown(w));
    QCOMPARE(tabTexts(w), QStringList{"Accueil"});
    WTextZone *zone = currentZone(w);
    QVERIFY(zone);
    // The editor is not hidden, which is how these tests recognise edit mode; discoverExample()
    // checks the opposite.
    QVERIFY(!child<QWidget>(zone, "plainTextEdit")->isHidden());
    // The folder was made but no page yet: closing now would leave no « Accueil » behind.
    QCOMPARE(entries(folder), QStringList());

    typeInto(zone, "Premières notes");
    zone->saveText();
    QCOMPARE(readFile(folder + "/Accueil"), QByteArray("Premières notes"));
    QCOMPARE(QSettings().value(Session::lastWikiLocation).toString(), folder);
    QCOMPARE(QSettings().value(Session::recentWikis).toStringList(), QStringList{folder});
}

// A folder that holds pages already is not made a new wiki: the welcome stays.
void TestWelcome::createRefused()
{
    EditWindow w;
    ModalAnswerer answerer;
    answerer.expectButton(QMessageBox::Ok);
    // Called directly, without the file dialog, so the refusal is the one message to answer.
    w.createWiki(a);
    QCOMPARE(answerer.pending(), 0);
    QCOMPARE(answerer.seen.size(), 1);
    QVERIFY2(answerer.seen.first().startsWith("Wiki non créé|Le wiki n'a pas été créé : « " + a +
                                              " » contient déjà des pages"),
             qPrintable(answerer.seen.first()));
    QVERIFY(welcomeShown(w));
    QCOMPARE(tabTexts(w), QStringList());
    // A refused folder must not become the wiki of the next start.
    QCOMPARE(QSettings().value(Session::lastWikiLocation).toString(), QString());
}

// « Découvrir l'exemple »: the example that comes with the program is copied into the user's data
// folder and that copy opens on « Accueil »; the example itself is only read.
void TestWelcome::discoverExample()
{
    const QString example = bundledExampleWiki();
    // Checked first because canonicalFilePath() is empty for a missing path, and two empty results
    // would pass as equal in the next comparison.
    QVERIFY2(QFileInfo(example + "/Accueil").isFile(),
             qPrintable("no example beside the program: " + example));
    QCOMPARE(QFileInfo(example).canonicalFilePath(),
             QFileInfo(QCoreApplication::applicationDirPath() + "/../share/pluvo/carnet")
                 .canonicalFilePath());
    const QString copy = exampleCopyLocation(example);
    // A copy left by an earlier run would be opened as it is, and its pages might differ from the
    // example's.
    QDir(copy).removeRecursively();
    // Listed before anything is opened, for two uses: the copy must hold the same pages, and the
    // example must still hold them at the end.
    const QStringList pages = entries(example);

    {
        EditWindow w;
        w.show();
        QTest::mouseClick(child<QPushButton>(w, "welcomeExample"), Qt::LeftButton);
        QCOMPARE(EditWindowInspector::wikiDir(w), copy);
        QVERIFY(copy != example);
        QVERIFY(!welcomeShown(w));
        QCOMPARE(tabTexts(w), QStringList{"Accueil"});
        // The example opens to be read, not in edit mode.
        QVERIFY(child<QWidget>(currentZone(w), "plainTextEdit")->isHidden());
        QCOMPARE(entries(copy), pages);
        QCOMPARE(readFile(copy + "/Tomates"), readFile(example + "/Tomates"));
        QCOMPARE(w.windowTitle(), QStringLiteral("Pluvo - carnet - Accueil"));
    }
    QCOMPARE(entries(example), pages);

    // Another time, the user's copy (and what was written in it) is opened again.
    writeFile(copy + "/Notes", "les miennes");
    // Empties the settings so that the new window starts on the welcome and its button can be
    // clicked; the copy on disk stays.
    QSettings().clear();
    EditWindow fresh;
    fresh.show();
    QTest::mouseClick(child<QPushButton>(fresh, "welcomeExample"), Qt::LeftButton);
    QCOMPARE(EditWindowInspector::wikiDir(fresh), copy);
    // A copy made anew from the example would not hold this page.
    QCOMPARE(readFile(copy + "/Notes"), QByteArray("les miennes"));
    QDir(copy).removeRecursively();
}

// « Wiki > Wikis récents »: the most recent first, each once, the folders that are gone greyed
// with their path; choosing one opens it.
void TestWelcome::recentWikisMenu()
{
    EditWindow w;
    QCOMPARE(recentEntries(w), QStringList{"Aucun wiki récent (greyed)"});
    auto *menu = child<QMenu>(w, "menuWikis_recents");
    // The submenu has to be reachable from the « Wiki » menu, not merely exist.
    QVERIFY(child<QMenu>(w, "menuWiki")->actions().contains(menu->menuAction()));

    QTemporaryDir dir;
    // The ampersand checks that the menu shows it instead of taking it for a shortcut mark.
    const QString gone = dir.path() + "/parti & revenu";
    QVERIFY(QDir().mkpath(gone));
    // After the first four the order is c, b, gone, a. Then "a/" is the same folder as a and moves
    // it to the front, and b follows: b, a, c, gone.
    for (const QString &wiki : {a, gone, b, c, a + "/", b})
        w.openWiki(wiki);
    QCOMPARE(recentEntries(w), (QStringList{b, a, c, gone}));
    QVERIFY(QDir(gone).removeRecursively());
    // Greyed without another wiki being opened: whether a folder exists is looked at again when
    // the menu is about to show.
    QCOMPARE(recentEntries(w), (QStringList{b, a, c, gone + " (greyed)"}));
    QVERIFY(recentEntry(w, gone)->toolTip().contains(gone));

    // recentEntries() ran just before, so the entry is up to date; a path not in the menu would
    // give a null pointer here.
    recentEntry(w, c)->trigger();
    QCOMPARE(EditWindowInspector::wikiDir(w), c);
    QCOMPARE(recentEntries(w), (QStringList{c, b, a, gone + " (greyed)"}));

    // Kept between runs.
    EditWindow next;
    QCOMPARE(recentEntries(next), (QStringList{c, b, a, gone + " (greyed)"}));
}

void TestWelcome::recentWikisKeepsTen()
{
    QTemporaryDir dir;
    QStringList opened;
    EditWindow w;
    for (int i = 0; i < 12; ++i) {
        // Put in front, so `opened` is in the order of the menu, the latest first; of the twelve,
        // w11 comes first and the oldest are cut off.
        opened.prepend(dir.path() + QStringLiteral("/w%1").arg(i));
        QVERIFY(QDir().mkpath(opened.first()));
        w.openWiki(opened.first());
    }
    QCOMPARE(recentEntries(w), opened.mid(0, recentWikisKept));
}

void TestWelcome::startFolder_data()
{
    QTest::addColumn<QString>("lastWiki");
    QTest::addColumn<QString>("argument");
    QTest::addColumn<QString>("opened");
    QTest::addColumn<QStringList>("pages");

    // « Tomates » exists in b as well, so it would open there if the pages were restored without
    // comparing the wikis.
    QTest::newRow("another wiki than the last one: no page of the last session")
        << "a"
        << "b"
        << "b" << QStringList();
    QTest::newRow("no last wiki") << ""
                                  << "b"
                                  << "b" << QStringList();
    QTest::newRow("the last wiki: its pages come back") << "a"
                                                        << "a"
                                                        << "a" << QStringList{"Tomates"};
    // "b/../a/" is the folder a, so it has to count as the last wiki and bring its pages back.
    QTest::newRow("the last wiki written otherwise") << "a"
                                                     << "b/../a/"
                                                     << "a" << QStringList{"Tomates"};
}

// `pluvo DOSSIER`: the window opens that folder rather than the last wiki.
void TestWelcome::startFolder()
{
    QFETCH(QString, lastWiki);
    QFETCH(QString, argument);
    QFETCH(QString, opened);
    QFETCH(QStringList, pages);
    // Plays the part of an earlier session; without a last wiki the settings stay empty.
    if (!lastWiki.isEmpty()) {
        QSettings().setValue(Session::lastWikiLocation, root.path() + '/' + lastWiki);
        QSettings().setValue(Session::lastOpenedPages, QStringList{"Tomates"});
    }
    EditWindow w(root.path() + '/' + argument);
    // Canonical paths on both sides, because the argument may be spelt otherwise than the folder
    // expected.
    QCOMPARE(QFileInfo(EditWindowInspector::wikiDir(w)).canonicalFilePath(),
             QFileInfo(root.path() + '/' + opened).canonicalFilePath());
    QCOMPARE(tabTexts(w), pages);
    QVERIFY(!welcomeShown(w));
}

// A folder that is not there: a message, then the welcome, and the last wiki is kept for the next
// start.
void TestWelcome::startFolderMissing()
{
    QSettings().setValue(Session::lastWikiLocation, a);
    ModalAnswerer answerer;
    // Queued before the window is built, since its constructor is what receives the missing
    // folder.
    answerer.expectButton(QMessageBox::Ok);
    const QString missing = root.path() + "/introuvable";
    EditWindow w(missing);
    // Waits with the event loop running, so the message may also come after the constructor has
    // returned.
    QTRY_COMPARE(answerer.pending(), 0);
    QCOMPARE(answerer.seen, QStringList{"Wiki introuvable|Le dossier « " + missing +
                                        " » n'existe pas : aucun wiki n'est ouvert."});
    QVERIFY(welcomeShown(w));
    QCOMPARE(EditWindowInspector::wikiDir(w), QString());
    // The failed argument must not replace the last wiki, or the next plain start would lose it.
    QCOMPARE(QSettings().value(Session::lastWikiLocation).toString(), a);
}

void TestWelcome::commandLine_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitCode");
    // Parts to look for in the output, not the whole of it; an empty `out` asks for no output at
    // all.
    QTest::addColumn<QString>("out");
    QTest::addColumn<QString>("err");

    QTest::newRow("--help") << QStringList{"--help"} << 0 << "[DOSSIER]"
                            << "";
    QTest::newRow("--version") << QStringList{"--version"} << 0 << "pluvo " PLUVO_VERSION << "";
    // Qt takes its own options off before the program reads the rest; otherwise "offscreen" might
    // be taken for a folder.
    QTest::newRow("Qt's own options are Qt's")
        << QStringList{"-platform", "offscreen", "--version"} << 0 << "pluvo " PLUVO_VERSION << "";
    QTest::newRow("two folders") << QStringList{"a", "b"} << 2 << ""
                                 << "pluvo : un seul dossier à la fois";
    QTest::newRow("an unknown option") << QStringList{"--dossier"} << 2 << ""
                                       << "pluvo : ";
}

void TestWelcome::commandLine()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    QFETCH(QString, out);
    QFETCH(QString, err);
    // The offscreen platform lets the program run without a display.
    const ProcessRun run = runProcess(PLUVO_BIN, arguments, {{"QT_QPA_PLATFORM", "offscreen"}});
    QVERIFY2(run.finished, qPrintable(run.diagnostics()));
    QCOMPARE(run.exitCode, exitCode);
    QVERIFY2(run.outText().contains(out), qPrintable(run.diagnostics()));
    QVERIFY2(run.errText().contains(err), qPrintable(run.diagnostics()));
    // contains() is true for an empty text, so silence on the standard output needs a comparison
    // of its own.
    if (out.isEmpty())
        QCOMPARE(run.outText(), QString());
}

// The real program, given a folder after Qt's own -platform option, opens it and remembers it.
void TestWelcome::commandLineOpensFolder()
{
    QTemporaryDir home;
    const QString conf = home.path() + "/config/Halvek/Pluvo.conf";
    QVERIFY(QDir().mkpath(QFileInfo(conf).path()));
    // The last wiki is a, so the line with b can come only from the argument.
    writeFile(conf, "[General]\nlastWikiLocation=" + a.toUtf8() + "\n");
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // The home, settings and data folders are moved into a temporary one, so that the child works
    // on the file written above and not on the settings of whoever runs the test.
    environment.insert("HOME", home.path());
    environment.insert("XDG_CONFIG_HOME", home.path() + "/config");
    environment.insert("XDG_DATA_HOME", home.path() + "/data");
    // With the variable set, the child would run offscreen anyway and the test would not show that
    // -platform was understood.
    environment.remove("QT_QPA_PLATFORM");
    child.setProcessEnvironment(environment);
    // "b" is relative to this folder, while the line awaited holds the full path: the argument has
    // to be made absolute.
    child.setWorkingDirectory(root.path());
    child.start(PLUVO_BIN, {"-platform", "offscreen", "b"});
    QVERIFY(child.waitForStarted());
    const QString line = "lastWikiLocation=" + b;
    // On failure waitForLine() returns the content of the file, which the comparison then prints.
    QCOMPARE(waitForLine(conf, line, child), line);
    // Asks the child to end, with SIGTERM on Unix. Left unhandled, that signal would count as a
    // crash exit, so the checks below require an orderly end with code 0.
    child.terminate();
    QVERIFY(child.waitForFinished(30000));
    QCOMPARE(child.exitStatus(), QProcess::NormalExit);
    QCOMPARE(child.exitCode(), 0);
    // Read once the child has ended. The settings began without a list of recent wikis, so b comes
    // first in it.
    QVERIFY(QString::fromUtf8(readFile(conf)).contains("recentWikis=" + b));
}

// Unlike the GUI-less main of tests without windows, this one makes the QApplication that widgets
// need.
QTEST_MAIN(TestWelcome)
#include "tst_welcome.moc"
