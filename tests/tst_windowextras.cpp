/*
 * Runs the main window through its window-level behaviour with Qt Test: size, place, splitter and
 * zoom kept between runs, plus the keys for tabs, tree, page search and closing. Each test builds
 * its own EditWindow, drives it with simulated keys and reads back tabs, widgets or QSettings. A
 * restart is simulated by letting one window go out of scope and building another, so what passes
 * between them goes through QSettings. The wiki directory is shared by the whole run, so a test
 * that changes it puts it back, while the settings are emptied before each test.
 */
#include "app/editwindow.h"
#include "app/gotopagedialog.h"
#include "app/windowextras.h"
#include "editor/pagezoom.h"
#include "editor/wtextzone.h"
#include "modalanswerer.h"
#include "testfiles.h"
#include "testsettings.h"
#include "windowdriver.h"

#include <QAction>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QScreen>
#include <QSplitter>
#include <QTabBar>
#include <QTabWidget>
#include <QTreeWidget>
#include <QtTest>

namespace {

// The size a window should have when no geometry is stored. It is computed from the screen the
// tests run on, so tests compare with it and not with fixed numbers.
QSize firstRunSize()
{
    return comfortableWindowSize(QGuiApplication::primaryScreen()->availableGeometry());
}

// Shows the window and makes it the active one, as window shortcuts need.
bool showActive(EditWindow &w)
{
    w.show();
    QApplication::setActiveWindow(&w);
    // False when the window does not become active before the Qt Test timeout, so callers wrap the
    // call in QVERIFY and stop there. Without an active window the key tests would fail for a
    // reason unrelated to the keys.
    return QTest::qWaitForWindowActive(&w);
}

} // namespace

// Qt Test calls the private slots in the order they are declared. A slot ending in _data fills the
// table for the slot of the same name, which then runs once per row. initTestCase() and init() are
// hooks, not tests.
class TestWindowExtras : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void comfortableSize_data();
    void comfortableSize();
    void firstRunSizeForTheScreen();
    void geometryRemembered();
    void maximizedRemembered();
    void unusableGeometryFallsBack();
    void enterOpensTreeItem_data();
    void enterOpensTreeItem();
    void enterWithoutCurrentItem();
    void ctrlWClosesCurrentTab();
    void ctrlWWithoutTabs();
    void ctrlQClosesWindow();
    void menusHoldTheWindowKeys();
    void tabKeys_data();
    void tabKeys();
    void goToPage_data();
    void goToPage();
    void goToPageNeedsAWiki();
    void splitterRemembered();
    void neverShownWindowLeavesNoPlace();
    void treeTooltipsHoldFullTitles();
    void tipsPanelTitled();
    void zoomRemembered_data();
    void zoomRemembered();

private:
    // Filled once in initTestCase() and deleted with the test object. Tests that add or change
    // pages restore them, because others rely on the exact content, such as z being the second
    // top-level row of the tree.
    QTemporaryDir wiki;
};

// Runs once, before the first init(). The settings are set up first because init() clears whatever
// QSettings() refers to by default.
void TestWindowExtras::initTestCase()
{
    useTestSettings();
    QVERIFY(wiki.isValid());
    // The links put x and y under the category B. The page z is linked from no category, so it
    // gets a top-level row of its own.
    writeFile(wiki.path() + "/category_B", "[[y]] [[x]]");
    writeFile(wiki.path() + "/x", "page x");
    writeFile(wiki.path() + "/y", "page y");
    writeFile(wiki.path() + "/z", "page z");
}

// Runs before every test and before every row of a data table, so each starts with no stored
// geometry, splitter or zoom. It resets only what is stored: state held in memory, such as the
// PageZoom instance, carries over.
void TestWindowExtras::init()
{
    QSettings().clear();
}

