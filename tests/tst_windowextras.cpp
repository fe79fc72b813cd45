#include "app/editwindow.h"
#include "app/windowextras.h"
#include "editor/wtextzone.h"
#include "modalanswerer.h"
#include "testfiles.h"
#include "testsettings.h"
#include "windowdriver.h"

#include <QAction>
#include <QGuiApplication>
#include <QMenu>
#include <QPlainTextEdit>
#include <QScreen>
#include <QTabWidget>
#include <QTreeWidget>
#include <QtTest>

namespace {

QSize firstRunSize()
{
    return comfortableWindowSize(QGuiApplication::primaryScreen()->availableGeometry());
}

// Shows the window and makes it the active one, as window shortcuts need.
bool showActive(EditWindow &w)
{
    w.show();
    QApplication::setActiveWindow(&w);
    return QTest::qWaitForWindowActive(&w);
}

} // namespace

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
    void menusUnchanged();

private:
    QTemporaryDir wiki;
};

void TestWindowExtras::initTestCase()
{
    useTestSettings();
    QVERIFY(wiki.isValid());
    writeFile(wiki.path() + "/category_B", "[[y]] [[x]]");
    writeFile(wiki.path() + "/x", "page x");
    writeFile(wiki.path() + "/y", "page y");
    writeFile(wiki.path() + "/z", "page z");
}

void TestWindowExtras::init()
{
    QSettings().clear();
}

void TestWindowExtras::comfortableSize_data()
{
    QTest::addColumn<QRect>("available");
    QTest::addColumn<QSize>("expected");
    QTest::newRow("full HD") << QRect(0, 0, 1920, 1050) << QSize(1440, 840);
    QTest::newRow("laptop, second screen on the right")
        << QRect(1920, 0, 1366, 738) << QSize(1024, 590);
    QTest::newRow("4K") << QRect(0, 0, 3840, 2110) << QSize(2880, 1688);
    QTest::newRow("small screen keeps the form's size")
        << QRect(0, 0, 1024, 560) << QSize(804, 467);
    QTest::newRow("screen smaller than the form") << QRect(0, 0, 800, 440) << QSize(800, 440);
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
    const QRect chosen(30, 40, 520, 430);
    QVERIFY(chosen.size() != firstRunSize());
    {
        EditWindow window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        window.setGeometry(chosen);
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
    again.show();
    QVERIFY(QTest::qWaitForWindowExposed(&again));
    QVERIFY(again.isMaximized());
}

void TestWindowExtras::unusableGeometryFallsBack()
{
    QSettings().setValue("windowGeometry", QByteArray("pas une géométrie"));
    EditWindow window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QCOMPARE(window.size(), firstRunSize());
}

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
        item->setExpanded(true);
        item = item->child(child);
    }
    tree(window)->setFocus();
    tree(window)->setCurrentItem(item);
    QTest::keyClick(tree(window), Qt::Key(key));
    QCOMPARE(tabTexts(window), QStringList{opened});

    // The same as a double click: a second time shows the open tab.
    window.openPage(QStringLiteral("y"));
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

    ModalAnswerer answerer;
    answerer.expectButton(QMessageBox::Save);
    QTest::keyClick(&window, Qt::Key_W, Qt::ControlModifier);
    QCOMPARE(answerer.seen.size(), 1);
    QCOMPARE(readFile(wiki.path() + "/y"), QByteArray("y modifiée"));
    writeFile(wiki.path() + "/y", "page y");
    QCOMPARE(tabTexts(window), (QStringList{"x", "z"}));
    QCOMPARE(currentTab(window), QStringLiteral("z"));

    // From inside the page's text too.
    QVERIFY(showActive(window));
    window.openPage(QStringLiteral("y"));
    auto *text = child<QPlainTextEdit>(currentZone(window), "plainTextEdit");
    currentZone(window)->editMode();
    text->setFocus();
    QTest::keyClick(text, Qt::Key_W, Qt::ControlModifier);
    QCOMPARE(tabTexts(window), (QStringList{"x", "z"}));
    QCOMPARE(answerer.unexpected, 0);

    QSettings().clear();
}

void TestWindowExtras::ctrlWWithoutTabs()
{
    EditWindow window;
    QVERIFY(showActive(window));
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
void TestWindowExtras::menusUnchanged()
{
    EditWindow window;
    for (const char *name : {"actionOuvrir_la_page", "actionFermer_l_onglet", "actionQuitter"}) {
        auto *action = window.findChild<QAction *>(QLatin1String(name));
        QVERIFY2(action, name);
        QVERIFY2(action->associatedWidgets().size() == 1, name);
        QVERIFY2(!qobject_cast<QMenu *>(action->associatedWidgets().first()), name);
    }
    QCOMPARE(window.findChild<QAction *>("actionFermer_l_onglet")->shortcut(),
             QKeySequence(QStringLiteral("Ctrl+W")));
    QCOMPARE(window.findChild<QAction *>("actionQuitter")->shortcut(),
             QKeySequence(QStringLiteral("Ctrl+Q")));
}

QTEST_MAIN(TestWindowExtras)
#include "tst_windowextras.moc"
