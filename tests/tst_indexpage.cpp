/*
 * Checks the generated page "index" on two levels. indexPageText() and isGeneratedIndex() are
 * called directly with lists and strings, while an EditWindow opened on a temporary wiki runs the
 * whole generation, after which the file on disk, the open tabs and the questions asked are
 * compared. init() builds that wiki anew before each test row, so the expected texts depend on
 * exactly the pages it writes. Where a dialog is expected, a ModalAnswerer must hold its answers
 * before generateIndex() is called, since they are needed while that call is still running.
 */
#include "app/editwindow.h"
#include "closinganswers.h"
#include "core/pagestore.h"
#include "core/wikimodel.h"
#include "editor/wtextzone.h"
#include "export/indexpage.h"
#include "modalanswerer.h"
#include "testfiles.h"
#include "testsettings.h"
#include "windowdriver.h"

#include <QAction>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QtTest>

using In = EditWindowInspector;

// The text editor of the tab at this index, found by its object name. Callers use the result
// unchecked, so the index must be that of an open page tab.
static QPlainTextEdit *textOf(EditWindow &w, int index)
{
    return tabs(w)->widget(index)->findChild<QPlainTextEdit *>(QStringLiteral("plainTextEdit"));
}

class TestIndexPage : public QObject
{
    Q_OBJECT
public:
    ~TestIndexPage() override { delete wiki; } // the last temporary wiki goes too

private slots:
    void initTestCase();
    void init();
    void text_data();
    void text();
    void generation();
    void indexTabEndsLastAndCurrent();
    void unsavedIndexTabAsks_data();
    void unsavedIndexTabAsks();
    void unwritableFolderIsReported();
    void generatedIndexRecognised_data();
    void generatedIndexRecognised();
    void handWrittenIndexAsks_data();
    void handWrittenIndexAsks();
    void exampleIndexIsCurrent();
    void indexThatIsALinkIsRefused_data();
    void indexThatIsALinkIsRefused();

private:
    // Owned here: replaced by init() before each test row and deleted for the last time by the
    // destructor. Deleting a QTemporaryDir also removes its folder, so no row sees the pages of
    // another.
    QTemporaryDir *wiki = nullptr;
};

void TestIndexPage::initTestCase()
{
    // Runs once, ahead of the first init(), whose QSettings().clear() empties whichever settings
    // are in force by then.
    useTestSettings();
}

void TestIndexPage::init()
{
    QSettings().clear();
    delete wiki;
    wiki = new QTemporaryDir;
    const QString d = wiki->path();
    // Two pages that a category links (lion, pomme), two that none does (Bazar, arbre) and a
    // category without links. The mix of capitals, small letters and accents makes the sort orders
    // visible in the generated text.
    writeFile(d + "/category_Zoo", "[[lion]]");
    writeFile(d + "/category_apple", "[[pomme]]");
    writeFile(d + "/category_été", "");
    writeFile(d + "/lion", "");
    writeFile(d + "/pomme", "");
    writeFile(d + "/Bazar", "");
    writeFile(d + "/arbre", "");
}

void TestIndexPage::text_data()
{
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QStringList>("uncategorized");
    QTest::addColumn<QStringList>("pages");
    QTest::addColumn<QString>("text");
    QTest::newRow("empty wiki")
        << QStringList() << QStringList() << QStringList()
        << "<h3>Categories</h3>\n<h3>Uncategorized pages</h3>\n<h3>All pages</h3>\n";
    QTest::newRow("one of each")
        << QStringList{"Zoo"} << QStringList{"a b"} << QStringList{"a b", "category_Zoo"}
        << "<h3>Categories</h3>\n[[category_Zoo]]((Zoo))\n<h3>Uncategorized pages</h3>\n"
           "[[a b]]\n<h3>All pages</h3>\n[[a b]]\n[[category_Zoo]]\n";
    // A category with an empty name has nothing to show as a label, so the entry is the bare
    // [[category_]] instead of [[category_]](()).
    QTest::newRow("empty category name: linked by its page title")
        << QStringList{""} << QStringList() << QStringList{"category_"}
        << "<h3>Categories</h3>\n[[category_]]\n<h3>Uncategorized pages</h3>\n"
           "<h3>All pages</h3>\n[[category_]]\n";
    // A label is left out when the name holds ")" or "[[", but "((" alone does not prevent one:
    // "d((e" still becomes [[category_d((e]]((d((e)).
    QTest::newRow("category names that cannot be labels: linked by their page titles")
        << QStringList{"a)b", "[[c", "d((e"} << QStringList() << QStringList()
        << "<h3>Categories</h3>\n[[category_a)b]]\n[[category_[[c]]\n"
           "[[category_d((e]]((d((e))\n<h3>Uncategorized pages</h3>\n<h3>All pages</h3>\n";
    // A "]" anywhere, a line feed or a carriage return drops the title from its list without
    // leaving a blank line. "[[" is no obstacle: "[[ok" is written as [[[[ok]].
    QTest::newRow("titles that cannot be linked are left out")
        << QStringList{"x]y", "deux\nlignes"} << QStringList{"a]b", "deux\nlignes", "ok"}
        << QStringList{"]", "a]]b", "deux\nlignes", "cr\rici", "ok", "[[ok"}
        << "<h3>Categories</h3>\n<h3>Uncategorized pages</h3>\n[[ok]]\n<h3>All pages</h3>\n"
           "[[ok]]\n[[[[ok]]\n";
}

