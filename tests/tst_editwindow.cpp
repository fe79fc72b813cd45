/*
 * Drives an EditWindow through its whole life: opening a wiki folder, opening, creating, editing
 * and closing pages in tabs, then saving, indexing and exporting. Before each test, and each data
 * row, the settings are emptied and a new five-page wiki is written, so the expected trees and
 * page counts all rest on those files. The tests act through public calls, triggered actions and
 * emitted signals, then compare tabs, tree, page lists, settings and files on disk. A modal dialog
 * blocks the code that opened it, so its answer is queued in a ModalAnswerer before that step, and
 * what was shown is read afterwards from its seen list.
 */
#include "app/editwindow.h"
#include "app/windowextras.h"
#include "closinganswers.h"
#include "editor/wtextzone.h"
#include "modalanswerer.h"
#include "testfiles.h"
#include "testsettings.h"
#include "windowdriver.h"

#include <QAction>
#include <QGuiApplication>
#include <QInputDialog>
#include <QLabel>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QScreen>
#include <QStatusBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTextBrowser>
#include <QToolButton>
#include <QTreeWidget>
#include <QtTest>

using In = EditWindowInspector;

// Qt Test runs the private slots in the order declared. initTestCase() runs once before them,
// init() before each test and data row, and a function ending in _data supplies the rows of the
// test it is named after.
class TestEditWindow : public QObject
{
    Q_OBJECT
public:
    ~TestEditWindow() override { delete wiki; } // the last temporary wiki goes too

private slots:
    void initTestCase();
    void init();
    void firstRun();
    void panelsFollowTheirActions();
    void formTexts();
    void aboutBox();
    void closeTabKeepsCurrent_data();
    void closeTabKeepsCurrent();
    void closeTabOutOfRange_data();
    void closeTabOutOfRange();
    void openWikiFillsTreeAndTitle();
    void openWikiIgnoresEmptyPath();
    void openWikiClosesTabsOfPreviousWiki();
    void openPageFromTree();
    void openPageAlreadyOpen();
    void linkClickOpensPage();
    void createPageAsksForTitle_data();
    void createPageAsksForTitle();
    void savingUpdatesTree();
    void createPageRefusesTitles_data();
    void createPageRefusesTitles();
    void statusAfterSave();
    void statusAfterIndex();
    void statusAfterExport();
    void unsavedPagesAtExitAreSaved();

private:
    // Owned by this class and replaced in init(), so the folder of a finished test stays on disk
    // until the next one starts. Deleting a QTemporaryDir removes its folder.
    QTemporaryDir *wiki = nullptr;
    void makeWiki();
};

void TestEditWindow::initTestCase()
{
    // Has to come before init() first runs, because that clears whatever settings QSettings() then
    // refers to.
    useTestSettings();
    // Makes Qt draw its dialogs as ordinary widgets, which the tests can find, read and close. A
    // dialog of the platform would be out of their reach.
    QCoreApplication::setAttribute(Qt::AA_DontUseNativeDialogs);
}

void TestEditWindow::init()
{
    // Opening a wiki stores lastWikiLocation and destroying the window stores lastOpenedPages;
    // left there, they would carry over into the next test.
    QSettings().clear();
    delete wiki;
    wiki = new QTemporaryDir;
    makeWiki();
}

// Writes two category pages, which file other pages by linking to them: A holds y, B holds y and
// x. So y belongs to two categories and z to none. The link from y to z files nothing, since y is
// not a category page. Changing these files changes the expected tree and the page counts of
// several tests.
void TestEditWindow::makeWiki()
{
    const QString d = wiki->path();
    // B is written before A and lists y before x, the reverse of the order in which the tree is
    // expected to show them.
    writeFile(d + "/category_B", "[[y]] [[x]]");
    writeFile(d + "/category_A", "[[y]]");
    writeFile(d + "/x", "page x");
    writeFile(d + "/y", "page y [[z]] [[http://example.org]]");
    writeFile(d + "/z", "page z");
}

