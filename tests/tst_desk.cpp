/*
 * Drives an EditWindow with simulated keys, clicks and triggered actions, then checks the current
 * page, the widget that has the keyboard, the status bar, the dialogs and the menus. Before each
 * row, init() rebuilds a small wiki of three pages in a shared temporary directory, so that rows
 * do not see each other's files. A dialog is met by a function handed to a ModalAnswerer before
 * the action that opens it, and pending() must be back to 0 afterwards. Tables either hold plain
 * expected values or a Move, a function that plays the user's part in the row.
 */
#include "app/editwindow.h"
#include "app/gotopagedialog.h"
#include "app/historyactions.h"
#include "app/menus.h"
#include "app/pagefocus.h"
#include "editor/pagezoom.h"
#include "editor/wtextzone.h"
#include "modalanswerer.h"
#include "testfiles.h"
#include "testsettings.h"
#include "windowdriver.h"

#include <QAbstractButton>
#include <QAction>
#include <QFileDialog>
#include <QInputDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QStatusBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTextBrowser>
#include <QTreeWidget>
#include <QtTest>

#include <functional>

// What the user does in the window, in a row of a table.
using Move = std::function<void(EditWindow &, ModalAnswerer &)>;
// Test tables keep their cells as QVariant, so addColumn<Move>() and QFETCH need the type
// declared. The macro specializes a Qt template and has to stay at global scope, outside the
// anonymous namespace.
Q_DECLARE_METATYPE(Move)

namespace {

// show() returns before the window system has made the window active, and
// QApplication::focusWidget() is null while no window of the application is active. Callers wrap
// the result in QVERIFY, so a window that never becomes active stops the test there rather than at
// a later key press.
bool showActive(EditWindow &w)
{
    w.show();
    QApplication::setActiveWindow(&w);
    return QTest::qWaitForWindowActive(&w);
}

QTreeWidgetItem *treeItem(const QWidget &w, const QString &title)
{
    // Searches nested pages too, not only the top level. With several items of the same title the
    // first one found is returned, and null when there is none.
    const QList<QTreeWidgetItem *> found =
        tree(w)->findItems(title, Qt::MatchExactly | Qt::MatchRecursive);
    return found.isEmpty() ? nullptr : found.first();
}

bool editing(const QWidget &w)
{
    return isEditing(currentZone(w));
}

QString statusMessage(const QWidget &w)
{
    return child<QStatusBar>(w, "statusbar")->currentMessage();
}

// Types in the dialog of « Aller à la page… » and presses Enter after Down pressed `down` times.
ModalAnswerer::Answer goTo(const QString &typed, int down = 0)
{
    // Captures by value: the function runs when the dialog opens, after goTo() has returned and
    // its arguments are gone.
    return [typed, down](QWidget *w) {
        // The dialog has the keyboard, as on a desktop: keys do not reach the window's widgets.
        QApplication::setActiveWindow(w);
        auto *edit = child<QLineEdit>(w, "titleEdit");
        QTest::keyClicks(edit, typed);
        for (int i = 0; i < down; ++i)
            QTest::keyClick(edit, Qt::Key_Down);
        QTest::keyClick(edit, Qt::Key_Return);
    };
}

// Discards the text typed in the pages when the window goes.
void discardAtEnd(ModalAnswerer &answerer)
{
    // Only a message box with a Discard button is clicked; another dialog is left as it is by this
    // function. Tests that leave typed text unsaved call this last and declare the answerer before
    // the window, so that the answerer is destroyed after it.
    answerer.setFallback([](QWidget *modal) {
        auto *box = qobject_cast<QMessageBox *>(modal);
        if (box && box->button(QMessageBox::Discard))
            box->button(QMessageBox::Discard)->click();
    });
}

ModalAnswerer::Answer newPage(const QString &title)
{
    // The title is put in the field directly, without key presses. A failing QVERIFY marks the
    // test as failed but returns from this function only, so the calling test goes on.
    return [title](QWidget *w) {
        auto *dialog = qobject_cast<QInputDialog *>(w);
        QVERIFY(dialog);
        dialog->setTextValue(title);
        dialog->accept();
    };
}

} // namespace

// Qt Test runs the private slots in the order they are declared: initTestCase() once, then for
// each test its _data() function, which fills the table, and init() followed by the test for each
// row.
class TestDesk : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void keyboardFollowsThePage_data();
    void keyboardFollowsThePage();
    void pageActionsActOnThePageShown_data();
    void pageActionsActOnThePageShown();
    void emptyPageSaysHowToWriteIt_data();
    void emptyPageSaysHowToWriteIt();
    void newWikiStartsWriting();
    void goToPageOffersToCreate_data();
    void goToPageOffersToCreate();
    void menusShowEveryCommand_data();
    void menusShowEveryCommand();
    void menusAroundTheFormsMenus();
    void pageEntriesActOnTheCurrentPage();
    void readmeKeysAreTheMenus();