void TestIndexPage::text()
{
    QFETCH(QStringList, names);
    QFETCH(QStringList, uncategorized);
    QFETCH(QStringList, pages);
    QFETCH(QString, text);
    QCOMPARE(indexPageText(names, uncategorized, pages), text);
}

void TestIndexPage::generation()
{
    EditWindow window;
    window.openWiki(wiki->path());
    window.findChild<QAction *>("actionGenIndex")->trigger();
    // Two orders are at work. Categories go capitals first (Zoo, apple, été), while the page lists
    // ignore case (arbre, Bazar, then category_apple before category_Zoo). The page "index" is
    // missing from both page lists because they describe the wiki before the file was written.
    const QByteArray first = "<h3>Categories</h3>\n"
                             "[[category_Zoo]]((Zoo))\n"
                             "[[category_apple]]((apple))\n"
                             "[[category_été]]((été))\n"
                             "<h3>Uncategorized pages</h3>\n"
                             "[[arbre]]\n"
                             "[[Bazar]]\n"
                             "<h3>All pages</h3>\n"
                             "[[arbre]]\n"
                             "[[Bazar]]\n"
                             "[[category_apple]]\n"
                             "[[category_Zoo]]\n"
                             "[[category_été]]\n"
                             "[[lion]]\n"
                             "[[pomme]]\n";
    QCOMPARE(readFile(wiki->path() + "/index"), first);
    QVERIFY(In::pageFiles(window).contains("index"));
    // The window has taken the new page in without reopening the wiki, and since no category links
    // it, it counts as uncategorized.
    QCOMPARE(In::uncategorized(window), (QStringList{"arbre", "Bazar", "index"}));
    QCOMPARE(tabs(window)->count(), 1);
    QCOMPARE(textOf(window, 0)->toPlainText().toUtf8(), first);

    window.generateIndex();
    const QByteArray second = readFile(wiki->path() + "/index");
    // The second run finds "index" among the pages, so the page now lists itself twice: after
    // Bazar under the uncategorized pages, and between category_été and lion under all pages.
    QVERIFY(second.contains("<h3>Uncategorized pages</h3>\n[[arbre]]\n[[Bazar]]\n[[index]]\n"));
    QVERIFY(second.contains("[[category_été]]\n[[index]]\n[[lion]]\n"));
    QCOMPARE(tabs(window)->count(), 1);
}

// An index generated for the wiki as it was, which the next generation replaces unasked.
// The index that the wiki of init() generates.
static QByteArray currentIndex()
{
    // The same text as the first generation in generation(): a change to the pages of init() has
    // to be made here too, or the rows built on it no longer start from a current index.
    return "<h3>Categories</h3>\n[[category_Zoo]]((Zoo))\n[[category_apple]]((apple))\n"
           "[[category_été]]((été))\n<h3>Uncategorized pages</h3>\n[[arbre]]\n[[Bazar]]\n"
           "<h3>All pages</h3>\n[[arbre]]\n[[Bazar]]\n[[category_apple]]\n[[category_Zoo]]\n"
           "[[category_été]]\n[[lion]]\n[[pomme]]\n";
}

