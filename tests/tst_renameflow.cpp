// Renaming and deleting pages in the window: F2 and Suppr, the dialog and its count, the tabs,
// the tree and the search following, the undo, the refusals, and a rename left unfinished
// finished at the next start.
#include "app/editwindow.h"
#include "closinganswers.h"
#include "common/filesizesignal.h"
#include "core/pagestore.h"
#include "core/renamer.h"
#include "modalanswerer.h"
#include "search/searchindex.h"
#include "testfiles.h"
#include "testsettings.h"
#include "unfinishedrename.h"
#include "unreadablepages.h"
#include "windowdriver.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QStatusBar>
#include <QTabBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QtTest>

#include <csignal>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

using In = EditWindowInspector;

namespace {

using Files = QMap<QString, QByteArray>;

// The page titles (the file names) and their bytes. One link to Tomates stands in Accueil, in
// category_Légumes and in Tomates itself: the « 3 liens dans 3 pages » of the messages below.
// Adding a page or such a link here changes those counts, the tree's expected lines and what
// indexBuilt waits for.
const Files wikiFiles{{"Accueil", "Voir [[Tomates]] et [[Radis]].\n"},
                      {"Bêche", "Un outil.\n"},
                      {"Notes", "Rien.\n"},
                      {"Radis", "Croquants.\n"},
                      {"Tomates", "Rouges.\n[[Tomates]] encore.\n"},
                      {"category_Légumes", "[[Tomates]]\n[[Radis]]\n"},
                      {"category_Outils", "[[Bêche]]\n"}};

// Maps file name to content, so that one comparison checks names and bytes together: a page left
// under its old title fails it as surely as a link not rewritten.
Files snapshot(const QString &dir)
{
    Files files;
    for (const QString &name : entries(dir)) {
        const QString path = dir + QLatin1Char('/') + name;
        // Folders are skipped here, so a test that must also notice one left behind compares
        // entries(dir) itself.
        if (QFileInfo(path).isFile())
            files.insert(name, readFile(path));
    }
    return files;
}

// Waits until the search index holds every page of the wiki, so that the dialog's list, taken
// from the index, is the one the rename works out from the files.
bool indexBuilt(const QString &dir)
{
    // Handles events while it waits, which lets the window's own indexing go on, and gives up with
    // false after Qt's default of 5 seconds. It suits the wiki of wikiFiles alone: with an eighth
    // page the count would never match.
    return QTest::qWaitFor([&dir] {
        // Opened anew at each try: an index that cannot be read yet only means one more try.
        SearchIndex index(dir);
        return index.openForReading() && index.pageCount() == wikiFiles.size() &&
               index.linksTo("Tomates").size() == 3;
    });
}

// Key clicks on the window reach its shortcuts only while it is the active window, so the tests
// that press F2 or Suppr depend on this having returned true.
bool showActive(EditWindow &w)
{
    w.show();
    QApplication::setActiveWindow(&w);
    return QTest::qWaitForWindowActive(&w);
}

// Looks for a top-level row when parent is empty, else for a child of the top-level row named
// parent. The parent is needed because Tomates shows under « Légumes », not at the top. Returns
// null when there is no such row, and the callers use the result unchecked. The tests look rows up
// again after a rename instead of keeping the pointers.
QTreeWidgetItem *treeItem(const QWidget &w, const QString &text, const QString &parent = {})
{
    for (int i = 0; i < tree(w)->topLevelItemCount(); ++i) {
        QTreeWidgetItem *top = tree(w)->topLevelItem(i);
        if (parent.isEmpty() && top->text(0) == text)
            return top;
        // With an empty parent this also skips the children, so a page inside a category is never
        // taken for a top-level one.
        if (top->text(0) != parent)
            continue;
        for (int c = 0; c < top->childCount(); ++c) {
            if (top->child(c)->text(0) == text)
                return top->child(c);
        }
    }
    return nullptr;
}

// The temporary message only: empty once it was cleared or its time ran out, whatever the
// permanent widgets of the bar show.
QString statusText(const QWidget &w)
{
    return w.findChild<QStatusBar *>()->currentMessage();
}

QStringList listTexts(const QListWidget *list)
{
    QStringList texts;
    for (int i = 0; i < list->count(); ++i)
        texts << list->item(i)->text();
    return texts;
}

// What the rename dialog showed when it came.
struct DialogSeen
{
    // The text of labelLiens: how many links in how many pages, or the warning shown when links
    // are not to be updated.
    QString count;
    QStringList pages;
    // Empty while the refusal label is hidden, even if the label still holds an older text.
    QString refusal;
    // Read after the title was typed and before the button is clicked.
    bool renameEnabled = false;
};

// Answers the rename dialog: notes what it shows, types the title (when given) and clicks
// « Renommer »; an empty title cancels.
ModalAnswerer::Answer renameTo(const QString &title, DialogSeen *seen = nullptr,
                               bool updateLinks = true)
{
    // Captures by copy, since the answer runs when the dialog comes, after this function has
    // returned. For seen only the pointer is copied: the DialogSeen has to live until the dialog
    // was answered.
    return closing([=](QWidget *w) {
        // A check that fails inside a lambda leaves the lambda alone, not the test function, but
        // the failure is still recorded for the running test.
        QVERIFY2(w->objectName() == QLatin1String("renameDialog"), qPrintable(w->objectName()));
        if (!updateLinks)
            child<QCheckBox>(w, "checkBoxLiens")->setChecked(false);
        // The box and the title are set before anything is noted, so seen describes the dialog as
        // it stands just before the click.
        if (!title.isEmpty())
            child<QLineEdit>(w, "lineEditTitre")->setText(title);
        if (seen) {
            seen->count = child<QLabel>(w, "labelLiens")->text();
            seen->pages = listTexts(child<QListWidget>(w, "listPages"));
            const auto *refusal = child<QLabel>(w, "labelRefus");
            seen->refusal = refusal->isVisibleTo(w) ? refusal->text() : QString();
            seen->renameEnabled = child<QPushButton>(w, "renameButton")->isEnabled();
        }
        // On a cancel seen is filled all the same, which lets a test look at the dialog without
        // renaming.
        if (title.isEmpty())
            static_cast<QDialog *>(w)->reject();
        else
            child<QPushButton>(w, "renameButton")->click();
    });
}

// The wiki as a complete rename of Tomates must leave it. The page moves to its new key and its
// own link changes too: « Rouges.\n[[Tomates]] encore.\n » is expected under « Tomates cerises »
// as « Rouges.\n[[Tomates cerises]] encore.\n ». The pages without that link keep their bytes.
Files renamedFiles()
{
    Files after = wikiFiles;
    after.insert("Tomates cerises", after.take("Tomates"));
    for (QByteArray &bytes : after)
        bytes.replace("[[Tomates]]", "[[Tomates cerises]]");
    return after;
}

} // namespace