private:
    // Created with the test object and deleted with it, so the same path serves all the rows and
    // init() has to empty it.
    QTemporaryDir dir;
};

void TestDesk::initTestCase()
{
    // Has to come before the first init(), which clears whatever settings QSettings() then
    // designates.
    useTestSettings();
    QVERIFY(dir.isValid());
}

void TestDesk::init()
{
    QSettings().clear();
    // « Nouveau » is the directory made by newWikiStartsWriting(). QFile::remove() does not delete
    // directories, so it goes first and separately; when it does not exist nothing happens.
    QDir(dir.path() + "/Nouveau").removeRecursively();
    for (const QString &name : entries(dir.path()))
        QFile::remove(dir.path() + "/" + name);
    writeFile(dir.path() + "/Accueil", "Bienvenue");
    writeFile(dir.path() + "/Jardin", "Potager");
    writeFile(dir.path() + "/Recettes", "Soupe");
    // The zoom step lives in a single instance that outlasts the windows. Without the reset, a
    // test stopped at step 2 would leave it to the next one, and pageEntriesActOnTheCurrentPage()
    // counts from 0.
    PageZoom::instance()->setStep(0);
}

// Tabs « Accueil » (view), « Jardin » (edit) and « Recettes » (view); the move starts from the
// tab `start` with the keyboard in the page tree.
void TestDesk::keyboardFollowsThePage_data()
{
    QTest::addColumn<int>("start");
    QTest::addColumn<Move>("move");
    QTest::addColumn<QString>("page");
    QTest::addColumn<bool>("edit");
    // The focus widget is looked up when the move runs, not when the table is filled, as no window
    // exists yet at that time. The key goes where the user's would, here the page tree.
    const auto key = [](int key, Qt::KeyboardModifiers modifiers) {
        return Move([key, modifiers](EditWindow &, ModalAnswerer &) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key(key), modifiers);
        });
    };
    const auto clickTab = [](int index) {
        return Move([index](EditWindow &w, ModalAnswerer &) {
            QTabBar *bar = tabs(w)->tabBar();
            // tabRect() is in the coordinates of the tab bar, so the click is sent to the bar and
            // not to the tab widget.
            QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(index).center());
        });
    };
    QTest::newRow("Ctrl+Tab to a page in edit mode")
        << 0 << key(Qt::Key_Tab, Qt::ControlModifier) << "Jardin" << true;
    QTest::newRow("Ctrl+Tab to a page in view mode")
        << 1 << key(Qt::Key_Tab, Qt::ControlModifier) << "Recettes" << false;
    // Qt reports Shift+Tab as Key_Backtab, hence this key rather than Key_Tab with Shift.
    QTest::newRow("Ctrl+Shift+Tab")
        << 2 << key(Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier) << "Jardin" << true;
    QTest::newRow("Ctrl+Page Down")
        << 0 << key(Qt::Key_PageDown, Qt::ControlModifier) << "Jardin" << true;
    QTest::newRow("Ctrl+Page Up") << 1 << key(Qt::Key_PageUp, Qt::ControlModifier) << "Accueil"
                                  << false;
    QTest::newRow("a click on another tab") << 0 << clickTab(1) << "Jardin" << true;
    // The current index does not change here, so QTabWidget emits no currentChanged(); the
    // keyboard must leave the tree all the same.
    QTest::newRow("a click on the current tab") << 1 << clickTab(1) << "Jardin" << true;
    QTest::newRow("Ctrl+D to edit")
        << 0 << key(Qt::Key_D, Qt::ControlModifier) << "Accueil" << true;
    // Tab 1 starts in edit mode, so the same key as in the row above leads to the view and `edit`
    // is false.
    QTest::newRow("Ctrl+D back to the view")
        << 1 << key(Qt::Key_D, Qt::ControlModifier) << "Jardin" << false;
    // Tab 0 is « Accueil ». Once it is closed « Jardin » moves from index 1 to 0, and it is still
    // in edit mode.
    QTest::newRow("Ctrl+W closes the current tab")
        << 0 << key(Qt::Key_W, Qt::ControlModifier) << "Jardin" << true;
    QTest::newRow("the close button of another tab")
        << 1 << Move([](EditWindow &w, ModalAnswerer &) {
               QTabBar *bar = tabs(w)->tabBar();
               // The style decides on which side of a tab the close button stands, so both are
               // tried. Tab 2 is « Recettes »: the current tab stays « Jardin », but the click on
               // the button must not keep the keyboard.
               QWidget *button = bar->tabButton(2, QTabBar::RightSide);
               if (!button)
                   button = bar->tabButton(2, QTabBar::LeftSide);
               QVERIFY(button);
               QTest::mouseClick(button, Qt::LeftButton);
           })
        << "Jardin" << true;
    QTest::newRow("« Aller à la page… » to another page")
        << 0 << Move([](EditWindow &, ModalAnswerer &answerer) {
               // The answer is registered before the key press, because the dialog opens as a
               // result of it.
               answerer.expect(goTo("Recettes"));
               QTest::keyClick(QApplication::focusWidget(), Qt::Key_J, Qt::ControlModifier);
           })
        << "Recettes" << false;
    QTest::newRow("« Aller à la page… » to the page shown")
        << 1 << Move([](EditWindow &, ModalAnswerer &answerer) {
               answerer.expect(goTo("Jardin"));
               QTest::keyClick(QApplication::focusWidget(), Qt::Key_J, Qt::ControlModifier);
           })
        << "Jardin" << true;
    // « Idées » has no file, and such a page opens in view mode, hence `edit` false.
    QTest::newRow("« Nouvelle page »") << 0 << Move([](EditWindow &, ModalAnswerer &answerer) {
        answerer.expect(newPage("Idées"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_N, Qt::ControlModifier);
    }) << "Idées" << false;
    QTest::newRow("a double click in the tree") << 0 << Move([](EditWindow &w, ModalAnswerer &) {
        QTreeWidget *t = tree(w);
        // visualItemRect() is in the coordinates of the viewport, which is also the widget that
        // receives the mouse events of an item view; clicking the tree itself would miss the item.
        const QRect place = t->visualItemRect(treeItem(w, "Jardin"));
        QTest::mouseClick(t->viewport(), Qt::LeftButton, {}, place.center());
        QTest::mouseDClick(t->viewport(), Qt::LeftButton, {}, place.center());
    }) << "Jardin" << true;
    QTest::newRow("a double click in the tree on the page shown")
        << 1 << Move([](EditWindow &w, ModalAnswerer &) {
               // « Jardin » is already the current tab, so no tab changes and the double click has
               // only the keyboard to move.
               QTreeWidget *t = tree(w);
               const QRect place = t->visualItemRect(treeItem(w, "Jardin"));
               QTest::mouseClick(t->viewport(), Qt::LeftButton, {}, place.center());
               QTest::mouseDClick(t->viewport(), Qt::LeftButton, {}, place.center());
           })
        << "Jardin" << true;
    QTest::newRow("Enter in the tree") << 0 << Move([](EditWindow &w, ModalAnswerer &) {
        // Return acts on the current item of the tree, so the item is chosen first.
        tree(w)->setCurrentItem(treeItem(w, "Recettes"));
        QTest::keyClick(tree(w), Qt::Key_Return);
    }) << "Recettes" << false;
}