// Has the form of a generated index but names "vieux", a page that init() does not create, so it
// can never equal a fresh generation. Its bytes being replaced therefore shows that a new text was
// written.
static const QByteArray oldIndex = "<h3>Categories</h3>\n[[category_Zoo]]((Zoo))\n"
                                   "<h3>Uncategorized pages</h3>\n[[vieux]]\n"
                                   "<h3>All pages</h3>\n[[category_Zoo]]\n[[vieux]]\n";

// The index tab is opened second of four and must move to the end: lion, index, pomme, arbre
// becomes lion, pomme, arbre, index.
void TestIndexPage::indexTabEndsLastAndCurrent()
{
    writeFile(wiki->path() + "/index", oldIndex);
    EditWindow window;
    window.openWiki(wiki->path());
    window.openPage(QStringLiteral("lion"));
    window.openPage(QStringLiteral("index"));
    window.openPage(QStringLiteral("pomme"));
    window.openPage(QStringLiteral("arbre"));
    // Puts the current tab at 0, so that the 3 checked below has to come from the generation and
    // not from the pages opened last.
    tabs(window)->setCurrentIndex(0);
    window.generateIndex();
    QCOMPARE(In::openPages(window), (QStringList{"lion", "pomme", "arbre", "index"}));
    QCOMPARE(tabs(window)->tabText(3), QStringLiteral("index"));
    QCOMPARE(tabs(window)->currentIndex(), 3);
    QVERIFY(textOf(window, 3)->toPlainText().startsWith("<h3>Categories</h3>"));
}

void TestIndexPage::unsavedIndexTabAsks_data()
{
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("editsKept");
    QTest::newRow("save keeps the edits") << int(QMessageBox::Save) << true;
    QTest::newRow("discard keeps the generated text") << int(QMessageBox::Discard) << false;
}

// Generating over an index tab with unsaved edits asks what to do with them. Save ends with the
// edits in the file, Discard with the generated text.
void TestIndexPage::unsavedIndexTabAsks()
{
    QFETCH(int, answer);
    QFETCH(bool, editsKept);
    // A generated index on disk keeps the question about replacing a hand-written page out of this
    // test, so the number of dialogs below counts the closing questions alone.
    writeFile(wiki->path() + "/index", oldIndex);
    EditWindow window;
    window.openWiki(wiki->path());
    window.openPage(QStringLiteral("index"));
    WTextZone *zone = editor(window, 0);
    zone->editMode();
    textOf(window, 0)->setPlainText(QStringLiteral("mes notes"));
    ModalAnswerer answerer;
    // Answers are queued in the order the dialogs come: the closing question first, then the one
    // about the changed file.
    answerer.expectButton(QMessageBox::StandardButton(answer));
    // The new index replaced the file under the edited tab: saving it asks again.
    if (editsKept)
        answerer.expectButton(QMessageBox::Save);
    window.generateIndex();
    QCOMPARE(answerer.seen.size(), editsKept ? 2 : 1);
    QVERIFY(answerer.seen.first().startsWith("Enregistrer ?|"));
    if (editsKept)
        QVERIFY(answerer.seen[1].startsWith("Page modifiée ailleurs|"));
    // Looked up again by position, since the generation closes the edited tab and the earlier
    // editor may be gone.
    const QString shown = textOf(window, 0)->toPlainText();
    QCOMPARE(shown == QStringLiteral("mes notes"), editsKept);
    // Whichever answer was given, the tab and the file must end with the same text.
    QCOMPARE(readFile(wiki->path() + "/index"), shown.toUtf8());
}

void TestIndexPage::unwritableFolderIsReported()
{
    // Declared before the window, hence destroyed after it, so the fallback can still answer a
    // closing question raised while the window goes away.
    ModalAnswerer answerer;
    answerer.expectButton(QMessageBox::Ok);
    answerer.setFallback(discardUnsaved);
    EditWindow window;
    window.openWiki(wiki->path());
    // With the folder gone, the write fails whatever rights the user running the test has, which
    // read-only permissions would not ensure for an administrator.
    QVERIFY(QDir(wiki->path()).removeRecursively());
    window.generateIndex();
    // The warning, then the question of the index tab closed on the way (it has no file).
    QCOMPARE(answerer.seen.size(), 2);
    QVERIFY2(answerer.seen.first().startsWith(
                 "Enregistrement impossible|La page « index » n'a pas pu être enregistrée : "),
             qPrintable(answerer.seen.first()));
    QVERIFY(answerer.seen[1].startsWith("Enregistrer ?|"));
    // A failed save must not add the page to the window's list, although a tab remains open.
    QVERIFY(!In::pageFiles(window).contains("index"));
    QCOMPARE(tabs(window)->count(), 1);
}