// Each test gets a new wiki folder and empty settings from init(), then drives a real EditWindow.
// Answers are queued in a ModalAnswerer before the action that opens the dialog, because the
// dialog has its own event loop and the test goes on only once it is closed. Most tests then
// compare the folder, the tabs, the tree and the status bar with what the rename or the deletion
// should leave.
class TestRenameFlow : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void f2OnTheTreeRenamesAndTheTreeFollows();
    void f2OnATabAndTheTabsFollow();
    void dialogRefusesAndCounts();
    void dialogShowsTheListAgainWhenPagesChanged();
    void unsavedTextRefusesTheRename();
    void categoryRenameKeepsTheTreeUnfolded();
    void caseOnlyRename();
    void undoFromTheStatusBarAndTheMenu();
    void undoRefusedWhenAPageChanged();
    void failureIsReportedAndNothingChanges();
    void unreadablePageRefusesTheRename();
    void deleteFromTheTree();
    void deleteFromTheTabMenuClosesTheTab();
    void deletedPageBackFromTheTrashWithoutHistory();
    void contextMenus();
    void searchFollowsTheRename();
    void unfinishedRenameFinishedAtStart();
    void windowTitleNamesTheCurrentPage();

private:
    // Held by pointer so that init() can replace it; the folder of the previous test is removed
    // with its QTemporaryDir.
    std::unique_ptr<QTemporaryDir> root;
    // The wiki's folder, root/wiki. Its last component is the name the window's title shows.
    QString dir;
};

// Qt Test runs this once before the first init(), which clears QSettings: useTestSettings() has to
// come before that.
void TestRenameFlow::initTestCase()
{
    useTestSettings();
}

void TestRenameFlow::init()
{
    // Forgets lastWikiLocation and lastOpenedPages, which some tests set: otherwise the next
    // window would reopen them, and a test that expects a bare « Pluvo » title would fail.
    QSettings().clear();
    root.reset(new QTemporaryDir);
    dir = root->path() + "/wiki";
    QDir().mkpath(dir);
    for (auto it = wikiFiles.cbegin(); it != wikiFiles.cend(); ++it)
        writeFile(dir + "/" + it.key(), it.value());
    // The trash is $XDG_DATA_HOME/Trash. Placing it under root keeps deleted pages out of the
    // user's own trash, starts each test with an empty one, and leaves it outside the wiki folder,
    // where it would disturb the snapshots.
    qputenv("XDG_DATA_HOME", QFile::encodeName(root->path() + "/donnees"));
}

// No tab is open here, so F2 can only take its page from the tree's current row.
void TestRenameFlow::f2OnTheTreeRenamesAndTheTreeFollows()
{
    EditWindow window;
    QVERIFY(showActive(window));
    window.openWiki(dir);
    QVERIFY(indexBuilt(dir));
    // Both categories are unfolded first, the one that holds the page and one that has nothing to
    // do with it, to check below that neither is folded by the tree's update.
    treeItem(window, "Légumes")->setExpanded(true);
    treeItem(window, "Outils")->setExpanded(true);
    tree(window)->setFocus();
    tree(window)->setCurrentItem(treeItem(window, "Tomates", "Légumes"));
    ModalAnswerer answerer;
    DialogSeen seen;
    // Queued before the key: the checks right after the key click count on the dialog having come
    // and gone during it.
    answerer.expect(renameTo("Tomates cerises", &seen));
    QTest::keyClick(tree(window), Qt::Key_F2);
    QCOMPARE(answerer.unexpected, 0);
    QCOMPARE(seen.count, QStringLiteral("3 liens dans 3 pages seront mis à jour :"));
    // The dialog's order ignores case (category_Légumes comes before Tomates), unlike the byte
    // order of a Files map, where capitals come first.
    QCOMPARE(seen.pages, (QStringList{"Accueil", "category_Légumes", "Tomates"}));

    QCOMPARE(snapshot(dir), renamedFiles());
    // Children are indented by two spaces. The category's own page comes first in it, and the
    // pages of no category follow the categories.
    QCOMPARE(treeLines(window),
             (QStringList{"Légumes", "  category_Légumes", "  Radis", "  Tomates cerises", "Outils",
                          "  category_Outils", "  Bêche", "Accueil", "Notes"}));
    QVERIFY(treeItem(window, "Légumes")->isExpanded());
    QVERIFY(treeItem(window, "Outils")->isExpanded());
    // The selection follows the page to its new title instead of staying on a row number or being
    // lost.
    QCOMPARE(tree(window)->currentItem(), treeItem(window, "Tomates cerises", "Légumes"));
    QCOMPARE(In::pageFiles(window),
             (QStringList{"Accueil", "Bêche", "category_Légumes", "category_Outils", "Notes",
                          "Radis", "Tomates cerises"}));
    QCOMPARE(statusText(window), QStringLiteral("La page « Tomates » a été renommée « Tomates "
                                                "cerises » : 3 liens mis à jour dans 3 pages."));
    QVERIFY(child<QToolButton>(window, "undoRenameButton")->isVisibleTo(&window));
    QVERIFY(action(window, "actionAnnuler_le_renommage")->isEnabled());
}