// Wherever the keyboard was, it lands in the current page: a letter typed goes into its text in
// edit mode; in view mode the page's Ctrl+F opens its find bar, and the letter changes no page.
void TestDesk::keyboardFollowsThePage()
{
    QFETCH(int, start);
    QFETCH(Move, move);
    QFETCH(QString, page);
    QFETCH(bool, edit);
    ModalAnswerer answerer;
    EditWindow w;
    QVERIFY(showActive(w));
    w.openWiki(dir.path());
    for (const char *title : {"Accueil", "Jardin", "Recettes"})
        w.openPage(QString::fromUtf8(title));
    // The pages were opened in order, so index 1 is « Jardin », the only one put in edit mode. The
    // expected values of the table rest on this.
    editor(w, 1)->editMode();
    tabs(w)->setCurrentIndex(start);
    tree(w)->setFocus();
    // Guards the starting point: if the keyboard were already in the page, a move that does
    // nothing for it could pass.
    QVERIFY(tree(w)->hasFocus());

    move(w, answerer);
    // The desktop gives the window its keyboard back when a dialog closes.
    if (QApplication::activeWindow() != &w)
        QApplication::setActiveWindow(&w);
    // The QTRY macros run the event loop until the values match or time runs out, so a change of
    // tab or focus that comes through a later event is accepted.
    QTRY_COMPARE(currentTab(w), page);
    QTRY_COMPARE(editing(w), edit);
    // An answer still pending means that the dialog of the move never opened.
    QCOMPARE(answerer.pending(), 0);
    QTRY_COMPARE(QApplication::focusWidget(), keyboardPlace(currentZone(w)));

    // Texts are kept by title and not by index, since a move may have closed or added a tab. The
    // tabs must therefore have distinct titles.
    QMap<QString, QString> before;
    for (int i = 0; i < tabs(w)->count(); ++i)
        before.insert(tabs(w)->tabText(i), editorText(w, i));
    // The letter goes in at the start of the text: with « Jardin » in edit mode, "Potager" becomes
    // "qPotager" and the texts of the other tabs stay equal to those in `before`.
    QTest::keyClicks(QApplication::focusWidget(), "q");
    for (int i = 0; i < tabs(w)->count(); ++i) {
        const QString title = tabs(w)->tabText(i);
        const QString expected =
            title == page && edit ? QStringLiteral("q") + before.value(title) : before.value(title);
        QCOMPARE(editorText(w, i), expected);
    }
    if (!edit) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_F, Qt::ControlModifier);
        // The bar is looked up inside the current zone, so a find bar opened in another tab would
        // not satisfy the check.
        QVERIFY(child<QWidget>(currentZone(w), "findBar")->isVisible());
    }
    discardAtEnd(answerer);
}