void TestIndexPage::generatedIndexRecognised_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("generated");
    // The shortest text that counts as generated: the three headings in order, each ended by a
    // line feed. Several rows below break it in one place.
    const QString empty =
        QStringLiteral("<h3>Categories</h3>\n<h3>Uncategorized pages</h3>\n<h3>All pages</h3>\n");
    QTest::newRow("empty wiki") << empty << true;
    QTest::newRow("older generation") << QString(oldIndex) << true;
    // Whatever the generator writes must be recognised, even entries without a label such as
    // [[category_a)b]]. The lists are deliberately inconsistent: " x" and "a%20b" are not among
    // the pages, and the pages are unsorted. The expected answer is still true, so this function
    // judges the form of the lines and not whether the lists agree.
    QTest::newRow("hostile titles")
        << indexPageText({"", "a)b", "[[c", "é t"}, {" x", "a%20b", "[[y"},
                         {"a:b", "c#d?e", "[[y", "\"q\"", "\t"})
        << true;
    QTest::newRow("empty text") << QString() << false;
    // chopped(1) takes off the last line feed, which is enough for the text to be refused.
    QTest::newRow("without the final line feed") << empty.chopped(1) << false;
    QTest::newRow("headings only, out of order")
        << "<h3>Uncategorized pages</h3>\n<h3>Categories</h3>\n<h3>All pages</h3>\n"
        << false;
    QTest::newRow("a heading missing") << "<h3>Categories</h3>\n<h3>All pages</h3>\n[[a]]\n"
                                       << false;
    QTest::newRow("a heading twice") << empty + "<h3>All pages</h3>\n" << false;
    QTest::newRow("a line of text added") << QString(oldIndex) + "Mes notes\n" << false;
    QTest::newRow("a blank line added") << empty + "\n" << false;
    QTest::newRow("text before the first heading") << "Sommaire\n" + empty << false;
    QTest::newRow("labelled page entry")
        << "<h3>Categories</h3>\n<h3>Uncategorized pages</h3>\n[[a]]((b))\n"
           "<h3>All pages</h3>\n"
        << false;
    // A label, when there is one, must repeat the name that follows "category_" in the link.
    QTest::newRow("category entry whose label is not its name")
        << "<h3>Categories</h3>\n[[category_a]]((b))\n<h3>Uncategorized pages</h3>\n"
           "<h3>All pages</h3>\n"
        << false;
    QTest::newRow("page entry under the categories")
        << "<h3>Categories</h3>\n[[a]]\n<h3>Uncategorized pages</h3>\n<h3>All pages</h3>\n"
        << false;
    QTest::newRow("entry with text after it") << empty + "[[a]] et [[b]]\n" << false;
    QTest::newRow("carriage returns") << QString(empty).replace("\n", "\r\n") << false;
}

void TestIndexPage::generatedIndexRecognised()
{
    QFETCH(QString, text);
    QFETCH(bool, generated);
    QCOMPARE(isGeneratedIndex(text), generated);
}