// Here the wiki and the tabs come from the settings, as at a usual start, so openWiki is not
// called; the page to rename is the one of the current tab.
void TestRenameFlow::f2OnATabAndTheTabsFollow()
{
    QSettings().setValue("lastWikiLocation", dir);
    QSettings().setValue("lastOpenedPages", QStringList{"Accueil", "Tomates"});
    EditWindow window;
    QVERIFY(showActive(window));
    QCOMPARE(tabTexts(window), (QStringList{"Accueil", "Tomates"}));
    QVERIFY(indexBuilt(dir));
    // Accueil is put in edit mode without a change to its text: that alone must not refuse the
    // rename, and its editor must show the rewritten link afterwards.
    editor(window, 0)->editMode();
    currentZone(window)->setFocus();
    ModalAnswerer answerer;
    answerer.expect(renameTo("Tomates cerises"));
    QTest::keyClick(currentZone(window), Qt::Key_F2);
    QCOMPARE(answerer.unexpected, 0);
    QCOMPARE(tabTexts(window), (QStringList{"Accueil", "Tomates cerises"}));
    QCOMPARE(currentTab(window), QStringLiteral("Tomates cerises"));
    QCOMPARE(In::openPages(window), (QStringList{"Accueil", "Tomates cerises"}));
    QCOMPARE(currentZone(window)->title(), QStringLiteral("Tomates cerises"));
    QCOMPARE(editorText(window, 1), QStringLiteral("Rouges.\n[[Tomates cerises]] encore.\n"));
    // The other tab was read again.
    QCOMPARE(editorText(window, 0), QStringLiteral("Voir [[Tomates cerises]] et [[Radis]].\n"));
    // Reading the page again must not count as typing, or the tab would ask to save a text nobody
    // changed.
    QVERIFY(editor(window, 0)->isSaved());
    // The stored list follows at once; with the old title in it, the next start would look for a
    // page that is gone.
    QCOMPARE(QSettings().value("lastOpenedPages").toStringList(),
             (QStringList{"Accueil", "Tomates cerises"}));
}

// Tries several titles in one dialog and notes how it reacts to each, then cancels.
void TestRenameFlow::dialogRefusesAndCounts()
{
    EditWindow window;
    QVERIFY(showActive(window));
    window.openWiki(dir);
    QVERIFY(indexBuilt(dir));
    window.openPage(QStringLiteral("Tomates"));
    ModalAnswerer answerer;
    QStringList refusals;
    QStringList counts;
    answerer.expect(closing([&](QWidget *w) {
        auto *title = child<QLineEdit>(w, "lineEditTitre");
        auto *refusal = child<QLabel>(w, "labelRefus");
        auto *button = child<QPushButton>(w, "renameButton");
        // The dialog opens on the present title, which is nothing to rename to, so its button
        // starts disabled.
        QCOMPARE(title->text(), QStringLiteral("Tomates"));
        QVERIFY(!button->isEnabled());
        // One title for each refusal, in the order of the messages expected below: a page that
        // exists, a hidden file, a path out of the folder's own files, a title that would end its
        // link too early. The last one is valid.
        for (const char *typed : {"Accueil", ".cachée", "a/b", "x]", "Tomates rondes"}) {
            title->setText(QString::fromUtf8(typed));
            // Gives one string per title: the refusal or « - », then « [on] » if the button is
            // enabled. A refusal with the button still enabled would thus show up as a difference.
            refusals << (refusal->isVisibleTo(w) ? refusal->text() : QStringLiteral("-")) +
                            (button->isEnabled() ? QStringLiteral(" [on]") : QString());
        }
        // Taken while the title typed last is valid, so the count is not mixed with a refusal.
        counts << child<QLabel>(w, "labelLiens")->text();
        child<QCheckBox>(w, "checkBoxLiens")->setChecked(false);
        counts << child<QLabel>(w, "labelLiens")->text();
        // « x] » was refused only because it cannot be written in a link. With the links left
        // alone it is accepted, hence the second « - [on] » at the end of the list.
        title->setText("x]");
        refusals << (refusal->isVisibleTo(w) ? refusal->text() : QStringLiteral("-")) +
                        (button->isEnabled() ? QStringLiteral(" [on]") : QString());
        static_cast<QDialog *>(w)->reject();
    }));
    action(window, "actionRenommer_la_page")->trigger();
    QCOMPARE(answerer.unexpected, 0);
    QCOMPARE(refusals,
             (QStringList{"Titre refusé : une page de ce titre existe déjà.",
                          "Titre refusé : un titre ne peut pas commencer par un point (le fichier "
                          "serait caché).",
                          "Titre refusé : ce titre ne désigne pas un fichier du dossier du wiki.",
                          "Titre refusé : ce titre ne peut pas s'écrire dans un lien [[...]] (il "
                          "contient « ]] », finit par « ] » ou contient un saut de ligne).",
                          "- [on]", "- [on]"}));
    QCOMPARE(counts, (QStringList{"3 liens dans 3 pages seront mis à jour :",
                                  "Les liens ne seront pas mis à jour : ces 3 pages mèneront à "
                                  "une page qui n'existe pas."}));
    QCOMPARE(snapshot(dir), wikiFiles);
}

// A page that came to link to the page while the dialog was open: the dialog comes again with
// the list that will be rewritten, before anything changes.
void TestRenameFlow::dialogShowsTheListAgainWhenPagesChanged()
{
    EditWindow window;
    QVERIFY(showActive(window));
    window.openWiki(dir);
    QVERIFY(indexBuilt(dir));
    window.openPage(QStringLiteral("Tomates"));
    ModalAnswerer answerer;
    DialogSeen second;
    answerer.expect(closing([&](QWidget *w) {
        // Written while the dialog is open, so after its list was made: the 3 links in 3 pages
        // become 4 in 4.
        writeFile(dir + "/Notes", "Maintenant [[Tomates]].\n");
        child<QLineEdit>(w, "lineEditTitre")->setText("Tomates cerises");
        child<QPushButton>(w, "renameButton")->click();
    }));
    // Cancels the second dialog after noting what it shows, which proves that the first click on «
    // Renommer » had changed nothing yet.
    answerer.expect(renameTo(QString(), &second));
    action(window, "actionRenommer_la_page")->trigger();
    QCOMPARE(answerer.unexpected, 0);
    QCOMPARE(second.count, QStringLiteral("Des pages ont changé depuis l'ouverture de cette "
                                          "fenêtre. 4 liens dans 4 pages seront mis à jour :"));
    QCOMPARE(second.pages, (QStringList{"Accueil", "category_Légumes", "Notes", "Tomates"}));
    // The only difference allowed is the test's own change to Notes.
    Files expected = wikiFiles;
    expected.insert("Notes", "Maintenant [[Tomates]].\n");
    QCOMPARE(snapshot(dir), expected);
}