// Tabs « Accueil » and « Jardin », « Jardin » shown, « Accueil » chosen in the tree: a page action
// acts on « Jardin » unless the tree has the keyboard, and its dialog names the page.
void TestDesk::pageActionsActOnThePageShown_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("key");
    QTest::addColumn<bool>("inTree");
    QTest::addColumn<QString>("page");
    const struct
    {
        const char *row;
        const char *name;
        // 0 stands for no key: the test then triggers the action, or calls the slot, given by
        // `name`. With a key, `name` is not used.
        int key;
    } actions[] = {
        {"rename (F2)", "actionRenommer_la_page", Qt::Key_F2},
        {"delete", "actionSupprimer_la_page", 0},
        // Ctrl+Shift+H and the entry run this slot once the history is on.
        {"page history", "showCurrentPageHistory", 0},
        {"PDF", "actionExporter_la_page_en_PDF", 0},
    };
    for (const auto &a : actions) {
        QTest::newRow(qPrintable(QString::fromUtf8(a.row) + ", keyboard in the page"))
            << a.name << a.key << false << "Jardin";
        // Same action, but the keyboard is in the tree, where « Accueil » is chosen: the expected
        // page is that one and not the page shown. The four actions thus give eight rows.
        QTest::newRow(qPrintable(QString::fromUtf8(a.row) + ", keyboard in the tree"))
            << a.name << a.key << true << "Accueil";
    }
}

void TestDesk::pageActionsActOnThePageShown()
{
    QFETCH(QString, name);
    QFETCH(int, key);
    QFETCH(bool, inTree);
    QFETCH(QString, page);
    EditWindow w;
    QVERIFY(showActive(w));
    w.openWiki(dir.path());
    w.openPage(QStringLiteral("Accueil"));
    w.openPage(QStringLiteral("Jardin"));
    // Makes the tree and the tabs disagree, « Accueil » chosen in one and « Jardin » shown in the
    // other; otherwise the test could not tell which of the two the action followed.
    tree(w)->setCurrentItem(treeItem(w, "Accueil"));
    if (inTree)
        tree(w)->setFocus();
    else
        keyboardPlace(currentZone(w))->setFocus();

    QString said;
    ModalAnswerer answerer;
    // Gathers the places where these dialogs can name their page: window title, message text,
    // proposed file and title field. `said` is captured by reference and declared before the
    // answerer, so it outlives it.
    answerer.expect([&said](QWidget *modal) {
        said = modal->windowTitle();
        if (auto *box = qobject_cast<QMessageBox *>(modal))
            said += " " + box->text();
        if (auto *files = qobject_cast<QFileDialog *>(modal))
            said += " " + files->selectedFiles().join(" ");
        if (auto *edit = modal->findChild<QLineEdit *>("lineEditTitre"))
            said += " " + edit->text();
        // Refusing the dialog keeps the rename, the deletion or the export from taking place,
        // which the list of files confirms at the end.
        qobject_cast<QDialog *>(modal)->reject();
    });
    // Three ways in: a real key press when the row has one, a menu action when the name starts
    // with "action", and otherwise a slot of HistoryActions called by name.
    if (key)
        QTest::keyClick(QApplication::focusWidget(), Qt::Key(key));
    else if (name.startsWith("action"))
        action(w, qPrintable(name))->trigger();
    else
        QMetaObject::invokeMethod(w.findChild<HistoryActions *>(), qPrintable(name));
    QTRY_COMPARE(answerer.pending(), 0);
    // Checking that the other title is absent matters as much: a dialog naming both pages, or the
    // wrong one, fails.
    const QString other = page == "Jardin" ? "Accueil" : "Jardin";
    QVERIFY2(said.contains(page) && !said.contains(other), qPrintable(said));
    QCOMPARE(entries(dir.path()), (QStringList{"Accueil", "Jardin", "Recettes"}));
}

void TestDesk::emptyPageSaysHowToWriteIt_data()
{
    // Each row opens « Semis », which init() does not write, by a different path: the two
    // overloads of openPage(), then the two dialogs.
    QTest::addColumn<Move>("open");
    QTest::newRow("a title") << Move(
        [](EditWindow &w, ModalAnswerer &) { w.openPage(QStringLiteral("Semis")); });
    QTest::newRow("a link") << Move(
        [](EditWindow &w, ModalAnswerer &) { w.openPage(QUrl(QStringLiteral("Semis"))); });
    QTest::newRow("« Nouvelle page »") << Move([](EditWindow &w, ModalAnswerer &answerer) {
        answerer.expect(newPage("Semis"));
        action(w, "actionNouveau")->trigger();
    });
    QTest::newRow("« Aller à la page… »") << Move([](EditWindow &w, ModalAnswerer &answerer) {
        answerer.expect(goTo("Semis"));
        action(w, "actionAller_a_la_page")->trigger();
    });
}