// With empty settings no wiki is reopened: the title carries no folder name, the tree is empty and
// disabled, and so are the actions that need a wiki.
void TestEditWindow::firstRun()
{
    EditWindow window;
    // isVisible() is true only once the window itself is shown, so the checks on the tips and the
    // tree at the end depend on this call.
    window.show();
    QCOMPARE(window.windowTitle(), QStringLiteral("Pluvo"));
    // The expected size is computed from the screen's available area, as it varies with the
    // machine that runs the test.
    QCOMPARE(window.size(),
             comfortableWindowSize(QGuiApplication::primaryScreen()->availableGeometry()));
    QCOMPARE(tabs(window)->count(), 0);
    // QTabWidget gives -1 when it has no tab at all.
    QCOMPARE(tabs(window)->currentIndex(), -1);
    QVERIFY(!tree(window)->isEnabled());
    QCOMPARE(tree(window)->topLevelItemCount(), 0);
    QVERIFY(tree(window)->isHeaderHidden());
    QVERIFY(!action(window, "actionNouveau")->isEnabled());
    QVERIFY(!action(window, "actionExporter_en_HTML")->isEnabled());
    QVERIFY(!action(window, "actionGenIndex")->isEnabled());
    QVERIFY(action(window, "actionOuvrir")->isEnabled());
    QVERIFY(action(window, "actionAstuces")->isChecked());
    QVERIFY(action(window, "actionListe_des_pages")->isChecked());
    QVERIFY(window.findChild<QLabel *>("tipsLabel")->isVisible());
    QVERIFY(tree(window)->isVisible());
}

// Both panels start visible, so the first trigger of each action hides its panel. They are then
// brought back one at a time, with a check in between that showing the tips leaves the tree
// hidden.
void TestEditWindow::panelsFollowTheirActions()
{
    EditWindow window;
    window.show();
    auto *tips = window.findChild<QLabel *>("tipsLabel");
    action(window, "actionAstuces")->trigger();
    QVERIFY(!tips->isVisible());
    action(window, "actionListe_des_pages")->trigger();
    QVERIFY(!tree(window)->isVisible());
    action(window, "actionAstuces")->trigger();
    QVERIFY(tips->isVisible());
    QVERIFY(!tree(window)->isVisible());
    action(window, "actionListe_des_pages")->trigger();
    QVERIFY(tree(window)->isVisible());
}