void TestIndexPage::handWrittenIndexAsks_data()
{
    QTest::addColumn<QByteArray>("before"); // "<none>" for no page "index"
    QTest::addColumn<int>("answer");        // 0 when no question is expected
    QTest::addColumn<bool>("replaced");

    // Zero is the value the test takes as "no dialog": it then queues no answer and expects the
    // list of dialogs seen to be empty.
    const int none = 0;
    QTest::newRow("no page index: no question") << QByteArray("<none>") << none << true;
    QTest::newRow("empty page: no question") << QByteArray() << none << true;
    QTest::newRow("older generated index: no question") << oldIndex << none << true;
    QTest::newRow("hand-written, Yes replaces it")
        << QByteArray("Mon sommaire\n[[lion]]\n") << int(QMessageBox::Yes) << true;
    QTest::newRow("hand-written, No keeps it")
        << QByteArray("Mon sommaire\n[[lion]]\n") << int(QMessageBox::No) << false;
    QTest::newRow("generated index with a line added, No keeps it")
        << oldIndex + "Penser aux semis.\n"
        << int(QMessageBox::No) << false;
    // QMessageBox::Escape is a marker here: the test calls reject() for it instead of clicking a
    // button.
    QTest::newRow("closing the question keeps it")
        << QByteArray("<h3>Categories</h3>") << int(QMessageBox::Escape) << false;
    // Lines that look like entries, added by hand to a generated index.
    const QByteArray current = currentIndex();
    QTest::newRow("current index: no question") << current << none << true;
    // [[Zucchini]] sorts after [[pomme]], so the order of the lines does not give it away. Unlike
    // [[vieux]] in oldIndex, it stands under all pages without being among the uncategorized ones.
    QTest::newRow("an entry added at the end, No keeps it") << current + "[[Zucchini]]\n"
                                                            << int(QMessageBox::No) << false;
    // replace() changes the array it is called on, hence the copy of current. The new entry sits
    // in sorted order between category_été and lion.
    QTest::newRow("an entry added at its place among all pages, No keeps it")
        << QByteArray(current).replace("[[category_été]]\n", "[[category_été]]\n[[idées]]\n")
        << int(QMessageBox::No) << false;
    QTest::newRow("an entry written twice, No keeps it")
        << QByteArray(current).replace("[[lion]]\n", "[[lion]]\n[[lion]]\n") << int(QMessageBox::No)
        << false;
    // [[Absente]] sorts before [[arbre]], so it is in its right place. What betrays it is that the
    // list of all pages has no such entry.
    QTest::newRow("an uncategorized page that is not among all pages, No keeps it")
        << QByteArray(current).replace("<h3>Uncategorized pages</h3>\n",
                                       "<h3>Uncategorized pages</h3>\n[[Absente]]\n")
        << int(QMessageBox::No) << false;
    // Zoo before apple is the order the generator gives categories, so the reverse cannot be its
    // work.
    QTest::newRow("two categories swapped, No keeps it")
        << QByteArray(current).replace("[[category_Zoo]]((Zoo))\n[[category_apple]]((apple))\n",
                                       "[[category_apple]]((apple))\n[[category_Zoo]]((Zoo))\n")
        << int(QMessageBox::No) << false;
}

// One question at most, asked before anything is written. Yes replaces the page and opens it,
// while No or closing the dialog leaves the file, the tabs and the page list as they were.
void TestIndexPage::handWrittenIndexAsks()
{
    QFETCH(QByteArray, before);
    QFETCH(int, answer);
    QFETCH(bool, replaced);

    const QString path = wiki->path() + "/index";
    if (before != "<none>")
        writeFile(path, before);
    EditWindow window;
    window.openWiki(wiki->path());
    const QStringList pagesBefore = In::pageFiles(window);
    ModalAnswerer answerer;
    QMessageBox::StandardButtons buttons;
    QMessageBox::StandardButton defaultButton = QMessageBox::NoButton;
    if (answer != 0) {
        // Called while generateIndex() is running. It captures locals by reference, so they must
        // live until that call returns, and its QVERIFY leaves the lambda alone, not the test.
        answerer.expect([&](QWidget *w) {
            auto *box = qobject_cast<QMessageBox *>(w);
            QVERIFY(box);
            buttons = box->standardButtons();
            // defaultButton() gives a push button, turned back into its standard value so that it
            // can be compared after the dialog is gone.
            defaultButton = box->standardButton(box->defaultButton());
            if (answer == QMessageBox::Escape)
                box->reject();
            else
                box->button(QMessageBox::StandardButton(answer))->click();
        });
    }
    window.generateIndex();

    // Stays empty when no question is expected, so a dialog that appears anyway fails the
    // comparison. Each entry is the title and the text joined by "|".
    QStringList expectedSeen;
    if (answer != 0) {
        expectedSeen << "Remplacer la page « index » ?|La page « index » existe déjà et n'a pas "
                        "été générée par Pluvo : elle a peut-être été écrite à la main.\n"
                        "Voulez-vous la remplacer par l'index généré ?";
        QCOMPARE(buttons, QMessageBox::Yes | QMessageBox::No);
        // With No as the default, pressing Enter by reflex keeps the hand-written page.
        QCOMPARE(defaultButton, QMessageBox::No);
    }
    QCOMPARE(answerer.seen, expectedSeen);
    QCOMPARE(answerer.unexpected, 0);
    const QByteArray after = readFile(path);
    if (replaced) {
        QVERIFY(isGeneratedIndex(QString::fromUtf8(after)));
        QCOMPARE(tabs(window)->count(), 1);
        QVERIFY(In::pageFiles(window).contains("index"));
    } else {
        QCOMPARE(after, before);
        QCOMPARE(tabs(window)->count(), 0);
        QCOMPARE(In::pageFiles(window), pagesBefore);
    }
}