// A tab with unsaved text, of the page or of a page to rewrite: the rename is refused (its
// text would keep the old link, or save under the old title) and nothing changes.
void TestRenameFlow::unsavedTextRefusesTheRename()
{
    // Declared before the window, so destroyed after it: the answerer can still reply to a
    // question about the tabs this test leaves unsaved.
    ModalAnswerer answerer;
    answerer.setFallback([](QWidget *w) { answerAnything(w, false); });
    EditWindow window;
    QVERIFY(showActive(window));
    window.openWiki(dir);
    QVERIFY(indexBuilt(dir));
    window.openPage(QStringLiteral("Accueil"));
    // Stays unsaved in its tab, and still links to Tomates, so Accueil is one of the pages the
    // rename would have to rewrite.
    editCurrentPage(window, "Voir [[Tomates]] et plus.\n");
    window.openPage(QStringLiteral("Tomates"));
    // The answers are used in this order: first the rename dialog, then the box that refuses.
    answerer.expect(renameTo("Tomates cerises"));
    answerer.expectButton(QMessageBox::Ok);
    action(window, "actionRenommer_la_page")->trigger();
    QCOMPARE(answerer.unexpected, 0);
    // An entry of seen is the box's title, a bar, then its text.
    QCOMPARE(answerer.seen.last(),
             QStringLiteral("Renommage impossible|La page « Tomates » n'a pas été renommée : "
                            "cette page a des modifications non enregistrées :\nAccueil\n"
                            "Enregistrez-les ou abandonnez-les, puis renommez à nouveau."));
    QCOMPARE(snapshot(dir), wikiFiles);

    // The page's own tab: refused before the dialog.
    editCurrentPage(window, "Rouges et mûres.\n");
    // Only the refusal is queued, no answer to a rename dialog. Accueil is still unsaved too, yet
    // the message names Tomates alone: the page's own tab is looked at first.
    answerer.expectButton(QMessageBox::Ok);
    action(window, "actionRenommer_la_page")->trigger();
    QCOMPARE(answerer.unexpected, 0);
    QVERIFY(answerer.seen.last().contains("cette page a des modifications non enregistrées "
                                          ":\nTomates\n"));
    QCOMPARE(snapshot(dir), wikiFiles);
    QCOMPARE(tabTexts(window), (QStringList{"Accueil", "Tomates"}));
}

// A category's row stands for its page: renaming « Légumes » renames the file category_Légumes,
// and the row's text is the title without its prefix.
void TestRenameFlow::categoryRenameKeepsTheTreeUnfolded()
{
    EditWindow window;
    QVERIFY(showActive(window));
    window.openWiki(dir);
    QVERIFY(indexBuilt(dir));
    treeItem(window, "Légumes")->setExpanded(true);
    treeItem(window, "Outils")->setExpanded(true);
    tree(window)->setFocus();
    tree(window)->setCurrentItem(treeItem(window, "Légumes"));
    ModalAnswerer answerer;
    // The dialog takes the whole title, prefix included.
    answerer.expect(renameTo("category_Potager"));
    QTest::keyClick(tree(window), Qt::Key_F2);
    QCOMPARE(answerer.unexpected, 0);
    // The new name changes the order: Légumes stood before Outils, Potager comes after it, with
    // the same pages inside.
    QCOMPARE(treeLines(window),
             (QStringList{"Outils", "  category_Outils", "  Bêche", "Potager", "  category_Potager",
                          "  Radis", "  Tomates", "Accueil", "Notes"}));
    // Légumes was unfolded under another name; its state has to pass to the new row and not be
    // looked up by the old text.
    QVERIFY(treeItem(window, "Potager")->isExpanded());
    QVERIFY(treeItem(window, "Outils")->isExpanded());
    QCOMPARE(tree(window)->currentItem(), treeItem(window, "Potager"));
    QCOMPARE(readFile(dir + "/category_Potager"), QByteArray("[[Tomates]]\n[[Radis]]\n"));
}

// The new title differs from the old one by its first letter only, so the check for an existing
// page must not take the page itself for another one.
void TestRenameFlow::caseOnlyRename()
{
    EditWindow window;
    QVERIFY(showActive(window));
    window.openWiki(dir);
    QVERIFY(indexBuilt(dir));
    window.openPage(QStringLiteral("Radis"));
    ModalAnswerer answerer;
    answerer.expect(renameTo("radis"));
    action(window, "actionRenommer_la_page")->trigger();
    QCOMPARE(answerer.unexpected, 0);
    // Compares the names as listed in the folder: on a file system that ignores case, asking
    // whether « Radis » exists would find « radis ».
    QCOMPARE(entries(dir).contains("Radis"), false);
    QCOMPARE(readFile(dir + "/radis"), QByteArray("Croquants.\n"));
    QCOMPARE(readFile(dir + "/Accueil"), QByteArray("Voir [[Tomates]] et [[radis]].\n"));
    QCOMPARE(tabTexts(window), QStringList{"radis"});
    QVERIFY(treeLines(window).contains("  radis"));
    QVERIFY(!treeLines(window).contains("  Radis"));
}