// Fixes the exact texts, shortcuts, menu order and tips of the window. A change to any of them in
// the form has to be repeated here.
void TestEditWindow::formTexts()
{
    EditWindow window;
    // Each pair is an object name and the expected "text|shortcut". Nothing after the bar means
    // that the action has no shortcut, and the & stands before the mnemonic letter.
    const QList<QPair<const char *, QString>> actions{
        {"actionNouveau", "&Nouvelle page|Ctrl+N"},
        {"actionNouvelle_page_depuis_un_modele", "Nouvelle page depuis un &modèle…|"},
        {"actionJournal_du_jour", "&Journal du jour|Ctrl+Shift+J"},
        {"actionJour_precedent", "Jour &précédent|Ctrl+Alt+PgUp"},
        {"actionJour_suivant", "Jour s&uivant|Ctrl+Alt+PgDown"},
        {"actionOuvrir", "&Ouvrir wiki|Ctrl+O"},
        {"actionCreer_un_wiki", "&Créer un wiki…|"},
        {"actionWikis_recents", "Wikis &récents|"},
        {"actionAller_a_la_page", "&Aller à la page…|Ctrl+J"},
        {"actionAstuces", "Astuces|"},
        {"actionListe_des_pages", "Liste des pages|"},
        {"actionRecherche", "Recherche|Ctrl+Shift+F"},
        {"action_de_Qt", "...de Qt|"},
        {"action_de_Pluvo", "...de Pluvo|"},
        {"actionExporter_en_HTML", "&Exporter en HTML|Ctrl+E"},
        {"actionGenIndex", "&Générer une page d'index|Ctrl+G"},
        {"actionInserer_une_image_un_fichier", "&Insérer une image / un fichier…|"},
        {"actionHistorique_des_versions", "&Historique des versions|"},
        {"actionHistorique_de_la_page", "Historique de la &page|Ctrl+Shift+H"},
        {"actionPages_supprimees", "Pages supprimées|"},
        {"actionSynchroniser", "S&ynchroniser|"},
        {"actionConflits", "Conflits|"},
        {"actionParametres_de_synchronisation", "Paramètres de synchronisation...|"}};
    for (const auto &a : actions) {
        QAction *act = action(window, a.first);
        // Stops the test with the missing name as its message, before the null pointer is used on
        // the next line.
        QVERIFY2(act, a.first);
        QCOMPARE(act->text() + "|" + act->shortcut().toString(), a.second);
    }
    QStringList menus;
    // Every entry of the menu bar must hold a menu, because menu() is used here without a null
    // check.
    for (QAction *menu : window.menuBar()->actions()) {
        QStringList entries;
        // An entry without an object name, such as a separator, adds an empty string. It shows in
        // the expected lists as two commas with only a space between them.
        for (QAction *entry : menu->menu()->actions())
            entries << entry->objectName();
        menus << menu->text() + ": " + entries.join(", ");
    }
    QCOMPARE(menus,
             (QStringList{"&Wiki: actionOuvrir, actionCreer_un_wiki, actionWikis_recents, "
                          "actionNouveau, actionNouvelle_page_depuis_un_modele, "
                          "actionJournal_du_jour, actionJour_precedent, actionJour_suivant, "
                          "actionAller_a_la_page, actionExporter_en_HTML, "
                          "actionGenIndex, "
                          ", actionHistorique_des_versions, "
                          "actionPages_supprimees, actionSynchroniser, actionConflits, "
                          "actionParametres_de_synchronisation, , actionQuitter",
                          "Édi&tion: actionAnnuler, actionRetablir, , actionRechercher, "
                          "actionOccurrence_suivante, actionOccurrence_precedente, "
                          "actionRemplacer_dans_la_page, , actionZoom_avant, actionZoom_arriere, "
                          "actionTaille_normale_du_texte",
                          "&Page: actionModifier_ou_voir_la_page, actionEnregistrer, , "
                          "actionInserer_une_image_un_fichier, , "
                          "actionRenommer_la_page, actionSupprimer_la_page, "
                          "actionAnnuler_le_renommage, actionHistorique_de_la_page, , "
                          "actionImprimer, actionExporter_la_page_en_PDF, , "
                          "actionOnglet_suivant, actionOnglet_precedent, actionFermer_l_onglet",
                          "&Affichage: actionAstuces, actionListe_des_pages, actionRecherche, , "
                          "actionVerifier_l_orthographe, actionPolice_a_chasse_fixe",
                          "À propos: action_de_Qt, action_de_Pluvo",
                          "A&ide: actionRaccourcis_clavier, actionMise_en_forme_des_pages"}));
    // The label is compared as markup. The escaped tags are what the reader sees as text, and the
    // real spans around them give the effect described, so an edit to one tip usually touches
    // both.
    QCOMPARE(
        window.findChild<QLabel *>("tipsLabel")->text(),
        QStringLiteral(
            "<html><head/><body><p><span style=\" font-weight:600;\">&lt;b&gt;Gras&lt;/b&gt;"
            "</span><br/><span style=\" font-style:italic;\">&lt;i&gt;Italique&lt;/i&gt;</span>"
            "<br/><span style=\" text-decoration: underline;\">&lt;u&gt;Souligné&lt;/u&gt;"
            "</span></p><p>&lt;span style=&quot;vertical-align:super;&quot;&gt;<span "
            "style=\" vertical-align:super;\">exposant</span>&lt;/span&gt;</p><p><span "
            "style=\" color:#ff0000;\">&lt;span style=&quot;color:red&quot;&gt;couleur&lt;"
            "/span&gt;</span></p><p>[[lien_vers_page]]<br/>[[lien]]((libellé))</p><p>Barre "
            "horizontale : ----</p><hr/><p>Si ##body## est trouvé, ce qui est avant est mis "
            "en encart</p></body></html>"));
    QVERIFY(tabs(window)->tabsClosable());
    QVERIFY(tabs(window)->isMovable());
    QVERIFY(!window.windowIcon().isNull());
}

void TestEditWindow::aboutBox()
{
    EditWindow window;
    ModalAnswerer answerer;
    // Queued before the trigger, since trigger() does not return until the box is closed.
    answerer.expectButton(QMessageBox::Ok);
    action(window, "action_de_Pluvo")->trigger();
    // An entry of seen is the dialog's title, a bar, then its text. This text has 48 spaces in a
    // row between its two parts.
    QCOMPARE(
        answerer.seen,
        QStringList{QStringLiteral("À propos de Pluvo|Pluvo est un gestionnaire de wiki "
                                   "basique, écrit en C++ avec Qt 5.x. Il supporte une mise en "
                                   "forme basique du texte par le HTML.") +
                    QString(48, ' ') +
                    QStringLiteral("Un wiki est un simple dossier rempli de fichiers textes "
                                   "brut ou HTML.")});
}