// The expected sizes are three quarters of the available width and four fifths of the height,
// rounded down: 1366 x 738 gives 1024 x 590. The result is not below 804 x 467, unless the screen
// itself is smaller.
void TestWindowExtras::comfortableSize_data()
{
    QTest::addColumn<QRect>("available");
    QTest::addColumn<QSize>("expected");
    QTest::newRow("full HD") << QRect(0, 0, 1920, 1050) << QSize(1440, 840);
    QTest::newRow("laptop, second screen on the right")
        << QRect(1920, 0, 1366, 738) << QSize(1024, 590);
    QTest::newRow("4K") << QRect(0, 0, 3840, 2110) << QSize(2880, 1688);
    // Three quarters of 1024 is 768 and four fifths of 560 is 448, both under the minimum, so 804
    // x 467 is used.
    QTest::newRow("small screen keeps the form's size")
        << QRect(0, 0, 1024, 560) << QSize(804, 467);
    // The screen wins over the minimum: 800 x 440 is returned, so the window does not spill over
    // the edges.
    QTest::newRow("screen smaller than the form") << QRect(0, 0, 800, 440) << QSize(800, 440);
    // A null rectangle has width and height 0. It must not be taken for a tiny screen, which would
    // give an empty window.
    QTest::newRow("no screen") << QRect() << QSize(804, 467);
}

void TestWindowExtras::comfortableSize()
{
    QFETCH(QRect, available);
    QFETCH(QSize, expected);
    QCOMPARE(comfortableWindowSize(available), expected);
}

void TestWindowExtras::firstRunSizeForTheScreen()
{
    EditWindow window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QCOMPARE(window.size(), firstRunSize());
    QVERIFY(!window.isMaximized());
}

void TestWindowExtras::geometryRemembered()
{
    // Not the first run's size, inside the screen.
    const QRect chosen(30, 40, 600, 440);
    // If the two sizes were equal, the last comparison could pass with nothing restored.
    QVERIFY(chosen.size() != firstRunSize());
    {
        // The inner block ends the first run: the window is destroyed at its closing brace, and
        // the stored value is read only after that.
        EditWindow window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        window.setGeometry(chosen);
        // The window system may apply a new geometry later, so the comparison is retried until it
        // holds or times out.
        QTRY_COMPARE(window.geometry(), chosen);
    }
    QVERIFY(!QSettings().value("windowGeometry").toByteArray().isEmpty());
    EditWindow again;
    again.show();
    QVERIFY(QTest::qWaitForWindowExposed(&again));
    QCOMPARE(again.geometry(), chosen);
}

void TestWindowExtras::maximizedRemembered()
{
    {
        EditWindow window;
        window.showMaximized();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QTRY_VERIFY(window.isMaximized());
    }
    EditWindow again;
    // A plain show(), so the maximized state can only come from what the first window stored.
    again.show();
    QVERIFY(QTest::qWaitForWindowExposed(&again));
    QVERIFY(again.isMaximized());
}

void TestWindowExtras::unusableGeometryFallsBack()
{
    // The value is present but is not something saveGeometry() produces. It must count as no
    // geometry at all, which gives the first-run size.
    QSettings().setValue("windowGeometry", QByteArray("pas une géométrie"));
    EditWindow window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QCOMPARE(window.size(), firstRunSize());
}

// topLevel and child are row positions in the tree. With 0 and 1 the item is the second child of
// B, which is x; with 1 and -1 it is z itself.
void TestWindowExtras::enterOpensTreeItem_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("topLevel");
    QTest::addColumn<int>("child"); // -1 for the top-level item itself
    QTest::addColumn<QString>("opened");
    // The tree: B (category_B, x, y), then z.
    QTest::newRow("Return on a page") << int(Qt::Key_Return) << 1 << -1 << "z";
    QTest::newRow("Enter of the keypad on a page") << int(Qt::Key_Enter) << 1 << -1 << "z";
    QTest::newRow("Return on a category") << int(Qt::Key_Return) << 0 << -1 << "category_B";
    QTest::newRow("Return on a page of a category") << int(Qt::Key_Return) << 0 << 1 << "x";
}