void TestRenameFlow::undoFromTheStatusBarAndTheMenu()
{
    EditWindow window;
    QVERIFY(showActive(window));
    window.openWiki(dir);
    QVERIFY(indexBuilt(dir));
    window.openPage(QStringLiteral("Tomates"));
    window.openPage(QStringLiteral("Accueil"));
    // Goes back to the tab already open and does not add one: the tabs stay Tomates then Accueil,
    // with Tomates current for the rename.
    window.openPage(QStringLiteral("Tomates"));
    ModalAnswerer answerer;
    answerer.expect(renameTo("Tomates cerises"));
    action(window, "actionRenommer_la_page")->trigger();
    QCOMPARE(snapshot(dir), renamedFiles());

    QTest::mouseClick(child<QToolButton>(window, "undoRenameButton"), Qt::LeftButton);
    QCOMPARE(answerer.unexpected, 0);
    QCOMPARE(snapshot(dir), wikiFiles);
    QCOMPARE(tabTexts(window), (QStringList{"Tomates", "Accueil"}));
    // Tab 1 is Accueil: the undo rewrote its file, so its editor must have been read again as
    // well.
    QCOMPARE(editorText(window, 1), QStringLiteral("Voir [[Tomates]] et [[Radis]].\n"));
    QVERIFY(treeLines(window).contains("  Tomates"));
    QCOMPARE(statusText(window), QStringLiteral("Renommage annulé : la page « Tomates cerises » "
                                                "s'appelle de nouveau « Tomates »."));
    // Once undone, there is nothing left to undo: the menu's action is disabled and the button
    // hidden.
    QVERIFY(!action(window, "actionAnnuler_le_renommage")->isEnabled());
    QVERIFY(!child<QToolButton>(window, "undoRenameButton")->isVisibleTo(&window));

    // Again, undone from the Page menu this time.
    answerer.expect(renameTo("Tomates cerises"));
    action(window, "actionRenommer_la_page")->trigger();
    QCOMPARE(snapshot(dir), renamedFiles());
    // trigger() works on an action that no menu shows, so its place in the Page menu is checked
    // apart.
    QVERIFY(child<QMenu>(window, "menuPage")
                ->actions()
                .contains(action(window, "actionAnnuler_le_renommage")));
    action(window, "actionAnnuler_le_renommage")->trigger();
    QCOMPARE(answerer.unexpected, 0);
    QCOMPARE(snapshot(dir), wikiFiles);
}

// The undo would put back Accueil's old link over a text saved since, so it has to be refused as a
// whole and not page by page.
void TestRenameFlow::undoRefusedWhenAPageChanged()
{
    EditWindow window;
    QVERIFY(showActive(window));
    window.openWiki(dir);
    QVERIFY(indexBuilt(dir));
    window.openPage(QStringLiteral("Tomates"));
    ModalAnswerer answerer;
    answerer.expect(renameTo("Tomates cerises"));
    action(window, "actionRenommer_la_page")->trigger();
    window.openPage(QStringLiteral("Accueil"));
    editCurrentPage(window, "Voir [[Tomates cerises]], modifiée.\n");
    currentZone(window)->saveText();
    // Taken after the edit: the reference is the renamed wiki with the user's change, not
    // renamedFiles().
    const Files changed = snapshot(dir);
    answerer.expectButton(QMessageBox::Ok);
    action(window, "actionAnnuler_le_renommage")->trigger();
    QCOMPARE(answerer.unexpected, 0);
    QCOMPARE(answerer.seen.last(),
             QStringLiteral("Annulation impossible|Le renommage de « Tomates » en « Tomates "
                            "cerises » n'a pas été annulé : la page « Accueil » a été modifiée "
                            "depuis le renommage."));
    QCOMPARE(snapshot(dir), changed);
    // The refused undo is no longer offered.
    QVERIFY(!action(window, "actionAnnuler_le_renommage")->isEnabled());
}

// A full disk (the journal cannot be written): the user is told why, and nothing changes.
void TestRenameFlow::failureIsReportedAndNothingChanges()
{
    EditWindow window;
    QVERIFY(showActive(window));
    window.openWiki(dir);
    QVERIFY(indexBuilt(dir));
    window.openPage(QStringLiteral("Tomates"));
    // The search index is written first, so that nothing else writes meanwhile.
    auto *backlinks = window.findChild<QListWidget *>(QStringLiteral("backlinksList"));
    // The three pages that link to Tomates are listed only once the index could be read for them.
    QTRY_COMPARE(listTexts(backlinks).size(), 3);
    struct rlimit before;
    QCOMPARE(getrlimit(RLIMIT_FSIZE, &before), 0);
    // By default the signal sent on a write past the limit ends the process; ignored, it leaves a
    // write that fails with an error the window can report.
    ignoreFileSizeSignal();
    ModalAnswerer answerer;
    answerer.expect(closing([&](QWidget *w) {
        child<QLineEdit>(w, "lineEditTitre")->setText("Tomates cerises");
        // Set between typing and clicking, so that only what the rename writes meets the limit.
        // The hard limit keeps its value, without which the soft one could not be raised again
        // afterwards.
        const struct rlimit limit = {200, before.rlim_max};
        setrlimit(RLIMIT_FSIZE, &limit);
        child<QPushButton>(w, "renameButton")->click();
    }));
    answerer.expectButton(QMessageBox::Ok);
    action(window, "actionRenommer_la_page")->trigger();
    // The limit holds for the whole process, so it is lifted before the checks, and before later
    // tests write their own files.
    setrlimit(RLIMIT_FSIZE, &before);
    QCOMPARE(answerer.unexpected, 0);
    QCOMPARE(answerer.seen.last(),
             QStringLiteral("Renommage impossible|La page « Tomates » n'a pas été renommée : "
                            "écriture du journal de renommage impossible : fichier trop grand "
                            "pour le disque. Rien n'a été changé."));
    QCOMPARE(snapshot(dir), wikiFiles);
    // The snapshot holds regular files only; the plain list of names also shows whatever else a
    // failed rename could leave.
    QCOMPARE(entries(dir), wikiFiles.keys());
    QCOMPARE(tabTexts(window), QStringList{"Tomates"});
    QVERIFY(!action(window, "actionAnnuler_le_renommage")->isEnabled());
}