// A page without a file opens in view mode, and the status bar says how to write it; an
// existing page, or the same page in edit mode, does not.
void TestDesk::emptyPageSaysHowToWriteIt()
{
    QFETCH(Move, open);
    ModalAnswerer answerer;
    EditWindow w;
    QVERIFY(showActive(w));
    w.openWiki(dir.path());
    w.openPage(QStringLiteral("Accueil"));
    // An existing page shows no hint, so the message found after the move can only have come with
    // « Semis ».
    QVERIFY(statusMessage(w) != PageFocus::emptyPageHint());
    open(w, answerer);
    QCOMPARE(answerer.pending(), 0);
    // A dialog of the move may have taken the activation. It is given back here, or focusWidget()
    // would be of no use for the keys sent below.
    QApplication::setActiveWindow(&w);
    QCOMPARE(currentTab(w), QStringLiteral("Semis"));
    QVERIFY(!editing(w));
    // The wording is written out once here; the later checks compare with emptyPageHint(), so a
    // change of wording has to be made in this line too.
    QCOMPARE(statusMessage(w), QStringLiteral("Page vide : Ctrl+D pour l'écrire"));
    // Looking at an empty page must not create its file.
    QVERIFY(!QFile::exists(dir.path() + "/Semis"));

    // The hint follows the current tab: gone on « Accueil » at index 0, back on « Semis » at index
    // 1, then gone for good once the page is in edit mode.
    tabs(w)->setCurrentIndex(0);
    QVERIFY(statusMessage(w).isEmpty());
    tabs(w)->setCurrentIndex(1);
    QCOMPARE(statusMessage(w), PageFocus::emptyPageHint());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_D, Qt::ControlModifier);
    QTRY_VERIFY(editing(w));
    QVERIFY(statusMessage(w).isEmpty());
    QTest::keyClicks(QApplication::focusWidget(), "Radis");
    QCOMPARE(editorText(w, 1), QStringLiteral("Radis"));
    discardAtEnd(answerer);
}

// « Créer un wiki… » opens its page « Accueil » in edit mode, the keyboard in its text: nothing
// to hint.
void TestDesk::newWikiStartsWriting()
{
    ModalAnswerer answerer;
    EditWindow w;
    QVERIFY(showActive(w));
    w.createWiki(dir.path() + "/Nouveau");
    QCOMPARE(currentTab(w), QStringLiteral("Accueil"));
    QVERIFY(editing(w));
    // Only the hint is excluded; another message in the status bar is accepted here.
    QVERIFY(statusMessage(w) != PageFocus::emptyPageHint());
    QCOMPARE(QApplication::focusWidget(), keyboardPlace(currentZone(w)));
    discardAtEnd(answerer);
}

void TestDesk::goToPageOffersToCreate_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("down");
    // `listed` is the whole content of the list once the title is typed, before Down is pressed.
    // An empty `opened` means that no tab may open.
    QTest::addColumn<QStringList>("listed");
    QTest::addColumn<QString>("opened");
    const QString create = QStringLiteral("Créer la page « %1 »");
    QTest::newRow("no page has the title: the offer alone")
        << "Semis" << 0 << QStringList{create.arg("Semis")} << "Semis";
    QTest::newRow("part of a title: the page first, the offer last")
        << "Jar" << 0 << QStringList{"Jardin", create.arg("Jar")} << "Jardin";
    // Typing "Jar" lists « Jardin » and then the offer, with the first row taken by default. One
    // Down moves to the offer, so Return opens « Jar » instead of « Jardin ».
    QTest::newRow("Down to the offer")
        << "Jar" << 1 << QStringList{"Jardin", create.arg("Jar")} << "Jar";
    QTest::newRow("an existing title: no offer")
        << "Jardin" << 0 << QStringList{"Jardin"} << "Jardin";
    // The offer and the tab both have the trimmed title, "Semis", not the text as typed.
    QTest::newRow("spaces around the title are left out")
        << "  Semis " << 0 << QStringList{create.arg("Semis")} << "Semis";
    QTest::newRow("a title that names no file: nothing to offer")
        << "a/b" << 0 << QStringList() << "";
}