// A page "index" that is a symbolic link is never written through: the generation is refused
// with the reason, before any question, and the page it points at keeps its text.
void TestIndexPage::indexThatIsALinkIsRefused_data()
{
    QTest::addColumn<QString>("target");
    QTest::addColumn<QByteArray>("targetText");
    QTest::newRow("to a page") << "Bazar" << QByteArray("Mes notes du bazar");
    // This text would be replaced without a question if it were a plain page, so the refusal has
    // to come from the link. The target lies beside the temporary wiki, outside its folder.
    QTest::newRow("to a generated index elsewhere")
        << "../autre-index-de-tst_indexpage" << currentIndex();
}

void TestIndexPage::indexThatIsALinkIsRefused()
{
    QFETCH(QString, target);
    QFETCH(QByteArray, targetText);
    const QString targetPath = wiki->path() + "/" + target;
    writeFile(targetPath, targetText);
    // The target is stored as given, relative to the folder that holds the link, which is why
    // targetPath joins the two to reach the same file.
    QVERIFY(QFile::link(target, wiki->path() + "/index"));
    EditWindow window;
    window.openWiki(wiki->path());
    ModalAnswerer answerer;
    answerer.expectButton(QMessageBox::Ok);
    // Answers whatever dialog follows the warning, so just the first one seen is compared.
    answerer.setFallback(discardUnsaved);
    window.generateIndex();
    QVERIFY(!answerer.seen.isEmpty());
    QCOMPARE(answerer.seen.first(),
             "Enregistrement impossible|La page « index » n'a pas pu être enregistrée : c'est un "
             "lien symbolique vers « " +
                 target + " », qui n'est pas suivi.");
    QCOMPARE(readFile(targetPath), targetText);
    // The link must still be a link: replacing it with a plain file would also have left the
    // target's text intact.
    QVERIFY(QFileInfo(wiki->path() + "/index").isSymLink());
    // Deleting the temporary wiki does not reach a file in its parent folder, so that one is
    // removed by hand.
    if (target.startsWith(".."))
        QFile::remove(targetPath);
}

// The example wiki ships its generated index, as the program would write it now, so that its
// export has no link to a missing index page. PLUVO_UPDATE_EXAMPLE_INDEX=1 writes it anew.
void TestIndexPage::exampleIndexIsCurrent()
{
    const QString dir = QStringLiteral(PLUVO_SOURCE_DIR "/examples/carnet");
    const WikiModel model = loadWikiModel(PageStore(dir));
    // The index lists itself, so it must be among the pages before the text is built. Without it
    // the text would lack [[index]] and differ from that of the next run.
    QVERIFY(model.pageFiles.contains("index"));
    const QString text =
        indexPageText(model.categories.keys(), model.uncategorizedPages, model.pageFiles);
    // Written before the comparison below, so an updating run reads back its own text and passes.
    if (qEnvironmentVariableIntValue("PLUVO_UPDATE_EXAMPLE_INDEX") == 1)
        writeFile(dir + "/index", text.toUtf8());
    QVERIFY2(readFile(dir + "/index") == text.toUtf8(),
             "examples/carnet/index is not the index that Pluvo generates for it: run "
             "PLUVO_UPDATE_EXAMPLE_INDEX=1 build/tests/tst_indexpage exampleIndexIsCurrent");
}

// Creates a full widget application, which the windows and dialogs of these tests need.
QTEST_MAIN(TestIndexPage)
#include "tst_indexpage.moc"