// A page that may link and cannot be read whole: the rename is refused, the page named, and
// nothing changes.
void TestRenameFlow::unreadablePageRefusesTheRename()
{
    writeFile(dir + "/Énorme", "Voir [[Tomates]].\n");
    // One byte over the size that is read whole. The file is sparse, so it has that size without
    // filling the disk.
    makeSparse(dir + "/Énorme", maxPageReadSize + 1);
    const QMap<QString, QByteArray> before = folderOnDisk(dir);
    EditWindow window;
    QVERIFY(showActive(window));
    window.openWiki(dir);
    // Waits on its own terms, since indexBuilt expects exactly the 7 pages of wikiFiles and there
    // are 8 here.
    QVERIFY(QTest::qWaitFor([this] {
        SearchIndex index(dir);
        return index.openForReading() && index.pageCount() == wikiFiles.size() + 1 &&
               !index.needsUpdate();
    }));
    window.openPage(QStringLiteral("Tomates"));
    ModalAnswerer answerer;
    // The dialog still opens; the refusal comes after its click, when the pages are read to
    // rewrite their links.
    answerer.expect(renameTo("Tomates cerises"));
    answerer.expectButton(QMessageBox::Ok);
    action(window, "actionRenommer_la_page")->trigger();
    QCOMPARE(answerer.unexpected, 0);
    QCOMPARE(answerer.seen.last(),
             QStringLiteral("Renommage impossible|La page « Tomates » n'a pas été renommée : la "
                            "page « Énorme » ne peut pas être lue en entier pour y mettre à jour "
                            "les liens : fichier trop grand pour être lu en entier (plus de 64 "
                            "Mo)."));
    QCOMPARE(folderOnDisk(dir), before);
}

// Asks twice for the same page: the first question is cancelled and must change nothing, the
// second is accepted.
void TestRenameFlow::deleteFromTheTree()
{
    EditWindow window;
    QVERIFY(showActive(window));
    window.openWiki(dir);
    QVERIFY(indexBuilt(dir));
    // Radis has a tab, to see it close with the page, and Notes is opened last, to see that
    // another tab stays.
    window.openPage(QStringLiteral("Radis"));
    window.openPage(QStringLiteral("Notes"));
    treeItem(window, "Légumes")->setExpanded(true);
    tree(window)->setFocus();
    tree(window)->setCurrentItem(treeItem(window, "Radis", "Légumes"));
    ModalAnswerer answerer;
    QString informative;
    answerer.expect(closing([&](QWidget *w) {
        auto *box = qobject_cast<QMessageBox *>(w);
        QVERIFY(box);
        informative = box->informativeText();
        // Pressing Return without reading must not delete the page.
        QCOMPARE(box->defaultButton(), box->button(QMessageBox::Cancel));
        box->button(QMessageBox::Cancel)->click();
    }));
    QTest::keyClick(tree(window), Qt::Key_Delete);
    QCOMPARE(answerer.unexpected, 0);
    QCOMPARE(answerer.seen.last(), QStringLiteral("Supprimer la page|Supprimer la page « Radis » "
                                                  "? Son fichier sera mis à la corbeille, d'où "
                                                  "il pourra être restauré."));
    // The pages that link to Radis in wikiFiles; unlike a rename, a deletion leaves their text as
    // it is.
    QCOMPARE(informative, QStringLiteral("Ces pages mènent à elle ; leurs liens resteront et "
                                         "mèneront à une page qui n'existe pas :\nAccueil\n"
                                         "category_Légumes"));
    QCOMPARE(snapshot(dir), wikiFiles);

    answerer.expectButton(QMessageBox::Yes);
    // The first box took the activation and the focus; without both, the second Suppr might not
    // reach the tree.
    QApplication::setActiveWindow(&window);
    tree(window)->setFocus();
    QTest::keyClick(tree(window), Qt::Key_Delete);
    QCOMPARE(answerer.unexpected, 0);
    Files expected = wikiFiles;
    expected.remove("Radis");
    QCOMPARE(snapshot(dir), expected);
    const QString trash = root->path() + "/donnees/Trash";
    QCOMPARE(readFile(trash + "/files/Radis"), QByteArray("Croquants.\n"));
    QVERIFY(readFile(trash + "/info/Radis.trashinfo")
                .contains("Path=" + QFile::encodeName(dir) + "/Radis\n"));
    QCOMPARE(tabTexts(window), QStringList{"Notes"});
    // The page leaves the window's list of files, while a row of that name remains in the tree.
    QVERIFY(!In::pageFiles(window).contains("Radis"));
    // Its links stay: the category still lists it.
    QVERIFY(treeLines(window).contains("  Radis"));
    QCOMPARE(statusText(window), QStringLiteral("La page « Radis » a été mise à la corbeille."));
}