void TestDesk::goToPageOffersToCreate()
{
    QFETCH(QString, typed);
    QFETCH(int, down);
    QFETCH(QStringList, listed);
    QFETCH(QString, opened);
    ModalAnswerer answerer;
    EditWindow w;
    QVERIFY(showActive(w));
    w.openWiki(dir.path());
    QStringList seen;
    // Does the work of goTo() but reads the list between the typing and the Down and Return keys,
    // which goTo() gives no chance to do. Capturing the locals by reference works because the
    // dialog is answered before the test function ends.
    answerer.expect([&](QWidget *modal) {
        QApplication::setActiveWindow(modal);
        auto *edit = child<QLineEdit>(modal, "titleEdit");
        QTest::keyClicks(edit, typed);
        auto *list = child<QListWidget>(modal, "titleList");
        for (int i = 0; i < list->count(); ++i)
            seen << list->item(i)->text();
        for (int i = 0; i < down; ++i)
            QTest::keyClick(edit, Qt::Key_Down);
        QTest::keyClick(edit, Qt::Key_Return);
    });
    QTest::keyClick(&w, Qt::Key_J, Qt::ControlModifier);
    QCOMPARE(answerer.pending(), 0);
    QCOMPARE(seen, listed);
    // The wiki opens without a tab, so the chosen page must be the only one, or there must be
    // none.
    QCOMPARE(tabTexts(w), opened.isEmpty() ? QStringList() : QStringList{opened});
    // Choosing the offer opens a tab but writes no file, so the directory still has its three
    // pages.
    QCOMPARE(entries(dir.path()), (QStringList{"Accueil", "Jardin", "Recettes"}));
    discardAtEnd(answerer);
}

void TestDesk::menusShowEveryCommand_data()
{
    QTest::addColumn<QString>("menu");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("text");
    // All the shortcuts of the entry in their order, joined by ", ", such as "Ctrl++, Ctrl+=" for
    // two of them; empty when the entry has none.
    QTest::addColumn<QString>("keys");
    const struct
    {
        const char *menu, *name, *text, *keys;
    } entries[] = {
        {"menuWiki", "actionOuvrir", "&Ouvrir wiki", "Ctrl+O"},
        {"menuWiki", "actionNouveau", "&Nouvelle page", "Ctrl+N"},
        {"menuWiki", "actionAller_a_la_page", "&Aller à la page…", "Ctrl+J"},
        {"menuWiki", "actionExporter_en_HTML", "&Exporter en HTML", "Ctrl+E"},
        {"menuWiki", "actionGenIndex", "&Générer une page d'index", "Ctrl+G"},
        {"menuWiki", "actionQuitter", "Quitter", "Ctrl+Q"},
        {"menuEdition", "actionAnnuler", "&Annuler", "Ctrl+Z"},
        {"menuEdition", "actionRetablir", "&Rétablir", "Ctrl+Shift+Z"},
        {"menuEdition", "actionRechercher", "Rec&hercher dans la page…", "Ctrl+F"},
        {"menuEdition", "actionOccurrence_suivante", "Occurrence &suivante", "F3"},
        {"menuEdition", "actionOccurrence_precedente", "Occurrence &précédente", "Shift+F3"},
        {"menuEdition", "actionRemplacer_dans_la_page", "R&emplacer…", "Ctrl+H"},
        {"menuEdition", "actionZoom_avant", "&Zoom avant", "Ctrl++, Ctrl+="},
        {"menuEdition", "actionZoom_arriere", "Zoom a&rrière", "Ctrl+-"},
        {"menuEdition", "actionTaille_normale_du_texte", "Taille &normale", "Ctrl+0"},
        {"menuPage", "actionModifier_ou_voir_la_page", "&Modifier ou voir la page", "Ctrl+D"},
        {"menuPage", "actionEnregistrer", "&Enregistrer", "Ctrl+S"},
        {"menuPage", "actionRenommer_la_page", "Re&nommer la page…", "F2"},
        {"menuPage", "actionSupprimer_la_page", "&Supprimer la page…", ""},
        {"menuPage", "actionAnnuler_le_renommage", "Annuler le renommage", ""},
        {"menuPage", "actionHistorique_de_la_page", "Historique de la &page", "Ctrl+Shift+H"},
        {"menuPage", "actionImprimer", "Imprimer…", "Ctrl+P"},
        {"menuPage", "actionExporter_la_page_en_PDF", "Exporter la page en PDF…", ""},
        {"menuPage", "actionOnglet_suivant", "Onglet suivant", "Ctrl+Tab, Ctrl+PgDown"},
        {"menuPage", "actionOnglet_precedent", "Onglet précédent",
         "Ctrl+Shift+Tab, Ctrl+Shift+Backtab, Ctrl+PgUp"},
        {"menuPage", "actionFermer_l_onglet", "Fermer l'onglet", "Ctrl+W"},
        {"menuAffichage", "actionRecherche", "Recherche", "Ctrl+Shift+F"},
        {"menuAide", "actionRaccourcis_clavier", "&Raccourcis clavier", "F1"},
        {"menuAide", "actionMise_en_forme_des_pages", "&Mise en forme des pages", ""},
    };
    for (const auto &e : entries)
        QTest::newRow(e.name) << e.menu << e.name << QString::fromUtf8(e.text)
                              << QString::fromUtf8(e.keys);
}