void TestWindowExtras::enterOpensTreeItem()
{
    QFETCH(int, key);
    QFETCH(int, topLevel);
    QFETCH(int, child);
    QFETCH(QString, opened);

    EditWindow window;
    QVERIFY(showActive(window));
    window.openWiki(wiki.path());
    QTreeWidgetItem *item = tree(window)->topLevelItem(topLevel);
    if (child >= 0) {
        // The row of a page in a category is on view only once its category is expanded.
        item->setExpanded(true);
        item = item->child(child);
    }
    tree(window)->setFocus();
    tree(window)->setCurrentItem(item);
    QTest::keyClick(tree(window), Qt::Key(key));
    QCOMPARE(tabTexts(window), QStringList{opened});

    // The same as a double click: a second time shows the open tab. (The keyboard went to the
    // page opened; the user comes back to the tree.)
    window.openPage(QStringLiteral("y"));
    // With y in front, the key has to bring the first page's tab back. Two tabs afterwards show
    // that no duplicate was opened, and the current tab shows that the switch took place.
    tree(window)->setFocus();
    QTest::keyClick(tree(window), Qt::Key(key));
    QCOMPARE(tabTexts(window), (QStringList{opened, "y"}));
    QCOMPARE(currentTab(window), opened);
}

void TestWindowExtras::enterWithoutCurrentItem()
{
    EditWindow window;
    QVERIFY(showActive(window));
    window.openWiki(wiki.path());
    tree(window)->setFocus();
    // Cleared after the focus is given, not before: a Qt item view that receives the focus without
    // a current item may choose one itself, and Enter would then open it.
    tree(window)->setCurrentItem(nullptr);
    QTest::keyClick(tree(window), Qt::Key_Return);
    QCOMPARE(tabs(window)->count(), 0);
}

// Ctrl+W goes through closeTab: the unsaved page asks, the neighbour becomes current.
void TestWindowExtras::ctrlWClosesCurrentTab()
{
    EditWindow window;
    QVERIFY(showActive(window));
    window.openWiki(wiki.path());
    for (const char *title : {"x", "y", "z"})
        window.openPage(QString::fromLatin1(title));
    tabs(window)->setCurrentIndex(1);
    typeInto(editor(window, 1), QStringLiteral("y modifiée"));

    // The answer is prepared before the key is sent, because the question is modal and keyClick()
    // does not return until it has been answered.
    ModalAnswerer answerer;
    answerer.expectButton(QMessageBox::Save);
    QTest::keyClick(&window, Qt::Key_W, Qt::ControlModifier);
    QCOMPARE(answerer.seen.size(), 1);
    QCOMPARE(readFile(wiki.path() + "/y"), QByteArray("y modifiée"));
    // The saved text is replaced by the original, as later tests use the same file.
    writeFile(wiki.path() + "/y", "page y");
    QCOMPARE(tabTexts(window), (QStringList{"x", "z"}));
    // Closing index 1 of x, y, z leaves z at index 1, so the tab that was on the right becomes
    // current.
    QCOMPARE(currentTab(window), QStringLiteral("z"));

    // From inside the page's text too.
    QVERIFY(showActive(window));
    window.openPage(QStringLiteral("y"));
    auto *text = child<QPlainTextEdit>(currentZone(window), "plainTextEdit");
    currentZone(window)->editMode();
    text->setFocus();
    QTest::keyClick(text, Qt::Key_W, Qt::ControlModifier);
    // This time y was not modified, so it closes without a question; the count of unexpected
    // dialogs below confirms it.
    QCOMPARE(tabTexts(window), (QStringList{"x", "z"}));
    QCOMPARE(answerer.unexpected, 0);

    QSettings().clear();
}

void TestWindowExtras::ctrlWWithoutTabs()
{
    EditWindow window;
    QVERIFY(showActive(window));
    // With no tab to close the key does nothing; in particular it does not close the window.
    QTest::keyClick(&window, Qt::Key_W, Qt::ControlModifier);
    QCOMPARE(tabs(window)->count(), 0);
    QVERIFY(window.isVisible());
}

void TestWindowExtras::ctrlQClosesWindow()
{
    EditWindow window;
    QVERIFY(showActive(window));
    window.openWiki(wiki.path());
    window.openPage(QStringLiteral("x"));
    QTest::keyClick(&window, Qt::Key_Q, Qt::ControlModifier);
    QVERIFY(!window.isVisible());
    // Closing is not destroying: the tab stays until the window goes.
    QCOMPARE(tabTexts(window), QStringList{"x"});
}