// Both positions are those before closing. The expected value is a title because positions shift:
// with tab 2 current and tab 0 closed, z moves to position 1 but must stay the current tab.
void TestEditWindow::closeTabKeepsCurrent_data()
{
    QTest::addColumn<int>("current");
    QTest::addColumn<int>("closed");
    QTest::addColumn<QString>("expectedCurrent");
    // Pages x, y, z, category_A are open in that order.
    QTest::newRow("closing a tab left of the current one") << 2 << 0 << "z";
    QTest::newRow("closing a tab right of the current one") << 1 << 3 << "y";
    // Once y has left position 1, z moves into it and becomes current.
    QTest::newRow("closing the current tab shows its right neighbour") << 1 << 1 << "z";
    // category_A at position 3 has nothing to its right, so z at position 2 takes over.
    QTest::newRow("closing the current last tab shows its left neighbour") << 3 << 3 << "z";
}

void TestEditWindow::closeTabKeepsCurrent()
{
    QFETCH(int, current);
    QFETCH(int, closed);
    QFETCH(QString, expectedCurrent);
    EditWindow window;
    window.openWiki(wiki->path());
    for (const char *title : {"x", "y", "z", "category_A"})
        window.openPage(QString::fromLatin1(title));
    tabs(window)->setCurrentIndex(current);
    // Read before closing, because afterwards the same position names another page or none.
    const QString closedTitle = tabs(window)->tabText(closed);
    window.closeTab(closed);
    QCOMPARE(tabs(window)->tabText(tabs(window)->currentIndex()), expectedCurrent);
    QStringList expected{"x", "y", "z", "category_A"};
    expected.removeOne(closedTitle);
    // The window keeps its own list of open pages beside the tabs, and both must lose the same
    // title.
    QCOMPARE(In::openPages(window), expected);
    QCOMPARE(tabTexts(window), expected);
}

void TestEditWindow::closeTabOutOfRange_data()
{
    QTest::addColumn<int>("index");
    QTest::newRow("negative") << -1;
    // The test opens two tabs, at positions 0 and 1, so 2 is the first position that names none.
    QTest::newRow("one past the last") << 2;
    QTest::newRow("far") << 100;
}

// An index that names no tab closes nothing, asks nothing and keeps the current tab.
void TestEditWindow::closeTabOutOfRange()
{
    QFETCH(int, index);
    // Declared before the window and therefore destroyed after it: the window asks about the
    // unsaved x while it is being destroyed, and the answerer must still exist then.
    ModalAnswerer answerer;
    EditWindow window;
    window.openWiki(wiki->path());
    window.openPage(QStringLiteral("x"));
    window.openPage(QStringLiteral("y"));
    // Leaves x with unsaved text. If a wrong index were taken for the current tab, closing it
    // would raise a question, and seen would not be empty.
    typeInto(editor(window, 0), QStringLiteral("non enregistré"));
    tabs(window)->setCurrentIndex(0);
    window.closeTab(index);
    QCOMPARE(tabTexts(window), (QStringList{"x", "y"}));
    QCOMPARE(In::openPages(window), (QStringList{"x", "y"}));
    QCOMPARE(tabs(window)->currentIndex(), 0);
    QCOMPARE(answerer.seen, QStringList());
    // Set only after the checks, for the question that x raises when the window is destroyed at
    // the end of the function.
    answerer.setFallback(discardUnsaved);
}

void TestEditWindow::openWikiFillsTreeAndTitle()
{
    EditWindow window;
    // The same folder is opened twice, first with a trailing slash. The second opening must
    // replace the tree's entries, not add to them.
    window.openWiki(wiki->path() + "/");
    window.openWiki(wiki->path());
    QCOMPARE(window.windowTitle(), "Pluvo - " + QDir(wiki->path()).dirName());
    // Children are indented by two spaces. A category's own page comes first among its children, y
    // appears under both A and B, and z, which no category lists, follows the categories at the
    // top level.
    QCOMPARE(treeLines(window),
             (QStringList{"A", "  category_A", "  y", "B", "  category_B", "  x", "  y", "z"}));
    QVERIFY(tree(window)->isEnabled());
    QVERIFY(action(window, "actionNouveau")->isEnabled());
    QVERIFY(action(window, "actionExporter_en_HTML")->isEnabled());
    QVERIFY(action(window, "actionGenIndex")->isEnabled());
    QCOMPARE(QSettings().value("lastWikiLocation").toString(), wiki->path());
}

// An empty path changes nothing: the wiki folder, the open tab and the stored location all stay as
// they were.
void TestEditWindow::openWikiIgnoresEmptyPath()
{
    EditWindow window;
    window.openWiki(wiki->path());
    window.openPage(QStringLiteral("x"));
    window.openWiki(QString());
    QCOMPARE(In::wikiDir(window), wiki->path());
    QCOMPARE(tabTexts(window), QStringList{"x"});
    QCOMPARE(QSettings().value("lastWikiLocation").toString(), wiki->path());

    // A folder that cannot be read is still taken, and remembered.
    window.openWiki(wiki->path() + "/x");
    // Here x is a file and not a folder, so no page is found in it, yet its name still goes into
    // the title.
    QVERIFY(In::pageFiles(window).isEmpty());
    QCOMPARE(tree(window)->topLevelItemCount(), 0);
    QCOMPARE(window.windowTitle(), QStringLiteral("Pluvo - x"));
}