void TestDesk::menusShowEveryCommand()
{
    QFETCH(QString, menu);
    QFETCH(QString, name);
    QFETCH(QString, text);
    QFETCH(QString, keys);
    EditWindow w;
    QAction *entry = action(w, qPrintable(name));
    QVERIFY(entry);
    QVERIFY(child<QMenu>(w, qPrintable(menu))->actions().contains(entry));
    QCOMPARE(entry->text(), text);
    QStringList shortcuts;
    // The portable form does not vary with the platform or the language, unlike the native one, so
    // the table can hold plain text.
    for (const QKeySequence &key : entry->shortcuts())
        shortcuts << key.toString(QKeySequence::PortableText);
    QCOMPARE(shortcuts.join(", "), keys);
    // Each entry is in one menu only.
    int menus = 0;
    // An action may also be attached to widgets that are not menus, such as a toolbar or the
    // window. The cast is null for these, and each menu adds 1.
    for (QWidget *widget : entry->associatedWidgets())
        menus += qobject_cast<QMenu *>(widget) != nullptr;
    QCOMPARE(menus, 1);
}

// The form's menus keep their entries in their order, the new menus stand around them.
void TestDesk::menusAroundTheFormsMenus()
{
    EditWindow w;
    QStringList titles;
    for (QAction *menu : w.menuBar()->actions())
        titles << menu->text();
    QCOMPARE(titles,
             (QStringList{"&Wiki", "Édi&tion", "&Page", "&Affichage", "À propos", "A&ide"}));
    // Each Alt key opens one thing: a menu, or a button of the welcome.
    QStringList mnemonics;
    QStringList texts = titles;
    for (QAbstractButton *button : w.findChildren<QAbstractButton *>())
        texts << button->text();
    for (const QString &text : texts) {
        // Takes the letter after the first '&': "Édi&tion" gives "t" and "A&ide" gives "i", while
        // "À propos" has none. A doubled "&&" displays an ampersand and marks no key, so it is
        // skipped.
        const int at = text.indexOf('&');
        if (at >= 0 && at + 1 < text.size() && text[at + 1] != '&') {
            const QString key = text.mid(at + 1, 1).toLower();
            QVERIFY2(!mnemonics.contains(key), qPrintable(text));
            mnemonics << key;
        }
    }
    // Also proves that the buttons of the welcome were found: none of the menu titles has this
    // letter, and without the buttons the search for duplicates would cover the menus alone.
    QVERIFY(mnemonics.contains("d")); // « &Découvrir l'exemple »
    const QList<QAction *> wiki = child<QMenu>(w, "menuWiki")->actions();
    int last = -1;
    for (const char *name :
         {"actionOuvrir", "actionNouveau", "actionExporter_en_HTML", "actionGenIndex"}) {
        const int at = wiki.indexOf(action(w, name));
        // indexOf() gives -1 for an entry that is not in the menu. As `last` starts at -1 and only
        // grows, a missing entry fails as well as a misplaced one. Other entries may stand between
        // these four.
        QVERIFY2(at > last, name);
        last = at;
    }
    QCOMPARE(child<QMenu>(w, "menuA_propos")->actions(),
             (QList<QAction *>{action(w, "action_de_Qt"), action(w, "action_de_Pluvo")}));
    // A separator may not be first, last or next to another one, which happens easily when entries
    // are inserted around existing ones. A menu without entries passes, as the inner loop does not
    // run.
    for (QMenu *menu : w.menuBar()->findChildren<QMenu *>()) {
        const QList<QAction *> entries = menu->actions();
        for (int i = 0; i < entries.size(); ++i) {
            const bool doubled =
                i > 0 && entries[i]->isSeparator() && entries[i - 1]->isSeparator();
            const bool atAnEnd = (i == 0 || i == entries.size() - 1) && entries[i]->isSeparator();
            QVERIFY2(!doubled && !atAnEnd, qPrintable(menu->objectName()));
        }
    }
}