// The shortcuts belong to no menu.
// Enter in the tree stays a key of the tree; the window's keys are entries of the menu Page
// (Ctrl+W) and Wiki (Ctrl+Q), each in one menu.
void TestWindowExtras::menusHoldTheWindowKeys()
{
    EditWindow window;
    auto *open = window.findChild<QAction *>("actionOuvrir_la_page");
    QVERIFY(open);
    // An exact comparison: the tree is the one widget that holds this action, so Enter pressed
    // elsewhere in the window does not trigger it.
    QCOMPARE(open->associatedWidgets(), (QList<QWidget *>{tree(window)}));
    const QList<QPair<const char *, const char *>> entries{{"actionFermer_l_onglet", "menuPage"},
                                                           {"actionQuitter", "menuWiki"}};
    for (const auto &entry : entries) {
        auto *action = window.findChild<QAction *>(QLatin1String(entry.first));
        QVERIFY2(action, entry.first);
        // The window holds the action as well as the menu.
        QVERIFY2(action->associatedWidgets().contains(&window), entry.first);
        int menus = 0;
        for (QWidget *widget : action->associatedWidgets())
            menus += qobject_cast<QMenu *>(widget) != nullptr;
        // One menu in total, and the next check finds the action in the named one, so it is in no
        // other.
        QCOMPARE(menus, 1);
        QVERIFY(child<QMenu>(window, entry.second)->actions().contains(action));
    }
    QCOMPARE(window.findChild<QAction *>("actionFermer_l_onglet")->shortcut(),
             QKeySequence(QStringLiteral("Ctrl+W")));
    QCOMPARE(window.findChild<QAction *>("actionQuitter")->shortcut(),
             QKeySequence(QStringLiteral("Ctrl+Q")));
}

// from is the index on screen of the starting tab. Both directions wrap around: forward from 2 (z)
// gives x, backward from 0 (x) gives z.
void TestWindowExtras::tabKeys_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<int>("from");
    QTest::addColumn<QString>("expected");
    const int ctrl = Qt::ControlModifier;
    const int ctrlShift = Qt::ControlModifier | Qt::ShiftModifier;
    // Tabs x, y, z.
    QTest::newRow("Ctrl+Tab shows the next tab") << int(Qt::Key_Tab) << ctrl << 0 << "y";
    QTest::newRow("Ctrl+Tab on the last tab shows the first")
        << int(Qt::Key_Tab) << ctrl << 2 << "x";
    // Qt reports Tab pressed with Shift as Key_Backtab, so these rows send that key together with
    // both modifiers.
    QTest::newRow("Ctrl+Shift+Tab shows the previous tab")
        << int(Qt::Key_Backtab) << ctrlShift << 1 << "x";
    QTest::newRow("Ctrl+Shift+Tab on the first tab shows the last")
        << int(Qt::Key_Backtab) << ctrlShift << 0 << "z";
    QTest::newRow("Ctrl+Page Down shows the next tab") << int(Qt::Key_PageDown) << ctrl << 1 << "z";
    QTest::newRow("Ctrl+Page Down on the last tab shows the first")
        << int(Qt::Key_PageDown) << ctrl << 2 << "x";
    QTest::newRow("Ctrl+Page Up shows the previous tab") << int(Qt::Key_PageUp) << ctrl << 2 << "y";
    QTest::newRow("Ctrl+Page Up on the first tab shows the last")
        << int(Qt::Key_PageUp) << ctrl << 0 << "z";
}