// A page of the previous wiki saved while its tab closes belongs to that wiki, not the new one.
void TestEditWindow::openWikiClosesTabsOfPreviousWiki()
{
    QTemporaryDir other;
    writeFile(other.path() + "/autre", "autre");
    EditWindow window;
    window.openWiki(wiki->path());
    // No file has this name, so the page exists only in its tab until it is saved.
    window.openPage(QStringLiteral("nouvelle"));
    typeInto(editor(window, 0), QStringLiteral("texte à garder"));
    // It can be declared after the window, and so be destroyed before it, because no tab is left
    // by then to ask anything.
    ModalAnswerer answerer;
    answerer.expectButton(QMessageBox::Save);
    window.openWiki(other.path());
    QCOMPARE(answerer.seen.size(), 1);
    // Shows the order of steps inside openWiki(): if the folder changed before the tabs were
    // closed, the answer Save would write the page into the other wiki.
    QCOMPARE(readFile(wiki->path() + "/nouvelle"), QByteArray("texte à garder"));
    QVERIFY(!QFile::exists(other.path() + "/nouvelle"));
    QCOMPARE(In::pageFiles(window), QStringList{"autre"});
    QCOMPARE(In::uncategorized(window), QStringList{"autre"});
    QCOMPARE(tabs(window)->count(), 0);
    QVERIFY(In::openPages(window).isEmpty());
}

void TestEditWindow::openPageFromTree()
{
    EditWindow window;
    window.openWiki(wiki->path());
    // The top level holds A, B and z, at positions 0, 1 and 2.
    QTreeWidgetItem *categoryB = tree(window)->topLevelItem(1);
    QCOMPARE(categoryB->text(0), QStringLiteral("B"));
    // The item's text is only B, but a double click on it opens the page category_B.
    emit tree(window)->itemDoubleClicked(categoryB, 0);
    // child(0) is category_B itself, which makes child(1) the page x.
    emit tree(window)->itemDoubleClicked(categoryB->child(1), 0);
    emit tree(window)->itemDoubleClicked(tree(window)->topLevelItem(2), 0);
    QCOMPARE(tabTexts(window), (QStringList{"category_B", "x", "z"}));
    QCOMPARE(tabs(window)->currentIndex(), 2);
    auto *display = editor(window, 1)->findChild<QTextBrowser *>("formatedDisplay");
    QCOMPARE(display->toPlainText(), QStringLiteral("page x"));
}

// Asking for a page that is already open goes to its tab and keeps the unsaved text. The file is
// read again only after that tab has been closed.
void TestEditWindow::openPageAlreadyOpen()
{
    EditWindow window;
    window.openWiki(wiki->path());
    window.openPage(QStringLiteral("x"));
    window.openPage(QStringLiteral("y"));
    typeInto(editor(window, 0), QStringLiteral("pas encore enregistré"));
    // Moves x from position 0 to 1, while the window's list keeps the order of opening, x then y.
    // Using the position in that list as a tab position would therefore select y at 0 instead of x
    // at 1.
    tabs(window)->tabBar()->moveTab(0, 1);
    window.openPage(QStringLiteral("x"));
    QCOMPARE(tabTexts(window), (QStringList{"y", "x"}));
    QCOMPARE(tabs(window)->currentIndex(), 1);
    auto *text = editor(window, 1)->findChild<QPlainTextEdit *>("plainTextEdit");
    QCOMPARE(text->toPlainText(), QStringLiteral("pas encore enregistré"));
    QCOMPARE(In::openPages(window), (QStringList{"x", "y"}));
    // Neither moving the tab nor asking for the page again has saved it.
    QCOMPARE(readFile(wiki->path() + "/x"), QByteArray("page x"));

    ModalAnswerer answerer;
    answerer.expectButton(QMessageBox::Discard);
    window.closeTab(1);
    QCOMPARE(answerer.seen.size(), 1);
    // x opens after y, at position 1 once more, this time with the text from its file since the
    // typed text was discarded.
    window.openPage(QStringLiteral("x"));
    // Looked up again, because the earlier pointer belongs to the editor of the closed tab.
    text = editor(window, 1)->findChild<QPlainTextEdit *>("plainTextEdit");
    QCOMPARE(text->toPlainText(), QStringLiteral("page x"));
}