// Without the history, « Pages supprimées » brings a deleted page back from the trash with its
// date, through the wiki: the model, the tree and the tabs follow. Each message of the status
// bar is shown once, and none comes back once the next one is gone.
void TestRenameFlow::deletedPageBackFromTheTrashWithoutHistory()
{
    // A date long past and in whole seconds: a restored file that merely got the present time
    // cannot pass for it.
    const QDateTime modified(QDate(2022, 3, 4), QTime(5, 6, 7), Qt::UTC);
    {
        QFile page(dir + "/Radis");
        // ReadWrite keeps the content, where WriteOnly alone would empty the page; setFileTime
        // needs the file open.
        QVERIFY(page.open(QIODevice::ReadWrite));
        QVERIFY(page.setFileTime(modified, QFileDevice::FileModificationTime));
    }
    EditWindow window;
    QVERIFY(showActive(window));
    window.openWiki(dir);
    QVERIFY(indexBuilt(dir));
    QAction *deletedPages = action(window, "actionPages_supprimees");
    // With the history off, the trash is the only place the page can come back from.
    QVERIFY(!action(window, "actionHistorique_des_versions")->isChecked());
    QVERIFY(deletedPages->isEnabled());
    window.openPage(QStringLiteral("Radis"));
    currentZone(window)->setFocus();

    ModalAnswerer answerer;
    answerer.expectButton(QMessageBox::Yes);
    action(window, "actionSupprimer_la_page")->trigger();
    QVERIFY(!QFile::exists(dir + "/Radis"));
    QCOMPARE(statusText(window), QStringLiteral("La page « Radis » a été mise à la corbeille."));

    QStringList listed;
    answerer.expect([&](QWidget *dialog) {
        auto *list = child<QTreeWidget>(dialog, "pageList");
        // Column 0 is the title and column 3 the place the page would be restored from.
        for (int i = 0; i < list->topLevelItemCount(); ++i)
            listed << list->topLevelItem(i)->text(0) + " | " + list->topLevelItem(i)->text(3);
        child<QPushButton>(dialog, "restoreButton")->click();
    });
    deletedPages->trigger();
    // No answer is left over and no box came without one: exactly the expected dialogs were shown.
    QCOMPARE(answerer.pending(), 0);
    QCOMPARE(answerer.unexpected, 0);
    QCOMPARE(listed, QStringList{"Radis | la corbeille"});
    QCOMPARE(readFile(dir + "/Radis"), QByteArray("Croquants.\n"));
    QCOMPARE(QFileInfo(dir + "/Radis").lastModified().toUTC(), modified);
    // The trash's note about the page goes with the restored file; left behind, it would describe
    // a file no longer there.
    QCOMPARE(entries(root->path() + "/donnees/Trash/info"), QStringList());
    QVERIFY(In::pageFiles(window).contains("Radis"));
    QCOMPARE(currentTab(window), QStringLiteral("Radis"));
    QCOMPARE(editorText(window, tabTexts(window).indexOf("Radis")), QStringLiteral("Croquants.\n"));
    QCOMPARE(statusText(window),
             QStringLiteral("La page « Radis » a été restaurée depuis la corbeille."));

    // Leaving edit mode saves the text, and that gives the bar its next message.
    editCurrentPage(window, QStringLiteral("Croquants et rouges.\n"))->viewMode();
    QCOMPARE(statusText(window), QStringLiteral("« Radis » enregistrée"));
    auto *bar = window.findChild<QStatusBar *>();
    bar->clearMessage(); // as its time runs out
    QCOMPARE(statusText(window), QString());
    // Looks for an older message kept in a label of the bar, which would reappear once the
    // temporary one is cleared.
    for (const QLabel *label : bar->findChildren<QLabel *>())
        QVERIFY2(!label->isVisibleTo(&window) || label->text().isEmpty(),
                 qPrintable(label->text()));

    // A page made meanwhile under that title is never replaced.
    answerer.expectButton(QMessageBox::Yes);
    action(window, "actionSupprimer_la_page")->trigger();
    writeFile(dir + "/Radis", "Nouveau.\n");
    answerer.expect([](QWidget *dialog) {
        // The click opens the refusal box, and would not return before it is closed. Queued, it
        // runs after this answer has ended, so that the answerer is free for the box.
        QMetaObject::invokeMethod(child<QPushButton>(dialog, "restoreButton"), "click",
                                  Qt::QueuedConnection);
    });
    answerer.expectButton(QMessageBox::Ok);
    // With the box closed, the dialog is still open and comes up for an answer once more.
    answerer.expect([](QWidget *dialog) { static_cast<QDialog *>(dialog)->reject(); });
    deletedPages->trigger();
    QCOMPARE(answerer.pending(), 0);
    QCOMPARE(answerer.unexpected, 0);
    // The last entries are the dialog, the refusal, then the dialog again: the refusal is the last
    // but one.
    const QString refusal = answerer.seen.at(answerer.seen.size() - 2);
    QVERIFY2(refusal.startsWith("Restauration impossible|La page « Radis » n'a pas pu être "
                                "restaurée : une page de ce titre existe déjà"),
             qPrintable(refusal));
    QCOMPARE(readFile(dir + "/Radis"), QByteArray("Nouveau.\n"));
}

// From the tab bar's menu; the unsaved text of its tab goes with it, as the question said.
void TestRenameFlow::deleteFromTheTabMenuClosesTheTab()
{
    ModalAnswerer answerer;
    answerer.setFallback([](QWidget *w) { answerAnything(w, false); });
    EditWindow window;
    QVERIFY(showActive(window));
    window.openWiki(dir);
    QVERIFY(indexBuilt(dir));
    window.openPage(QStringLiteral("Notes"));
    editCurrentPage(window, "Texte non enregistré.\n");
    // Notes is no longer the current tab, so the menu has to act on the tab under the mouse and
    // not on the page on screen.
    window.openPage(QStringLiteral("Accueil"));
    QString informative;
    answerer.expect(closing([&](QWidget *w) {
        auto *box = qobject_cast<QMessageBox *>(w);
        informative = box->informativeText();
        box->button(QMessageBox::Yes)->click();
    }));
    // Set before the menu is asked for: the menu runs its own event loop, and the timer fires
    // inside it.
    QTimer::singleShot(50, [] {
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        QVERIFY(menu);
        for (QAction *a : menu->actions()) {
            // Found by object name, so the choice does not depend on the text or the place of the
            // entry.
            if (a->objectName() == QLatin1String("contextDelete"))
                menu->setActiveAction(a);
        }
        QTest::keyClick(menu, Qt::Key_Return);
    });
    QTabBar *bar = tabs(window)->tabBar();
    // Stands for a right click in the middle of tab 0, which is Notes.
    emit bar->customContextMenuRequested(bar->tabRect(0).center());
    QTRY_COMPARE(tabTexts(window), QStringList{"Accueil"});
    QCOMPARE(answerer.unexpected, 0);
    // No page links to Notes, so the question speaks of the unsaved text alone.
    QCOMPARE(informative, QStringLiteral("Les modifications non enregistrées de son onglet "
                                         "seront perdues."));
    QVERIFY(!QFile::exists(dir + "/Notes"));
    QVERIFY(!treeLines(window).contains("Notes"));
}