// The keys work from the page's text in edit mode, from the view and from the tree, on the tabs
// in their order on screen.
void TestWindowExtras::tabKeys()
{
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(int, from);
    QFETCH(QString, expected);
    EditWindow window;
    QVERIFY(showActive(window));
    window.openWiki(wiki.path());
    for (const char *title : {"z", "x", "y"})
        window.openPage(QString::fromLatin1(title));
    // The pages were opened as z, x, y; moving the first tab to the end gives x, y, z, the order
    // that the table's indexes refer to.
    tabs(window)->tabBar()->moveTab(0, 2); // x, y, z on screen
    QCOMPARE(tabTexts(window), (QStringList{"x", "y", "z"}));

    // Each press starts again from the same tab, so the three targets are independent of each
    // other. The tab is made current before the focus is given, since a widget on a hidden tab
    // cannot take it yet.
    const auto press = [&](QWidget *target) {
        tabs(window)->setCurrentIndex(from);
        target->setFocus();
        QTest::keyClick(target, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        return currentTab(window);
    };
    WTextZone *zone = editor(window, from);
    zone->editMode();
    QCOMPARE(press(child<QPlainTextEdit>(zone, "plainTextEdit")), expected);
    zone->viewMode();
    QCOMPARE(press(child<QWidget>(zone, "formatedDisplay")), expected);
    QCOMPARE(press(tree(window)), expected);
    // The keys change only which tab is current, not the order of the tabs.
    QCOMPARE(tabTexts(window), (QStringList{"x", "y", "z"}));
}

// down is the number of Down presses sent to the text field before Enter. An empty opened means
// that no tab may be added.
void TestWindowExtras::goToPage_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("down");
    QTest::addColumn<QString>("opened");
    // Letter case is ignored: Y opens the existing page y, not a new page named Y.
    QTest::newRow("the only match") << "Y" << 0 << "y";
    QTest::newRow("the first match") << "B" << 0 << "category_B";
    QTest::newRow("a match inside a title") << "_" << 0 << "category_B";
    // Page is listed before Pages à lire, so one Down moves from the first to the second.
    QTest::newRow("Down in the text moves in the list") << "Page" << 1 << "Pages à lire";
    QTest::newRow("nothing matches: the page is offered, and opens")
        << "inconnue" << 0 << "inconnue";
    QTest::newRow("a title that names no file: nothing opens") << ".cachee" << 0 << "";
}

// Ctrl+J asks for part of a title; Enter opens the chosen page.
void TestWindowExtras::goToPage()
{
    QFETCH(QString, typed);
    QFETCH(int, down);
    QFETCH(QString, opened);
    writeFile(wiki.path() + "/Pages à lire", "");
    writeFile(wiki.path() + "/Page", "");
    EditWindow window;
    QVERIFY(showActive(window));
    window.openWiki(wiki.path());
    window.openPage(QStringLiteral("x"));
    ModalAnswerer answerer;
    QString title;
    // The lambda runs while the dialog is open, inside the keyClick() that sends Ctrl+J. A QVERIFY
    // that fails in it leaves only the lambda, so the title is kept and compared outside, where an
    // empty one stops the test.
    answerer.expect([&](QWidget *w) {
        auto *dialog = qobject_cast<GoToPageDialog *>(w);
        QVERIFY(dialog);
        title = dialog->windowTitle();
        auto *edit = child<QLineEdit>(dialog, "titleEdit");
        // All the keys go to the text field, the Down presses included: the user can choose in the
        // list without leaving the text.
        QTest::keyClicks(edit, typed);
        for (int i = 0; i < down; ++i)
            QTest::keyClick(edit, Qt::Key_Down);
        QTest::keyClick(edit, Qt::Key_Return);
    });
    QTest::keyClick(&window, Qt::Key_J, Qt::ControlModifier);
    QCOMPARE(answerer.pending(), 0);
    QCOMPARE(title, QStringLiteral("Aller à la page"));
    QStringList expected{"x"};
    if (!opened.isEmpty())
        expected << opened;
    QCOMPARE(tabTexts(window), expected);
    QCOMPARE(currentTab(window), expected.last());
    // Only the row "inconnue" gets here: the other titles that open have a file, and the last row
    // opens nothing.
    if (!opened.isEmpty() && !QFile::exists(wiki.path() + "/" + opened)) {
        // A page that has no file asks at closing: discarded.
        answerer.expectButton(QMessageBox::Discard);
        window.closeTab(tabs(window)->currentIndex());
        QCOMPARE(answerer.pending(), 0);
    }
    QFile::remove(wiki.path() + "/Pages à lire");
    QFile::remove(wiki.path() + "/Page");
}

// The state is read from the same action before and after openWiki(), so opening a wiki must
// enable it at once, without the window being shown.
void TestWindowExtras::goToPageNeedsAWiki()
{
    EditWindow window;
    QAction *goTo = action(window, "actionAller_a_la_page");
    QVERIFY(goTo);
    QCOMPARE(goTo->text(), QStringLiteral("&Aller à la page…"));
    QCOMPARE(goTo->shortcut(), QKeySequence(QStringLiteral("Ctrl+J")));
    QVERIFY(!goTo->isEnabled());
    window.openWiki(wiki.path());
    QVERIFY(goTo->isEnabled());
}