void TestEditWindow::linkClickOpensPage()
{
    // The pages without a file ask at exit: discarding writes nothing.
    ModalAnswerer answerer;
    answerer.expectButton(QMessageBox::Discard);
    answerer.expectButton(QMessageBox::Discard);
    EditWindow window;
    window.openWiki(wiki->path());
    window.openPage(QStringLiteral("y"));
    window.openPage(QStringLiteral("x"));
    // Links are clicked from the display of y throughout, even once another tab has become
    // current.
    auto *display = editor(window, 0)->findChild<QTextBrowser *>("formatedDisplay");
    emit display->anchorClicked(QUrl(QStringLiteral("z")));
    QCOMPARE(tabTexts(window), (QStringList{"y", "x", "z"}));
    QCOMPARE(tabs(window)->currentIndex(), 2);
    // x is already open at position 1, so the link goes to that tab.
    emit display->anchorClicked(QUrl(QStringLiteral("x")));
    QCOMPARE(tabs(window)->currentIndex(), 1);
    // A web address gets no special treatment: it opens a page with the address as its title.
    emit display->anchorClicked(QUrl(QStringLiteral("http://example.org")));
    QCOMPARE(tabTexts(window).last(), QStringLiteral("http://example.org"));
    // The title travels inside a QUrl and must come out with its spaces, not as %20.
    emit display->anchorClicked(QUrl(QStringLiteral("Notes du jour")));
    QCOMPARE(tabTexts(window).last(), QStringLiteral("Notes du jour"));
    // Opening pages writes nothing.
    QCOMPARE(QDir(wiki->path()).entryList(QDir::Files).size(), 5);
}

// The last title in tabsAfter is also the tab expected to be current, so new rows have to be
// written with that in mind.
void TestEditWindow::createPageAsksForTitle_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("accept");
    QTest::addColumn<QStringList>("tabsAfter");
    QTest::newRow("new title") << "Nouvelle" << true << QStringList{"x", "Nouvelle"};
    QTest::newRow("existing title") << "x" << true << QStringList{"x"};
    // Titles are not trimmed: the spaces on both sides become part of the page's name.
    QTest::newRow("spaces kept") << " a " << true << QStringList{"x", " a "};
    // Accepting an empty field has the same result as cancelling.
    QTest::newRow("empty title") << "" << true << QStringList{"x"};
    QTest::newRow("cancelled") << "Nouvelle" << false << QStringList{"x"};
}

void TestEditWindow::createPageAsksForTitle()
{
    QFETCH(QString, typed);
    QFETCH(bool, accept);
    QFETCH(QStringList, tabsAfter);
    ModalAnswerer answerer;
    // A page without a file asks at exit even if nothing was typed into it, so the rows that open
    // one need an answer when the window is destroyed.
    answerer.setFallback(discardUnsaved);
    EditWindow window;
    window.openWiki(wiki->path());
    window.openPage(QStringLiteral("x"));
    QString label;
    // Runs while trigger() is still waiting for the dialog. The captured references stay valid
    // because those variables outlive that call.
    answerer.expect([&](QWidget *w) {
        auto *dialog = qobject_cast<QInputDialog *>(w);
        QVERIFY(dialog);
        label = dialog->labelText();
        dialog->setTextValue(typed);
        accept ? dialog->accept() : dialog->reject();
    });
    action(window, "actionNouveau")->trigger();
    QCOMPARE(answerer.seen, QStringList{"Nouvelle page"});
    QCOMPARE(label, QStringLiteral("Titre de la nouvelle page :"));
    QCOMPARE(tabTexts(window), tabsAfter);
    QCOMPARE(tabs(window)->tabText(tabs(window)->currentIndex()), tabsAfter.last());
    // Creating a page only opens a tab; its file comes with the first save.
    QVERIFY(!QFile::exists(wiki->path() + "/Nouvelle"));
}