void TestRenameFlow::contextMenus()
{
    EditWindow window;
    QVERIFY(showActive(window));
    window.openWiki(dir);
    QVERIFY(indexBuilt(dir));
    window.openPage(QStringLiteral("Accueil"));
    QStringList seen;
    // Serves both menus: notes each entry as text, bar, shortcut, then closes the menu, without
    // which its event loop would hold the test.
    const auto readMenu = [&seen] {
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        QVERIFY(menu);
        for (QAction *a : menu->actions()) {
            if (!a->isSeparator())
                seen << a->text() + QLatin1Char('|') + a->shortcut().toString();
        }
        menu->close();
    };
    QTimer::singleShot(50, readMenu);
    QTreeWidget *pageTree = tree(window);
    emit pageTree->customContextMenuRequested(
        pageTree->visualItemRect(treeItem(window, "Notes")).center());
    // Suppr is shown in the tree's menu and not in the tab's, where the same entry has no key.
    QTRY_COMPARE(seen, (QStringList{"Ouvrir la page|", "Renommer la page…|F2",
                                    "Supprimer la page…|Del", "Historique de la page|"}));
    // The row under the mouse became the current one, so the menu's actions apply to the page that
    // was clicked.
    QCOMPARE(pageTree->currentItem(), treeItem(window, "Notes"));
    seen.clear();
    QTimer::singleShot(50, readMenu);
    emit tabs(window)->tabBar()->customContextMenuRequested(
        tabs(window)->tabBar()->tabRect(0).center());
    QTRY_COMPARE(seen, (QStringList{"Renommer la page…|F2", "Supprimer la page…|",
                                    "Historique de la page|", "Fermer l'onglet|"}));
    QCOMPARE(action(window, "actionRenommer_la_page")->shortcut(), QKeySequence(Qt::Key_F2));
    QVERIFY(child<QMenu>(window, "menuPage")
                ->actions()
                .contains(action(window, "actionSupprimer_la_page")));
}

// The index follows: the pages that link to the renamed page are its backlinks.
void TestRenameFlow::searchFollowsTheRename()
{
    EditWindow window;
    QVERIFY(showActive(window));
    window.openWiki(dir);
    QVERIFY(indexBuilt(dir));
    window.openPage(QStringLiteral("Tomates"));
    auto *backlinks = window.findChild<QListWidget *>(QStringLiteral("backlinksList"));
    QTRY_COMPARE(listTexts(backlinks), (QStringList{"Accueil", "category_Légumes", "Tomates"}));
    ModalAnswerer answerer;
    answerer.expect(renameTo("Tomates cerises"));
    action(window, "actionRenommer_la_page")->trigger();
    // The index is updated after the rename has returned, so the list is awaited and not compared
    // at once.
    QTRY_COMPARE(listTexts(backlinks),
                 (QStringList{"Accueil", "category_Légumes", "Tomates cerises"}));
    SearchIndex index(dir);
    QVERIFY(index.openForReading());
    // The comma expression reopens the index at each try, so that a later update is seen; the
    // outer parentheses keep the macro from taking the comma for one between its arguments.
    QTRY_COMPARE((index.reopen(), index.linksTo("Tomates")), QStringList());
}

// Pluvo killed in the middle of a rename: the next start finishes it and says so.
void TestRenameFlow::unfinishedRenameFinishedAtStart()
{
    // Leaves the folder as a rename stopped midway would, before the window exists: only its start
    // can finish the work.
    QVERIFY(leaveUnfinishedRename(dir, "Tomates", "Tomates cerises"));
    QSettings().setValue("lastWikiLocation", dir);
    QSettings().setValue("lastOpenedPages", QStringList{"Accueil"});
    EditWindow window;
    QVERIFY(showActive(window));
    // The first indexing's messages may cover it for a while (a slow machine): it is there
    // again once they are gone.
    QTRY_COMPARE_WITH_TIMEOUT(statusText(window),
                              QStringLiteral("Le renommage interrompu de « Tomates » en "
                                             "« Tomates cerises » a été terminé."),
                              30000);
    // The finished wiki is the same, byte for byte, as after a rename that was not interrupted.
    QCOMPARE(snapshot(dir), renamedFiles());
    QVERIFY(treeLines(window).contains("  Tomates cerises"));
    QCOMPARE(editorText(window, 0), QStringLiteral("Voir [[Tomates cerises]] et [[Radis]].\n"));
}

// The window's title names the wiki, then the page on screen: it follows the tabs and the
// renames, and is the wiki's title alone again when no page is open.
void TestRenameFlow::windowTitleNamesTheCurrentPage()
{
    EditWindow window;
    QVERIFY(showActive(window));
    // Holds because init() cleared the last wiki from the settings.
    QCOMPARE(window.windowTitle(), QStringLiteral("Pluvo"));
    window.openWiki(dir);
    QVERIFY(indexBuilt(dir));
    QCOMPARE(window.windowTitle(), QStringLiteral("Pluvo - wiki"));
    window.openPage(QStringLiteral("Tomates"));
    QCOMPARE(window.windowTitle(), QStringLiteral("Pluvo - wiki - Tomates"));
    window.openPage(QStringLiteral("Accueil"));
    QCOMPARE(window.windowTitle(), QStringLiteral("Pluvo - wiki - Accueil"));
    // Tab 0 is Tomates: changing tabs without opening a page has to update the title too.
    tabs(window)->setCurrentIndex(0);
    QCOMPARE(window.windowTitle(), QStringLiteral("Pluvo - wiki - Tomates"));
    ModalAnswerer answerer;
    answerer.expect(renameTo("Tomates cerises"));
    action(window, "actionRenommer_la_page")->trigger();
    QCOMPARE(answerer.unexpected, 0);
    QTRY_COMPARE(window.windowTitle(), QStringLiteral("Pluvo - wiki - Tomates cerises"));
    // The last tab goes first: closing tab 0 before it would shift the other one to index 0, and
    // index 1 would name no tab.
    window.closeTab(1);
    window.closeTab(0);
    QCOMPARE(window.windowTitle(), QStringLiteral("Pluvo - wiki"));
}

// Makes a main() that creates the application and runs the test slots in the order they are
// declared.
QTEST_MAIN(TestRenameFlow)

#include "tst_renameflow.moc"