// The line between the tree and the tabs comes back where it was left; the tabs take what the
// window gains.
void TestWindowExtras::splitterRemembered()
{
    int treeWidth = 0;
    {
        EditWindow window;
        QVERIFY(showActive(window));
        auto *splitter = child<QSplitter>(window, "splitter");
        // The tabs, or the welcome in their place while no wiki is open.
        QCOMPARE(splitter->widget(1), child<QWidget>(window, "tabArea"));
        QVERIFY(splitter->widget(1)->isAncestorOf(tabs(window)));
        QCOMPARE(splitter->count(), 2);
        const int total = splitter->sizes().at(0) + splitter->sizes().at(1);
        // The two widths add up to the total, so the splitter has nothing left to share out: a
        // total of 1001 gives 537 and 464. The extra 37 pixels keep the line off the exact middle,
        // so a restored width is not mistaken for an even split.
        splitter->setSizes({total / 2 + 37, total - total / 2 - 37});
        treeWidth = splitter->sizes().at(0);
        QCOMPARE(treeWidth, total / 2 + 37);
    }
    QVERIFY(!QSettings().value(QStringLiteral("panelsSplitter")).toByteArray().isEmpty());
    EditWindow window;
    QVERIFY(showActive(window));
    auto *splitter = child<QSplitter>(window, "splitter");
    QCOMPARE(splitter->sizes().at(0), treeWidth);
    window.resize(window.width() + 100, window.height());
    // All of the 100 extra pixels must go to the tabs. The layout may follow the resize later,
    // hence the retry.
    QTRY_COMPARE(splitter->sizes().at(0), treeWidth);

    // A value that is no splitter state leaves the form's widths.
    QSettings().setValue(QStringLiteral("panelsSplitter"), QByteArray("abc"));
    EditWindow other;
    QVERIFY(showActive(other));
    // Only positive widths are required: neither side may be collapsed by the unreadable value.
    QVERIFY(child<QSplitter>(other, "splitter")->sizes().at(0) > 0);
    QVERIFY(child<QSplitter>(other, "splitter")->sizes().at(1) > 0);
}

// A window closed before it came on screen (a first start ended at once) has no place to
// remember: the next start is laid out as a first one, not squeezed to what the unseen window had.
void TestWindowExtras::neverShownWindowLeavesNoPlace()
{
    QSettings().remove(QStringLiteral("windowGeometry"));
    QSettings().remove(QStringLiteral("panelsSplitter"));
    QList<int> firstSizes;
    {
        EditWindow first;
        QVERIFY(showActive(first));
        // Measured on a real first start, as the widths depend on the screen.
        firstSizes = child<QSplitter>(first, "splitter")->sizes();
    }
    // The measuring window stored its own place when it was destroyed. Without this removal the
    // last window would restore it, and the test would pass whatever the unseen window did.
    QSettings().remove(QStringLiteral("windowGeometry"));
    QSettings().remove(QStringLiteral("panelsSplitter"));

    {
        // Built and destroyed at once, without show(). If it stored its geometry or splitter, the
        // comparisons below would find sizes other than those of a first start.
        EditWindow neverShown;
    }
    EditWindow window;
    QVERIFY(showActive(window));
    QCOMPARE(window.size(), firstRunSize());
    QCOMPARE(child<QSplitter>(window, "splitter")->sizes(), firstSizes);
}

// A title too long for the tree's width can still be read in its tooltip. The tooltips are
// gathered in tree order, children indented by two spaces, so that the list can be compared
// directly with treeLines().
void TestWindowExtras::treeTooltipsHoldFullTitles()
{
    const QString longTitle = QStringLiteral("Église Saint-Médard, son orgue et ses vitraux "
                                             "restaurés au fil des siècles");
    writeFile(wiki.path() + "/" + longTitle, "");
    writeFile(wiki.path() + "/category_Paris", "[[" + longTitle.toUtf8() + "]]");
    EditWindow window;
    window.openWiki(wiki.path());
    QStringList tips;
    for (int i = 0; i < tree(window)->topLevelItemCount(); ++i) {
        QTreeWidgetItem *item = tree(window)->topLevelItem(i);
        tips << item->data(0, Qt::ToolTipRole).toString();
        for (int c = 0; c < item->childCount(); ++c)
            tips << QStringLiteral("  ") + item->child(c)->data(0, Qt::ToolTipRole).toString();
    }
    QCOMPARE(tips, treeLines(window));
    QVERIFY(tips.contains(QStringLiteral("  ") + longTitle));
    QFile::remove(wiki.path() + "/" + longTitle);
    QFile::remove(wiki.path() + "/category_Paris");
}