// The entries of the page's keys, chosen in the menu, do what the keys do in the current page;
// the keys still work in the page.
void TestDesk::pageEntriesActOnTheCurrentPage()
{
    EditWindow w;
    QVERIFY(showActive(w));
    w.openWiki(dir.path());
    w.openPage(QStringLiteral("Accueil"));
    w.openPage(QStringLiteral("Jardin"));

    action(w, "actionModifier_ou_voir_la_page")->trigger();
    QVERIFY(editing(w));
    QCOMPARE(QApplication::focusWidget(), keyboardPlace(currentZone(w)));
    QTest::keyClicks(QApplication::focusWidget(), "Les ");
    // The keyboard starts at the beginning of the text, so "Les " goes before "Potager".
    QCOMPARE(editorText(w, 1), QStringLiteral("Les Potager"));
    // The signal is sent by hand, since triggering actions never opens the menu: the state of its
    // entries is read as it would be just after opening.
    child<QMenu>(w, "menuEdition")->aboutToShow();
    QVERIFY(action(w, "actionAnnuler")->isEnabled());
    // One undo takes back the four typed characters together, and one redo restores them.
    action(w, "actionAnnuler")->trigger();
    QCOMPARE(editorText(w, 1), QStringLiteral("Potager"));
    action(w, "actionRetablir")->trigger();
    QCOMPARE(editorText(w, 1), QStringLiteral("Les Potager"));
    action(w, "actionEnregistrer")->trigger();
    // Saving writes the file and leaves the page in edit mode. With nothing left unsaved, this
    // test needs no ModalAnswerer when it goes back to the view or closes the tabs.
    QCOMPARE(readFile(dir.path() + "/Jardin"), QByteArray("Les Potager"));
    QVERIFY(editing(w));
    action(w, "actionModifier_ou_voir_la_page")->trigger();
    QVERIFY(!editing(w));
    QCOMPARE(QApplication::focusWidget(), keyboardPlace(currentZone(w)));

    auto *findBar = child<QWidget>(currentZone(w), "findBar");
    action(w, "actionRechercher")->trigger();
    QVERIFY(findBar->isVisible());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    QVERIFY(!findBar->isVisible());
    // Escape has closed the bar and the keyboard must be in the page again, otherwise Ctrl+F sent
    // to the focus widget would not reopen it.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F, Qt::ControlModifier);
    QVERIFY(findBar->isVisible());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);

    action(w, "actionZoom_avant")->trigger();
    // Menu and key act on the same step: the menu takes it from 0 to 1, the key to 2, then the
    // menu back to 1 and to 0.
    QCOMPARE(PageZoom::instance()->step(), 1);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Plus, Qt::ControlModifier);
    QCOMPARE(PageZoom::instance()->step(), 2);
    action(w, "actionZoom_arriere")->trigger();
    QCOMPARE(PageZoom::instance()->step(), 1);
    action(w, "actionTaille_normale_du_texte")->trigger();
    QCOMPARE(PageZoom::instance()->step(), 0);

    // Without a page, the page's entries are greyed.
    w.closeTab(1);
    // Closed from the last to the first, so that the index of the remaining tab does not shift.
    w.closeTab(0);
    child<QMenu>(w, "menuPage")->aboutToShow();
    QVERIFY(!action(w, "actionModifier_ou_voir_la_page")->isEnabled());
    // This entry is in « Édition », whose aboutToShow() was last sent while a page was open; only
    // that of « Page » is sent after the tabs are closed.
    QVERIFY(!action(w, "actionRechercher")->isEnabled());
}

// The README's table of keys is the menus' entries with keys, in their order; « Aide >
// Raccourcis clavier » shows the same.
void TestDesk::readmeKeysAreTheMenus()
{
    // PLUVO_SOURCE_DIR must be defined by the build as a string literal, since it is joined to the
    // file name at compile time.
    QFile readme(QStringLiteral(PLUVO_SOURCE_DIR "/README.md"));
    QVERIFY(readme.open(QIODevice::ReadOnly | QIODevice::Text));
    QStringList table;
    bool inTable = false;
    for (const QString &line : QString::fromUtf8(readme.readAll()).split('\n')) {
        // The header row must match this text exactly, spacing included; otherwise `table` stays
        // empty. The rows that follow are read up to the first line that does not start with '|'.
        if (line.startsWith(QLatin1String("| Menu | Entry | Keys |"))) {
            inTable = true;
            continue;
        }
        if (!inTable || line.startsWith(QLatin1String("|---")))
            continue;
        if (!line.startsWith('|'))
            break;
        QStringList cells = line.split('|');
        for (QString &cell : cells)
            cell = cell.trimmed();
        // The outer bars give an empty cell at each end: "| A | B | C |" splits into five cells,
        // of which 1 to 3 are kept and joined as "A | B | C". A '|' inside a cell would shift the
        // columns.
        table << cells.mid(1, 3).join(" | ");
    }
    EditWindow w;
    QStringList menus;
    for (const MenuKey &key : menuKeys(w.menuBar()))
        menus << key.menu + " | " + key.entry + " | " + key.keys;
    // The lists are compared whole, so a new shortcut, a renamed entry or a changed order in the
    // menus needs the same change in the README.
    QCOMPARE(table, menus);

    QString help;
    ModalAnswerer answerer;
    answerer.expect([&help](QWidget *modal) {
        // The text is copied before the dialog is closed, and the checks are made on the copy.
        help = child<QTextBrowser>(modal, "helpText")->toPlainText();
        qobject_cast<QDialog *>(modal)->reject();
    });
    action(w, "actionRaccourcis_clavier")->trigger();
    QCOMPARE(answerer.pending(), 0);
    // Only presence is checked here, not order: each set of keys and each "menu > entry" must
    // appear somewhere in the help.
    for (const MenuKey &key : menuKeys(w.menuBar())) {
        QVERIFY2(help.contains(key.keys), qPrintable(key.keys));
        QVERIFY2(help.contains(key.menu + " > " + key.entry), qPrintable(key.entry));
    }
}

// Provides main() with the application object and runs the class. As the Q_OBJECT class is defined
// in a source file, its generated moc code has to be included at the end, after the class.
QTEST_MAIN(TestDesk)
#include "tst_desk.moc"