void TestEditWindow::savingUpdatesTree()
{
    EditWindow window;
    window.openWiki(wiki->path());
    window.openPage(QStringLiteral("category_A"));
    WTextZone *zone = editor(window, 0);
    // Category A drops y and takes z and nouvelle. In the tree, y then remains only under B, and z
    // leaves the top level.
    typeInto(zone, QStringLiteral("[[z]] [[nouvelle]]"));
    // Going back to the view mode saves the page, and that save refreshes the tree. nouvelle is
    // then listed under A although it has no file yet.
    zone->viewMode();
    QCOMPARE(treeLines(window), (QStringList{"A", "  category_A", "  nouvelle", "  z", "B",
                                             "  category_B", "  x", "  y"}));
    window.openPage(QStringLiteral("nouvelle"));
    typeInto(editor(window, 1), QStringLiteral("Bonjour"));
    editor(window, 1)->saveText();
    QVERIFY(In::pageFiles(window).contains("nouvelle"));
    // Its first save makes nouvelle a page of the wiki, but A already links to it, so it must not
    // also appear at the top level.
    QVERIFY(!In::uncategorized(window).contains("nouvelle"));
    window.openPage(QStringLiteral("Zèbre"));
    // Nothing was typed, yet leaving the edit mode is enough to list the page, and no category
    // links to it. It is alone there since z was moved into A.
    editor(window, 2)->viewMode();
    QCOMPARE(In::uncategorized(window), QStringList{"Zèbre"});
    QCOMPARE(treeLines(window).last(), QStringLiteral("Zèbre"));
}

// The test places each reason after "ne peut pas être créée : " and adds the full stop itself, so
// the reasons are written without one.
void TestEditWindow::createPageRefusesTitles_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("reason");
    QTest::newRow("slash") << "Fruits/Tomates"
                           << "un titre ne peut pas contenir de barre oblique (« / ») : ce "
                              "serait un chemin, pas un fichier du dossier du wiki";
    // This title also starts with a point, but the slash is the reason given.
    QTest::newRow("parent folder") << "../x"
                                   << "un titre ne peut pas contenir de barre oblique (« / ») : "
                                      "ce serait un chemin, pas un fichier du dossier du wiki";
    // Starts with a point like a hidden file, yet has a reason of its own.
    QTest::newRow("dot dot") << ".."
                             << "ce titre ne désigne pas un fichier du dossier du wiki";
    QTest::newRow("hidden") << ".notes"
                            << "un titre ne peut pas commencer par un point (le fichier serait "
                               "caché)";
    // The limit counts bytes, not characters: é takes two bytes in UTF-8, so 150 of them make 300,
    // although 150 characters would be under 255.
    QTest::newRow("300 bytes") << QString(150, QChar(0xe9))
                               << "ce titre est trop long : son nom de fichier ferait 300 "
                                  "octets, au-delà des 255 que le système accepte";
}

// A title the folder cannot hold is refused with its reason before any tab opens, then asked
// again with the typed text; a second refusal leaves the tabs as they were.
void TestEditWindow::createPageRefusesTitles()
{
    QFETCH(QString, typed);
    QFETCH(QString, reason);
    ModalAnswerer answerer;
    EditWindow window;
    window.openWiki(wiki->path());
    window.openPage(QStringLiteral("x"));
    QString askedAgainWith;
    // The answers are used in the order queued: type the title, close the refusal, then note what
    // the second prompt proposes and cancel it. The entries of seen follow the same order.
    answerer.expect([&](QWidget *w) {
        auto *dialog = qobject_cast<QInputDialog *>(w);
        QVERIFY(dialog);
        dialog->setTextValue(typed);
        dialog->accept();
    });
    answerer.expectButton(QMessageBox::Ok);
    answerer.expect([&](QWidget *w) {
        auto *dialog = qobject_cast<QInputDialog *>(w);
        QVERIFY(dialog);
        askedAgainWith = dialog->textValue();
        dialog->reject();
    });
    action(window, "actionNouveau")->trigger();
    QCOMPARE(answerer.seen, (QStringList{"Nouvelle page",
                                         "Titre refusé|La page « " + typed +
                                             " » ne peut pas être créée : " + reason + ".",
                                         "Nouvelle page"}));
    QCOMPARE(askedAgainWith, typed);
    QCOMPARE(tabTexts(window), QStringList{"x"});
    QCOMPARE(In::openPages(window), QStringList{"x"});

    // Corrected, it opens.
    answerer.expect([&](QWidget *w) {
        auto *dialog = qobject_cast<QInputDialog *>(w);
        dialog->setTextValue(typed);
        dialog->accept();
    });
    answerer.expectButton(QMessageBox::Ok);
    // The prompt that follows the second refusal gets a valid title in place of the refused one.
    answerer.expect([&](QWidget *w) {
        auto *dialog = qobject_cast<QInputDialog *>(w);
        dialog->setTextValue(QStringLiteral("Tomates"));
        dialog->accept();
    });
    action(window, "actionNouveau")->trigger();
    QCOMPARE(tabTexts(window), (QStringList{"x", "Tomates"}));
    QCOMPARE(answerer.unexpected, 0);
    // Tomates has no file, so it asks when the window is destroyed. The answerer was declared
    // first and is still there to reply.
    answerer.setFallback(discardUnsaved);
}