void TestWindowExtras::tipsPanelTitled()
{
    EditWindow window;
    // The window has to be on screen here: isVisible() is false for any child of a window that is
    // not shown.
    QVERIFY(showActive(window));
    auto *box = child<QGroupBox>(window, "tipsBox");
    QCOMPARE(box->title(), QStringLiteral("Astuces"));
    QVERIFY(box->isAncestorOf(child<QLabel>(window, "tipsLabel")));
    QVERIFY(box->isVisible());
    action(window, "actionAstuces")->trigger();
    QVERIFY(!box->isVisible());
    // The action hides the panel alone; the tree stays.
    QVERIFY(tree(window)->isVisible());
}

void TestWindowExtras::zoomRemembered_data()
{
    QTest::addColumn<bool>("editing");
    QTest::newRow("keys in the view") << false;
    QTest::newRow("keys in the plain text") << true;
}

// Ctrl++, Ctrl+- and Ctrl+0 size the text of every tab in both modes; the next run keeps it.
void TestWindowExtras::zoomRemembered()
{
    QFETCH(bool, editing);
    // Gives the plain text size, a slash, then the view size, so one comparison covers both modes.
    // With a normal size of 9, two steps up must read "11/11" as each step is one point.
    const auto sizes = [](WTextZone *zone) {
        return QString::number(child<QWidget>(zone, "plainTextEdit")->font().pointSizeF()) + "/" +
               QString::number(child<QWidget>(zone, "formatedDisplay")->font().pointSizeF());
    };
    const qreal normal = QApplication::font().pointSizeF();
    const auto expected = [normal](int step) {
        return QString::number(normal + step) + "/" + QString::number(normal + step);
    };
    {
        EditWindow window;
        QVERIFY(showActive(window));
        window.openWiki(wiki.path());
        window.openPage(QStringLiteral("x"));
        window.openPage(QStringLiteral("y"));
        WTextZone *zone = currentZone(window);
        QCOMPARE(sizes(zone), expected(0));
        if (editing)
            zone->editMode();
        QWidget *target = child<QWidget>(zone, editing ? "plainTextEdit" : "formatedDisplay");
        target->setFocus();
        QTest::keyClick(target, Qt::Key_Plus, Qt::ControlModifier);
        // Ctrl+= enlarges like Ctrl++, for keyboards where the plus sign needs Shift. The three
        // keys together therefore make three steps.
        QTest::keyClick(target, Qt::Key_Equal, Qt::ControlModifier);
        QTest::keyClick(target, Qt::Key_Plus, Qt::ControlModifier);
        QCOMPARE(sizes(zone), expected(3));
        QTest::keyClick(target, Qt::Key_Minus, Qt::ControlModifier);
        QCOMPARE(sizes(zone), expected(2));
        QCOMPARE(sizes(editor(window, 0)), expected(2)); // the other tab too
        if (editing)
            zone->viewMode();
    }
    QCOMPARE(QSettings().value(QStringLiteral("pageZoom")).toInt(), 2);
    // PageZoom is one instance for the whole process and outlives the window. Put back to 0, it
    // cannot supply the step itself, so the 2 expected below has to come from the stored setting.
    PageZoom::instance()->setStep(0); // as a new run starts
    EditWindow window;
    QVERIFY(showActive(window));
    window.openWiki(wiki.path());
    window.openPage(QStringLiteral("z"));
    QCOMPARE(sizes(currentZone(window)), expected(2));
    auto *view = child<QWidget>(currentZone(window), "formatedDisplay");
    view->setFocus();
    // Besides checking the reset, this leaves the shared zoom at 0, which the next row expects
    // when it starts.
    QTest::keyClick(view, Qt::Key_0, Qt::ControlModifier);
    QCOMPARE(sizes(currentZone(window)), expected(0));
}

// Supplies main(). The moc output is included after it because the Q_OBJECT class is declared in a
// source file, not in a header.
QTEST_MAIN(TestWindowExtras)
#include "tst_windowextras.moc"