// The same message follows both ways of saving: saveText() on a page that had no file, and leaving
// the edit mode on one that had.
void TestEditWindow::statusAfterSave()
{
    EditWindow window;
    window.openWiki(wiki->path());
    window.openPage(QStringLiteral("Tomates"));
    typeInto(editor(window, 0), QStringLiteral("Rouges"));
    editor(window, 0)->saveText();
    auto *status = child<QStatusBar>(window, "statusbar");
    QCOMPARE(status->currentMessage(), QStringLiteral("« Tomates » enregistrée"));
    status->clearMessage();
    window.openPage(QStringLiteral("x"));
    typeInto(editor(window, 1), QStringLiteral("x changée"));
    editor(window, 1)->viewMode(); // leaving the edit mode saves
    QCOMPARE(status->currentMessage(), QStringLiteral("« x » enregistrée"));
}

void TestEditWindow::statusAfterIndex()
{
    EditWindow window;
    window.openWiki(wiki->path());
    window.generateIndex();
    // The 5 pages are the files of makeWiki(); the index page being generated is not counted.
    QCOMPARE(child<QStatusBar>(window, "statusbar")->currentMessage(),
             QStringLiteral("Page « index » générée : 5 pages"));
    QVERIFY(QFile::exists(wiki->path() + "/index"));
}

void TestEditWindow::statusAfterExport()
{
    QTemporaryDir site;
    EditWindow window;
    window.openWiki(wiki->path());
    auto *status = child<QStatusBar>(window, "statusbar");
    ModalAnswerer answerer;
    // Rejecting the options abandons the export, and the status bar must not announce one.
    answerer.expect([](QWidget *w) { qobject_cast<QDialog *>(w)->reject(); }); // options
    window.exportWiki(site.path());
    QVERIFY2(saysNothingButIndexing(status->currentMessage()),
             qPrintable(status->currentMessage()));

    // On the second run the options are accepted, and the box that reports the end has to be
    // closed too.
    answerer.expect([](QWidget *w) { qobject_cast<QDialog *>(w)->accept(); });
    answerer.expectButton(QMessageBox::Ok);
    window.exportWiki(site.path());
    // Only the last entry is compared, because seen also holds the dialogs that came before it.
    QCOMPARE(answerer.seen.last(), QStringLiteral("Exporté !|Exportation terminée !"));
    QCOMPARE(status->currentMessage(), "5 pages exportées dans " + site.path());
    QCOMPARE(answerer.unexpected, 0);
}

// Several unsaved pages when the window goes: each asks, each answer Save writes its file.
void TestEditWindow::unsavedPagesAtExitAreSaved()
{
    // Created with new so that the test decides when it is destroyed: the questions and the saves
    // take place during the delete, and the files are read after it.
    auto *window = new EditWindow;
    window->openWiki(wiki->path());
    window->openPage(QStringLiteral("x"));
    window->openPage(QStringLiteral("neuve"));
    window->openPage(QStringLiteral("category_A"));
    typeInto(editor(*window, 0), QStringLiteral("x modifiée"));
    typeInto(editor(*window, 1), QStringLiteral("neuve écrite"));
    typeInto(editor(*window, 2), QStringLiteral("[[x]]"));
    ModalAnswerer answerer;
    // One answer for each edited tab. neuve has no file beforehand, so its save also creates one.
    for (int i = 0; i < 3; ++i)
        answerer.expectButton(QMessageBox::Save);
    delete window;
    QCOMPARE(answerer.seen.size(), 3);
    QCOMPARE(answerer.unexpected, 0);
    QCOMPARE(readFile(wiki->path() + "/x"), QByteArray("x modifiée"));
    QCOMPARE(readFile(wiki->path() + "/neuve"), QByteArray("neuve écrite"));
    QCOMPARE(readFile(wiki->path() + "/category_A"), QByteArray("[[x]]"));
    // The titles must be stored in the order of opening, although every page was still unsaved
    // when the window began to go.
    QCOMPARE(QSettings().value("lastOpenedPages").toStringList(),
             (QStringList{"x", "neuve", "category_A"}));
}

// QTEST_MAIN creates the application object that widgets need. The .moc file is included below it
// because the class with Q_OBJECT is defined in this source file and not in a header.
QTEST_MAIN(TestEditWindow)
#include "tst_editwindow.moc"
