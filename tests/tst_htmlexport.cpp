/*
 * Tests the export of a wiki to HTML at three levels: the functions that build the text of a page,
 * exportWikiPages working on real folders, and EditWindow::exportWiki with its dialogs. Most
 * folder tests start from makeWiki, load a WikiModel from that folder, export it, then compare
 * file names and bytes with the expected ones. The window tests queue their answers in a
 * ModalAnswerer before calling exportWiki, because the dialogs run inside that call. The queue
 * must follow the order in which the dialogs appear: folder, question about the wiki folder,
 * options, final message.
 */
#include "app/editwindow.h"
#include "core/pagestore.h"
#include "core/wikimodel.h"
#include "export/htmlexport.h"
#include "modalanswerer.h"
#include "testfiles.h"
#include "testsettings.h"

#include <QDesktopServices>
#include <QFileDialog>
#include <QLineEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QtTest>

#include <unistd.h>

using Names = QStringList;
// QTest::addColumn and QFETCH carry values in a QVariant, which accepts these two types only once
// they are declared here.
Q_DECLARE_METATYPE(ExportOptions)
Q_DECLARE_METATYPE(ExportFailure::Stage)

namespace {

// The expected documents are spelled out in these three literals rather than taken from the export
// code, so that a change in its output makes the rows of pageHtml fail.
const QString documentStart = QStringLiteral("<!DOCTYPE HTML><html><head><title>");
const QString headEnd = QStringLiteral(
    "</title><meta charset=\"utf-8\"/><style type=\"text/css\">p, li { white-space: pre-wrap; }"
    "</style></head><body style=\"font-family:'Sans'; font-size:10pt; font-weight:400; "
    "font-style:normal;\">");
const QString documentEnd = QStringLiteral("</body></html>");

// Nothing is escaped: a title holding & or < is expected in the document exactly as it is given.
QString page(const QString &title, const QString &body)
{
    return documentStart + title + headEnd + body + documentEnd;
}

// The defaults turn every choice on and link the heading to the page index, so a row spells out
// the arguments up to the last one it changes.
ExportOptions options(const QString &name, bool nameTitle = true, bool nameTop = true,
                      bool indexLink = true, const QString &linksPage = QStringLiteral("index"),
                      bool categoriesLinks = true)
{
    ExportOptions o;
    o.wikiName = name;
    o.nameTitle = nameTitle;
    o.nameTop = nameTop;
    o.indexLink = indexLink;
    o.linksPage = linksPage;
    o.categoriesLinks = categoriesLinks;
    return o;
}

// 7 and 256 have no common factor, so each run of 256 bytes holds every byte value once, zero and
// invalid UTF-8 included: 0, 7, 14 and so on, with 3 at position 37.
QByteArray binaryPage()
{
    QByteArray bytes;
    for (int i = 0; i < 512; ++i)
        bytes.append(char(i * 7 % 256));
    return bytes;
}

// A small wiki with awkward titles and two categories.
void makeWiki(const QString &dir)
{
    // Links to a page with a label, to a title with characters special in HTML, and to a page that
    // does not exist. Seven files are made in all, a number that several tests count on.
    writeFile(dir + "/Accueil", "Bienvenue.\n[[Tomates]] et [[L'été #2 ?%]]((l'été))\n"
                                "[[Notes & <idées>]]\n[[Absente]]");
    writeFile(dir + "/Tomates", "<h2>Tomates</h2>\nRouges.\n----\nFin");
    // The space, #, ? and % of this title have a meaning in a URL, so a link reaches the exported
    // file only if they are encoded.
    writeFile(dir + "/L'été #2 ?%", "Chaud.");
    writeFile(dir + "/Notes & <idées>", "");
    writeFile(dir + "/Binaire", binaryPage());
    // The links of a category page put the pages they name in that category. Tomates is named by
    // both and so belongs to two categories, the summer page to one.
    writeFile(dir + "/category_Légumes", "[[Tomates]]\n[[L'été #2 ?%]]");
    writeFile(dir + "/category_C#%", "[[Tomates]]");
}

QStringList htmlNames(const QStringList &titles)
{
    QStringList names;
    for (const QString &title : titles)
        names << title + ".html";
    // Sorted after the suffix is added, because the suffix can change the order: "a" comes before
    // "a b", but "a b.html" comes before "a.html", a space being lower than a dot.
    names.sort();
    return names;
}

} // namespace

// There are no data members: a test that needs folders makes its own temporary ones, so neither
// tests nor rows see each other's files.
class TestHtmlExport : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void headEndIsAsLong();
    void exportIntoAMissingFolder_data();
    void exportIntoAMissingFolder();
    void titleSuffix_data();
    void titleSuffix();
    void headingText_data();
    void headingText();
    void categoryLine_data();
    void categoryLine();
    void pageHtml_data();
    void pageHtml();

    void exportsEveryPage();
    void linksReachTheirFiles();
    void replacesExistingFiles();
    void failedPages_data();
    void failedPages();
    void failureReport_data();
    void failureReport();

    void windowExport();
    void windowExportCancelled();
    void windowExportOfAnEmptyWiki();
    void windowExportWithFailures();
    void collision_data();
    void collision();
    void collisionThroughALink_data();
    void collisionThroughALink();
    void pagesAreNeverReplaced_data();
    void pagesAreNeverReplaced();
    void windowExportIntoTheWikiKeepsPages();
};

void TestHtmlExport::initTestCase()
{
    useTestSettings();
    // Set before any window exists. A native folder dialog would not be a Qt widget that
    // chooseFolder can find, fill and accept.
    QCoreApplication::setAttribute(Qt::AA_DontUseNativeDialogs);
    QSettings().clear();
}

void TestHtmlExport::headEndIsAsLong()
{
    // Guards the literal itself. A character lost while its pieces are split differently would
    // otherwise show as a failure in every row of pageHtml.
    QCOMPARE(headEnd.size(), 187);
}

void TestHtmlExport::titleSuffix_data()
{
    QTest::addColumn<ExportOptions>("opts");
    QTest::addColumn<QString>("expected");
    QTest::newRow("name in the title") << options("Mon wiki") << " - Mon wiki";
    // The separator depends on nameTitle alone, so an empty name leaves a title that ends with it,
    // such as "Accueil - ".
    QTest::newRow("empty name still gives the separator") << options("") << " - ";
    QTest::newRow("name kept out of the title") << options("Mon wiki", false) << "";
    QTest::newRow("name copied unescaped") << options("<a & b>") << " - <a & b>";
}

void TestHtmlExport::titleSuffix()
{
    QFETCH(ExportOptions, opts);
    QFETCH(QString, expected);
    QCOMPARE(exportTitleSuffix(opts), expected);
}

void TestHtmlExport::headingText_data()
{
    // The heading is wiki markup inside an h1, not finished HTML: the link is still
    // [[page]]((label)) and becomes an anchor when the page is rendered.
    QTest::addColumn<ExportOptions>("opts");
    QTest::addColumn<QString>("expected");
    QTest::newRow("defaults: a link to index labelled with the name")
        << options("Mon wiki") << "<h1>[[index]]((Mon wiki))</h1>";
    QTest::newRow("link to another page")
        << options("Mon wiki", true, true, true, "Accueil") << "<h1>[[Accueil]]((Mon wiki))</h1>";
    QTest::newRow("empty name") << options("") << "<h1>[[index]](())</h1>";
    // The page to link to is ignored once the link is turned off, and the name alone is left.
    QTest::newRow("no link") << options("Mon wiki", true, true, false, "ignorée")
                             << "<h1>Mon wiki</h1>";
    QTest::newRow("no heading") << options("Mon wiki", true, false, true) << "";
    QTest::newRow("no heading, no link") << options("Mon wiki", true, false, false) << "";
}

void TestHtmlExport::headingText()
{
    QFETCH(ExportOptions, opts);
    QFETCH(QString, expected);
    QCOMPARE(exportHeadingText(opts), expected);
}

void TestHtmlExport::categoryLine_data()
{
    QTest::addColumn<Names>("names");
    QTest::addColumn<QString>("expected");
    // Each category brings its own leading space after the one that ends the prefix. That explains
    // the two spaces before the first link, and the single space left when there is none.
    QTest::newRow("none") << Names{} << "Catégories : \n\n";
    QTest::newRow("one") << Names{"Légumes"} << "Catégories :  [[category_Légumes]]((Légumes))\n\n";
    // Names are neither sorted nor made unique: the order of the list and its repeated entry both
    // appear in the line.
    QTest::newRow("several, in their own order")
        << Names{"Zoo", "apple", "Zoo"}
        << "Catégories :  [[category_Zoo]]((Zoo)) [[category_apple]]((apple)) "
           "[[category_Zoo]]((Zoo))\n\n";
}

void TestHtmlExport::categoryLine()
{
    QFETCH(Names, names);
    QFETCH(QString, expected);
    QCOMPARE(exportCategoryLine(names), expected);
}

void TestHtmlExport::pageHtml_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("text");
    QTest::addColumn<Names>("categories");
    QTest::addColumn<ExportOptions>("opts");
    QTest::addColumn<QString>("expected");

    // The line break becomes <br/> and the link an anchor to the page's file. Most rows share this
    // text, so that they differ only in title, heading and category line.
    const QString text = QStringLiteral("Bonjour\n[[Tomates]]");
    const QString body = QStringLiteral("Bonjour<br/><a href=\"Tomates.html\">Tomates</a>");

    // The labelled form needs a non-empty label: the heading is a plain link, then "(())".
    QTest::newRow("defaults, empty name, no category")
        << "Accueil" << text << Names{} << ExportOptions()
        << page("Accueil - ",
                "<h1><a href=\"index.html\">index</a>(())</h1>Catégories : <br/><br/>" + body);
    // With a name to serve as label, the heading is a single anchor. The two line breaks that end
    // the category line become the two <br/> before the text.
    QTest::newRow("name, heading link, one category")
        << "Tomates" << text << Names{"Légumes"} << options("Mon wiki")
        << page("Tomates - Mon wiki", "<h1><a href=\"index.html\">Mon wiki</a></h1>"
                                      "Catégories :  <a href=\"category_Légumes.html\">Légumes"
                                      "</a><br/><br/>" +
                                          body);
    // Without the link the name stands alone in the h1. The accented letters stay as they are in
    // the hrefs; only characters special in a URL are encoded.
    QTest::newRow("heading without link, several categories")
        << "Tomates" << text << Names{"Légumes", "Été"} << options("Mon wiki", true, true, false)
        << page("Tomates - Mon wiki",
                "<h1>Mon wiki</h1>Catégories :  <a href=\"category_Légumes.html\">Légumes</a> "
                "<a href=\"category_Été.html\">Été</a><br/><br/>" +
                    body);
    QTest::newRow("heading link to another page, name out of the title")
        << "Tomates" << text << Names{} << options("Mon wiki", false, true, true, "Accueil")
        << page("Tomates",
                "<h1><a href=\"Accueil.html\">Mon wiki</a></h1>Catégories : <br/><br/>" + body);
    QTest::newRow("no heading, category line kept")
        << "Tomates" << text << Names{"Légumes"} << options("Mon wiki", true, false)
        << page("Tomates - Mon wiki", "Catégories :  <a href=\"category_Légumes.html\">Légumes"
                                      "</a><br/><br/>" +
                                          body);
    // The page belongs to a category, yet no category line appears: categoriesLinks decides, not
    // the list of names.
    QTest::newRow("no heading, no categories, no name")
        << "Tomates" << text << Names{"Légumes"}
        << options("Mon wiki", false, false, true, "index", false) << page("Tomates", body);
    QTest::newRow("heading without categories")
        << "Tomates" << text << Names{"Légumes"}
        << options("Mon wiki", true, true, true, "index", false)
        << page("Tomates - Mon wiki", "<h1><a href=\"index.html\">Mon wiki</a></h1>" + body);
    QTest::newRow("empty name without link")
        << "Tomates" << text << Names{} << options("", true, true, false, "index", false)
        << page("Tomates - ", "<h1></h1>" + body);
    // The same characters are treated in two ways. Titles and labels are copied raw, while in an
    // href # becomes %23, ? %3F, % %25, the quote %22 and the space %20. The é of other rows shows
    // that letters are left alone.
    QTest::newRow("title and name unescaped, hrefs percent-encoded")
        << "Notes #1 & <b> 50% ?"
        << "[[a#b?c%d\"e]] [[x]]((y#))" << Names{"C#%"}
        << options("<Wiki & co>", true, true, true, "Accueil ?")
        << page("Notes #1 & <b> 50% ? - <Wiki & co>",
                "<h1><a href=\"Accueil%20%3F.html\"><Wiki & co></a></h1>Catégories :  "
                "<a href=\"category_C%23%25.html\">C#%</a><br/><br/>"
                "<a href=\"a%23b%3Fc%25d%22e.html\">a#b?c%d\"e</a> <a href=\"x.html\">y#</a>");
    // The line breaks on both sides of the h2 are dropped, as the block already starts and ends a
    // line. The label that is never closed stays in the page as plain text.
    QTest::newRow("heading rendered apart from the page text")
        << "Tomates"
        << "\n<h2>Titre</h2>\n[[a]]((b" << Names{} << options("W", true, true, false)
        << page("Tomates - W",
                "<h1>W</h1>Catégories : <br/><br/><h2>Titre</h2><a href=\"a.html\">a</a>((b");
    // With no heading, category line or text, the body is empty but the document around it is
    // still complete.
    QTest::newRow("empty page text")
        << "Vide"
        << "" << Names{} << options("W", true, false, true, "index", false) << page("Vide - W", "");
}

void TestHtmlExport::pageHtml()
{
    QFETCH(QString, title);
    QFETCH(QString, text);
    QFETCH(Names, categories);
    QFETCH(ExportOptions, opts);
    QFETCH(QString, expected);
    QCOMPARE(exportedPageHtml(title, text, categories, opts), expected);
}

void TestHtmlExport::exportsEveryPage()
{
    QTemporaryDir wiki, dest;
    makeWiki(wiki.path());
    // The model holds the list of pages and the categories of each, as they were when it was
    // loaded. exportWikiPages works from these two and reads the page texts itself.
    const WikiModel model = loadWikiModel(PageStore(wiki.path()));
    QCOMPARE(model.pageFiles.size(), 7);

    const ExportOptions opts = options("Mon wiki");
    QList<int> progress;
    const QVector<ExportFailure> failures =
        exportWikiPages(PageStore(wiki.path()), model.pageFiles, model.pageCategories, dest.path(),
                        opts, [&progress](int done) { progress << done; });
    QVERIFY(failures.isEmpty());
    // The callback gets the number of pages done, once after each page, starting at 1 and ending
    // at the page count.
    QCOMPARE(progress, (QList<int>{1, 2, 3, 4, 5, 6, 7}));
    // One file per page and nothing else: no temporary file is left behind.
    QCOMPARE(entries(dest.path()), htmlNames(model.pageFiles));
    // The export has added nothing to the folder it read from.
    QCOMPARE(entries(wiki.path()).size(), 7);

    for (const QString &title : model.pageFiles) {
        QString text;
        QVERIFY(PageStore(wiki.path()).readText(title, &text));
        const QByteArray bytes = readFile(dest.path() + "/" + title + ".html");
        // A page in no category has no entry in the map, and value() then gives an empty list. The
        // binary page goes through readText here as well, so both sides of the comparison start
        // from the same decoded text.
        QCOMPARE(bytes,
                 exportedPageHtml(title, text, model.pageCategories.value(title), opts).toUtf8());
        QVERIFY(bytes.startsWith("<!DOCTYPE HTML>")); // no byte-order mark
    }
    // A category page lists its own category; a page of two categories lists both, in the
    // order the category pages were read.
    QVERIFY(readFile(dest.path() + "/category_Légumes.html")
                .contains("Catégories :  <a href=\"category_L\xc3\xa9gumes.html\">"));
    QVERIFY(readFile(dest.path() + "/Tomates.html")
                .contains("Catégories :  <a href=\"category_C%23%25.html\">C#%</a> "
                          "<a href=\"category_Légumes.html\">Légumes</a><br/><br/>"
                          "<h2>Tomates</h2>Rouges.<hr/>Fin</body></html>"));
}

// Every link of the exported pages, decoded as a browser does, names an exported file.
void TestHtmlExport::linksReachTheirFiles()
{
    QTemporaryDir wiki, dest;
    makeWiki(wiki.path());
    // Accueil links to this page, which makeWiki leaves out. It has to exist here for that link to
    // find a file.
    writeFile(wiki.path() + "/Absente", "Ici.");
    const WikiModel model = loadWikiModel(PageStore(wiki.path()));
    // The heading of every page links to a title full of special characters, which exists in this
    // wiki. The default index does not, and its links would reach nothing.
    QVERIFY(exportWikiPages(PageStore(wiki.path()), model.pageFiles, model.pageCategories,
                            dest.path(), options("W", true, true, true, "L'été #2 ?%"))
                .isEmpty());

    const QRegularExpression href(QStringLiteral("href=\"([^\"]*)\""));
    int links = 0;
    for (const QString &title : model.pageFiles) {
        const QString html = QString::fromUtf8(readFile(dest.path() + "/" + title + ".html"));
        auto it = href.globalMatch(html);
        while (it.hasNext()) {
            // Decoding turns the href back into a file name: L'été%20%232%20%3F%25.html gives the
            // file of the summer page.
            const QString target = QUrl::fromPercentEncoding(it.next().captured(1).toUtf8());
            QVERIFY2(QFileInfo(dest.path() + "/" + target).isFile(), qPrintable(target));
            ++links;
        }
    }
    // Without this the loop would pass on pages that have no link at all. The count is exactly 20:
    // eight heading links, four in Accueil, three in the category pages, and five in the category
    // lines.
    QVERIFY(links >= 20);
}

void TestHtmlExport::replacesExistingFiles()
{
    QTemporaryDir wiki, dest;
    writeFile(wiki.path() + "/Accueil", "Court.");
    // Much longer than the new page, so that text left from the old file would show after it.
    writeFile(dest.path() + "/Accueil.html", QByteArray(10000, 'x'));
    const QFile::Permissions permissions = QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup;
    QVERIFY(QFile::setPermissions(dest.path() + "/Accueil.html", permissions));
    QVERIFY(exportWikiPages(PageStore(wiki.path()), {"Accueil"}, {}, dest.path(), ExportOptions())
                .isEmpty());
    QCOMPARE(readFile(dest.path() + "/Accueil.html"),
             exportedPageHtml("Accueil", "Court.", {}, ExportOptions()).toUtf8());
    // Qt reports the rights of the current user beside those of the owner. The mask 0x7077 leaves
    // out that group of bits, 0x0700, which was not part of the rights set above.
    QCOMPARE(QFile::permissions(dest.path() + "/Accueil.html") & 0x7077,
             permissions); // owner, group, others
    // The file was replaced under its own name, with no temporary or backup file beside it.
    QCOMPARE(entries(dest.path()), QStringList{"Accueil.html"});
}

void TestHtmlExport::failedPages_data()
{
    // How the folders are spoiled after the wiki was read.
    QTest::addColumn<QString>("spoil");
    QTest::addColumn<QString>("failedTitle"); // empty: every page fails
    QTest::addColumn<ExportFailure::Stage>("stage");
    QTest::addColumn<QString>("reason");

    // A reading failure concerns one page. The rows that spoil the destination itself expect every
    // page to fail, each with the same reason.
    QTest::newRow("page vanished after the wiki was read")
        << "vanished page"
        << "Tomates" << ExportFailure::Reading << "le dossier ou le fichier n'existe pas";
    QTest::newRow("title naming no page file")
        << "bad title"
        << "../Tomates" << ExportFailure::Reading
        << "ce titre ne désigne pas un fichier du dossier du wiki";
    QTest::newRow("a folder where the HTML file goes")
        << "folder target"
        << "Tomates" << ExportFailure::Writing << "c'est un dossier";
    QTest::newRow("destination is a file")
        << "file destination"
        << "" << ExportFailure::Writing << "« DEST » n'est pas un dossier";
    QTest::newRow("destination vanished: the reason names the folder gone")
        << "vanished destination"
        << "" << ExportFailure::Writing << "le dossier d'export « DEST » n'existe pas";
}

void TestHtmlExport::failedPages()
{
    QFETCH(QString, spoil);
    QFETCH(QString, failedTitle);
    QFETCH(ExportFailure::Stage, stage);
    QFETCH(QString, reason);

    QTemporaryDir wiki, root;
    makeWiki(wiki.path());
    // Loaded before the folders are spoiled, so that the export still expects what is then
    // missing. It is not const because one row adds a title to its list.
    WikiModel model = loadWikiModel(PageStore(wiki.path()));
    QString dest = root.path() + "/html";
    QVERIFY(QDir().mkdir(dest));
    // Each name changes one thing between loading the wiki and exporting it. The invalid title
    // goes in at position 2, so that pages before and after it show that the export goes on.
    if (spoil == "vanished page")
        QVERIFY(QFile::remove(wiki.path() + "/Tomates"));
    else if (spoil == "bad title")
        model.pageFiles.insert(2, "../Tomates");
    else if (spoil == "folder target")
        QVERIFY(QDir().mkdir(dest + "/Tomates.html"));
    else if (spoil == "file destination")
        writeFile(dest = root.path() + "/fichier", "x");
    else if (spoil == "vanished destination")
        QVERIFY(QDir(dest).removeRecursively());

    int lastProgress = 0;
    const QVector<ExportFailure> failures =
        exportWikiPages(PageStore(wiki.path()), model.pageFiles, model.pageCategories, dest,
                        ExportOptions(), [&lastProgress](int done) { lastProgress = done; });
    // Failed pages count as done too, so the progress reaches the end whatever happens.
    QCOMPARE(lastProgress, model.pageFiles.size());

    const QStringList expectedFailed =
        failedTitle.isEmpty() ? model.pageFiles : QStringList{failedTitle};
    QStringList failedTitles;
    for (const ExportFailure &failure : failures) {
        failedTitles << failure.title;
        QCOMPARE(failure.stage, stage);
        // The expected reasons hold DEST where the path of the temporary folder goes, which is not
        // known when the rows are written.
        QCOMPARE(failure.reason, QString(reason).replace("DEST", dest));
        // A reading failure gives the path of the page in the wiki, a writing failure the path of
        // the HTML file.
        const QString path = stage == ExportFailure::Reading ? wiki.path() + "/" + failure.title
                                                             : dest + "/" + failure.title + ".html";
        QCOMPARE(failure.path, path);
    }
    // Failures come in the order of the pages, and each failed page is reported once.
    QCOMPARE(failedTitles, expectedFailed);

    // In these rows the destination is a file or is gone, so there is no folder to list.
    if (failedTitle.isEmpty())
        return;
    // The other pages are exported, the failed one gets no file, and nothing else is written.
    QStringList exported = model.pageFiles;
    exported.removeOne(failedTitle);
    QStringList expectedEntries = htmlNames(exported);
    // The folder that stands in the way is itself named Tomates.html, so the name of the failed
    // page is still among the entries.
    if (stage == ExportFailure::Writing)
        expectedEntries = htmlNames(model.pageFiles);
    QCOMPARE(entries(dest), expectedEntries);
    QVERIFY(!QFileInfo::exists(wiki.path() + "/../Tomates.html"));
    // The folder in the way was neither removed nor replaced by the exported page.
    if (stage == ExportFailure::Writing)
        QVERIFY(QFileInfo(dest + "/Tomates.html").isDir());
}

void TestHtmlExport::failureReport_data()
{
    QTest::addColumn<int>("failed");
    QTest::addColumn<int>("pageCount");
    QTest::addColumn<QString>("expected");

    const QString first = "« P1 » : la page n'a pas pu être lue (permission refusée)";
    // Despite its name this text holds five lines, P1 to P5: the report names the first five
    // failures and counts the rest. Six failures leave 6 - 5 = 1 other and seven leave 2, with the
    // plural to match.
    QString six = "« P1 » : la page n'a pas pu être lue (permission refusée)";
    for (int i = 2; i <= 5; ++i)
        six += QStringLiteral("\n« P%1 » : le fichier « P%1.html » n'a pas pu être écrit "
                              "(plus de place sur le disque)")
                   .arg(i);
    QTest::newRow("one page of three") << 1 << 3
                                       << "1 page sur 3 n'a pas pu être exportée :\n" + first +
                                              "\n\nLes autres pages ont été exportées.";
    // When no page succeeded, the last sentence about the other pages is left out.
    QTest::newRow("every page") << 1 << 1 << "1 page sur 1 n'a pas pu être exportée :\n" + first;
    QTest::newRow("six pages, five named")
        << 6 << 10
        << "6 pages sur 10 n'ont pas pu être exportées :\n" + six +
               "\net 1 autre.\n\nLes autres pages ont été exportées.";
    QTest::newRow("seven of seven")
        << 7 << 7 << "7 pages sur 7 n'ont pas pu être exportées :\n" + six + "\net 2 autres.";
}

void TestHtmlExport::failureReport()
{
    QFETCH(int, failed);
    QFETCH(int, pageCount);
    QFETCH(QString, expected);

    QVector<ExportFailure> failures;
    // The first failure is one of reading, the others of writing, which gives the two forms of
    // line. The path of the others has no file name, so the P2.html of the report is made from the
    // title.
    failures.append({"P1", ExportFailure::Reading, "/w/P1", "permission refusée"});
    for (int i = 2; i <= failed; ++i)
        failures.append({QStringLiteral("P%1").arg(i), ExportFailure::Writing, "/d",
                         "plus de place sur le disque"});
    QCOMPARE(exportFailureReport(failures, pageCount), expected);
}

namespace {

// Fills the options dialog and accepts it.
ModalAnswerer::Answer fillOptions(const QString &name, bool categories)
{
    // name and categories are copied into the answer, since it runs later, when exportWiki opens
    // the dialog and this function has long returned.
    return closing([name, categories](QWidget *w) {
        // The dialog is recognised by its class name and its widgets by their object names, so
        // renaming either in the program breaks these answers.
        QVERIFY(w->inherits("exportDialog"));
        w->findChild<QLineEdit *>("lineEditNom")->setText(name);
        w->findChild<QAbstractButton *>("checkBoxCategoriesLinks")->setChecked(categories);
        w->findChild<QPushButton *>("exportButton")->click();
    });
}

ModalAnswerer::Answer acceptOptions()
{
    // Accepts the dialog as the window has filled it in, for tests where the options do not
    // matter.
    return closing([](QWidget *w) {
        QVERIFY(w->inherits("exportDialog"));
        w->findChild<QPushButton *>("exportButton")->click();
    });
}

// Answers the folder dialog with a folder, or cancels it when folder is empty.
ModalAnswerer::Answer chooseFolder(const QString &folder)
{
    return closing([folder](QWidget *w) {
        auto *dialog = qobject_cast<QFileDialog *>(w);
        QVERIFY(dialog);
        // The export must ask for a folder and not offer files to choose.
        QVERIFY(dialog->testOption(QFileDialog::ShowDirsOnly));
        if (folder.isEmpty()) {
            dialog->reject();
            return;
        }
        dialog->setDirectory(folder);
        // QFileDialog declares accept protected while QDialog has it public. Called through the
        // base, it is still the file dialog's own version that runs, as the method is virtual.
        static_cast<QDialog *>(dialog)->accept();
    });
}

// What a message box looked like while it was open. The values are copied because the box may be
// gone by the time the test checks them.
struct BoxSeen
{
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QMessageBox::StandardButtons buttons;
    QWidget *parent = nullptr;
};

ModalAnswerer::Answer recordBox(BoxSeen *seen, QMessageBox::StandardButton answer)
{
    // seen is kept as a pointer and filled when the box appears, so the structure must outlive the
    // call that opens it.
    return closing([seen, answer](QWidget *w) {
        auto *box = qobject_cast<QMessageBox *>(w);
        QVERIFY(box);
        seen->icon = box->icon();
        seen->buttons = box->standardButtons();
        seen->parent = box->parentWidget();
        // Clicking comes last: it ends the box, and everything to be recorded has to be read
        // before.
        box->button(answer)->click();
    });
}

} // namespace

// Receives the URLs that the program asks the desktop to open.
class OpenedUrls : public QObject
{
    Q_OBJECT

public:
    QList<QUrl> urls;

public slots:
    // QDesktopServices calls this by its name, given as text to setUrlHandler. It therefore has to
    // be a slot that takes a QUrl.
    void open(const QUrl &url) { urls << url; }
};

void TestHtmlExport::exportIntoAMissingFolder_data()
{
    QTest::addColumn<QString>("destination"); // under the temporary folder
    QTest::addColumn<bool>("openFolder");
    QTest::addColumn<QString>("said");
    // Two levels are missing here, so the parent folder has to be made as well as the destination.
    QTest::newRow("missing, opened") << "site/neuf" << true << "7 pages exportées dans ";
    QTest::newRow("missing, not opened") << "site" << false << "7 pages exportées dans ";
    QTest::newRow("a file") << "fichier" << false
                            << "Exportation impossible|L'export n'a pas pu se faire dans « ";
}

// The export makes a missing destination folder (its parents too), says how many pages went
// where, and opens the folder with the file manager when asked; a file in the way is said.
void TestHtmlExport::exportIntoAMissingFolder()
{
    QFETCH(QString, destination);
    QFETCH(bool, openFolder);
    QFETCH(QString, said);
    QTemporaryDir wiki, root;
    makeWiki(wiki.path());
    writeFile(root.path() + "/fichier", "pas un dossier");
    const QString folder = root.path() + "/" + destination;
    OpenedUrls opened;
    // Takes every URL of the file scheme while the test runs, so that no file manager starts and
    // the folder asked for can be checked.
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &opened, "open");
    EditWindow window;
    window.openWiki(wiki.path());
    ModalAnswerer answerer;
    answerer.expect(acceptOptions());
    QString informative;
    // The lambda runs inside exportWiki below, while the local variables it refers to are still
    // alive. The informative text is read before the click that closes the box.
    answerer.expect(closing([&](QWidget *w) {
        auto *box = qobject_cast<QMessageBox *>(w);
        QVERIFY(box);
        informative = box->informativeText();
        if (openFolder)
            box->findChild<QPushButton *>("openFolderButton")->click();
        else
            box->button(QMessageBox::Ok)->click();
    }));
    // With the folder given as an argument no folder dialog appears, so the options dialog is the
    // first to be answered.
    window.exportWiki(folder);
    // The handler is a local object, so it is withdrawn as soon as the export is over, before the
    // checks that may leave the test.
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
    QCOMPARE(answerer.pending(), 0);
    QCOMPARE(answerer.unexpected, 0);
    if (destination == "fichier") {
        // The box gives the reason and names the path, and the file standing in the way keeps its
        // content.
        QCOMPARE(answerer.seen.last(), said + folder + " » : ce n'est pas un dossier.");
        QCOMPARE(readFile(folder), QByteArray("pas un dossier"));
        return;
    }
    QCOMPARE(answerer.seen.last(), QStringLiteral("Exporté !|Exportation terminée !"));
    QCOMPARE(informative, said + folder + ".");
    QVERIFY(QFile::exists(folder + "/Accueil.html"));
    QCOMPARE(QDir(folder).entryList(QDir::Files).size(), 7);
    // One URL, that of the folder, when the button was clicked; none when the box was closed with
    // Ok.
    QCOMPARE(opened.urls, openFolder ? QList<QUrl>{QUrl::fromLocalFile(folder)} : QList<QUrl>());
}

void TestHtmlExport::windowExport()
{
    QTemporaryDir wiki, dest;
    makeWiki(wiki.path());
    EditWindow window;
    window.openWiki(wiki.path());

    ModalAnswerer answerer;
    answerer.expect(fillOptions("Mon wiki", false));
    struct
    {
        QString label, title;
        // Each starting value is one the checks below refuse. If no progress dialog is found while
        // the final box is open, the test fails instead of passing on defaults.
        int minimum = -1, maximum = -1;
        bool cancelButton = true, visible = true;
        QWidget *parent = nullptr;
    } progress;
    BoxSeen box;
    // The final box opens while the progress dialog still exists as a child of the window, hidden.
    // This is the moment to look at it, since it is gone once exportWiki returns.
    answerer.expect([&](QWidget *w) {
        if (auto *dialog = window.findChild<QProgressDialog *>()) {
            // The values follow the order in which the structure declares its members, label and
            // title first. Both are strings, so swapping them would compile.
            progress = {dialog->labelText(),
                        dialog->windowTitle(),
                        dialog->minimum(),
                        dialog->maximum(),
                        dialog->findChild<QPushButton *>() != nullptr,
                        dialog->isVisible(),
                        dialog->parentWidget()};
        }
        // The answer made by recordBox is called at once on the same box, to record it and close
        // it.
        recordBox(&box, QMessageBox::Ok)(w);
    });
    window.exportWiki(dest.path());

    QCOMPARE(answerer.pending(), 0);
    QCOMPARE(answerer.unexpected, 0);
    QCOMPARE(answerer.seen, (QStringList{"Options d'export", "Exporté !|Exportation terminée !"}));
    QCOMPARE(box.icon, QMessageBox::Information);
    QCOMPARE(box.buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
    QCOMPARE(box.parent, &window);
    QCOMPARE(progress.label, QStringLiteral("Pages exportées :"));
    QCOMPARE(progress.title, QStringLiteral("Pluvo - Export"));
    QCOMPARE(progress.minimum, 0);
    QCOMPARE(progress.maximum, 7);
    QVERIFY(!progress.cancelButton);
    QVERIFY(!progress.visible);
    QCOMPARE(progress.parent, &window);
    // The progress dialog and the options dialog go with the slot.
    QVERIFY(!window.findChild<QProgressDialog *>());
    QVERIFY(!window.findChild<QDialog *>("exportDialog"));

    // The same choices as those made in the options dialog: this name, no category line, and
    // everything else left as proposed.
    const ExportOptions opts = options("Mon wiki", true, true, true, "index", false);
    const WikiModel model = loadWikiModel(PageStore(wiki.path()));
    QCOMPARE(entries(dest.path()), htmlNames(model.pageFiles));
    QString text;
    QVERIFY(PageStore(wiki.path()).readText("Tomates", &text));
    QCOMPARE(readFile(dest.path() + "/Tomates.html"),
             exportedPageHtml("Tomates", text, {}, opts).toUtf8());
    // The comparison above relies on exportedPageHtml itself. This one uses literal text, so it
    // also shows that the category line is left out although Tomates has two categories.
    QCOMPARE(readFile(dest.path() + "/Tomates.html"),
             page("Tomates - Mon wiki", "<h1><a href=\"index.html\">Mon wiki</a></h1><h2>Tomates"
                                        "</h2>Rouges.<hr/>Fin")
                 .toUtf8());
}

void TestHtmlExport::windowExportCancelled()
{
    QTemporaryDir wiki, dest;
    makeWiki(wiki.path());
    EditWindow window;
    window.openWiki(wiki.path());

    ModalAnswerer answerer;
    // Cancelling the options stops the export before anything is made: no file, no progress dialog
    // and no final message.
    answerer.expect(closing([](QWidget *w) {
        QVERIFY(w->inherits("exportDialog"));
        w->findChild<QPushButton *>("cancelButton")->click();
    }));
    window.exportWiki(dest.path());
    QCOMPARE(answerer.seen, QStringList{"Options d'export"});
    QCOMPARE(answerer.unexpected, 0);
    QCOMPARE(entries(dest.path()), QStringList());
    QVERIFY(!window.findChild<QProgressDialog *>());
}

void TestHtmlExport::windowExportOfAnEmptyWiki()
{
    QTemporaryDir wiki, dest;
    EditWindow window;
    window.openWiki(wiki.path());

    ModalAnswerer answerer;
    answerer.expect(acceptOptions());
    // Stays at -1 if no progress dialog is found, which tells that case from a dialog whose
    // maximum is 0.
    int maximum = -1;
    answerer.expect(closing([&](QWidget *w) {
        if (auto *dialog = window.findChild<QProgressDialog *>())
            maximum = dialog->maximum();
        auto *box = qobject_cast<QMessageBox *>(w);
        QVERIFY(box);
        box->button(QMessageBox::Ok)->click();
    }));
    window.exportWiki(dest.path());
    // Exporting no page at all counts as a success, with the same dialogs as an ordinary export.
    QCOMPARE(answerer.seen, (QStringList{"Options d'export", "Exporté !|Exportation terminée !"}));
    QCOMPARE(maximum, 0);
    QCOMPARE(entries(dest.path()), QStringList());
    QCOMPARE(entries(wiki.path()), QStringList());
}

void TestHtmlExport::windowExportWithFailures()
{
    QTemporaryDir wiki, dest;
    makeWiki(wiki.path());
    EditWindow window;
    window.openWiki(wiki.path());
    // Deleted by another program after the wiki was opened: it stays in the model.
    QVERIFY(QFile::remove(wiki.path() + "/Tomates"));

    ModalAnswerer answerer;
    answerer.expect(acceptOptions());
    BoxSeen box;
    answerer.expect(recordBox(&box, QMessageBox::Ok));
    window.exportWiki(dest.path());

    // The window exports the list it read when the wiki was opened, which still has seven pages.
    // The missing one is reported by name and the six others are written.
    QCOMPARE(answerer.seen,
             (QStringList{"Options d'export",
                          "Exportation incomplète|1 page sur 7 n'a pas pu être exportée :\n"
                          "« Tomates » : la page n'a pas pu être lue (le dossier ou le fichier "
                          "n'existe pas)\n\nLes autres pages ont été exportées."}));
    QCOMPARE(box.icon, QMessageBox::Warning);
    QCOMPARE(box.parent, &window);
    // Loading the wiki again gives the pages that really remain, and these are the ones expected
    // in the destination.
    QStringList exported = loadWikiModel(PageStore(wiki.path())).pageFiles;
    QCOMPARE(exported.size(), 6);
    QCOMPARE(entries(dest.path()), htmlNames(exported));
}

void TestHtmlExport::collision_data()
{
    // The folder dialog's answers ("wiki", "other" or "" to cancel) and the Collision answers.
    QTest::addColumn<QStringList>("folders");
    QTest::addColumn<QList<int>>("answers");
    QTest::addColumn<QString>("exportedInto"); // "wiki", "other" or "" for nothing
    QTest::addColumn<bool>("trailingSlash");   // the wiki opened as "dir/"

    // The question asks whether to change folder. Yes opens the folder dialog again, No exports
    // into the wiki folder all the same, and Cancel gives up.
    const int yes = QMessageBox::Yes, no = QMessageBox::No, cancel = QMessageBox::Cancel;
    QTest::newRow("another folder: no question")
        << QStringList{"other"} << QList<int>{} << "other" << false;
    QTest::newRow("folder dialog cancelled") << QStringList{""} << QList<int>{} << "" << false;
    QTest::newRow("Yes asks again, then another folder")
        << QStringList{"wiki", "other"} << QList<int>{yes} << "other" << false;
    QTest::newRow("Yes twice, then cancel the folder dialog")
        << QStringList{"wiki", "wiki", ""} << QList<int>{yes, yes} << "" << false;
    QTest::newRow("No exports into the wiki folder")
        << QStringList{"wiki"} << QList<int>{no} << "wiki" << false;
    QTest::newRow("Yes, then No") << QStringList{"wiki", "wiki"} << QList<int>{yes, no} << "wiki"
                                  << false;
    QTest::newRow("Cancel gives up") << QStringList{"wiki"} << QList<int>{cancel} << "" << false;
    // The wiki is opened as "dir/" and chosen as "dir". The two texts differ but name one folder,
    // so the question must still come.
    QTest::newRow("the wiki folder with a trailing separator asks too")
        << QStringList{"wiki"} << QList<int>{cancel} << "" << true;
    QTest::newRow("trailing separator, No exports into the wiki folder")
        << QStringList{"wiki"} << QList<int>{no} << "wiki" << true;
}

void TestHtmlExport::collision()
{
    QFETCH(QStringList, folders);
    QFETCH(QList<int>, answers);
    QFETCH(QString, exportedInto);
    QFETCH(bool, trailingSlash);

    QTemporaryDir wiki, other;
    makeWiki(wiki.path());
    const QStringList pages = loadWikiModel(PageStore(wiki.path())).pageFiles;
    EditWindow window;
    window.openWiki(trailingSlash ? wiki.path() + "/" : wiki.path());

    const QString caption = QStringLiteral("Choisir un dossier pour exporter le wiki");
    const QString collision = QStringLiteral(
        "Collision|Le dossier d'export que vous avez choisi est le même que celui d'édition et "
        "cela pourrait poser des problèmes par la suite.\nVoulez-vous changer de dossier "
        "d'export ?");
    ModalAnswerer answerer;
    QStringList expectedSeen;
    BoxSeen box;
    int answered = 0;
    // Rebuilds the dialogs in the order they will appear, each with its answer. "Yes, then No"
    // gives the folder dialog, Yes, the folder dialog again, No, then the options and the final
    // box.
    for (const QString &folder : folders) {
        const QString path = folder == "wiki" ? wiki.path() : folder == "other" ? other.path() : "";
        answerer.expect(chooseFolder(path));
        expectedSeen << caption;
        if (folder == "wiki" && answered < answers.size()) {
            answerer.expect(recordBox(&box, QMessageBox::StandardButton(answers[answered++])));
            expectedSeen << collision;
        }
    }
    // The options are asked for only once a folder is settled, so a row that exports nothing
    // queues no answer for them.
    if (!exportedInto.isEmpty()) {
        answerer.expect(acceptOptions());
        answerer.expectButton(QMessageBox::Ok);
        expectedSeen << "Options d'export"
                     << "Exporté !|Exportation terminée !";
    }
    // Called without a folder, unlike in the tests above, which makes the window ask for one.
    window.exportWiki();

    QCOMPARE(answerer.seen, expectedSeen);
    QCOMPARE(answerer.pending(), 0);
    QCOMPARE(answerer.unexpected, 0);
    // Rows without a question leave the record of the box empty. After two questions it holds the
    // second.
    if (!answers.isEmpty()) {
        QCOMPARE(box.icon, QMessageBox::Question);
        QCOMPARE(box.buttons, QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        QCOMPARE(box.parent, &window);
    }
    const QStringList wikiEntries = entries(wiki.path());
    const QStringList otherEntries = entries(other.path());
    // An export into the wiki folder leaves each page beside its HTML file, 14 entries in all.
    // Sorting the joined list puts them in the order in which they are compared.
    QStringList pagesAndHtml = pages + htmlNames(pages);
    pagesAndHtml.sort();
    QCOMPARE(
        wikiEntries, exportedInto == "wiki" ? pagesAndHtml : [&] {
            QStringList sorted = pages;
            sorted.sort();
            return sorted;
        }());
    QCOMPARE(otherEntries, exportedInto == "other" ? htmlNames(pages) : QStringList());
}

void TestHtmlExport::collisionThroughALink_data()
{
    QTest::addColumn<bool>("openedThroughLink"); // else the folder is chosen through it
    QTest::newRow("wiki opened through a link, its real folder chosen") << true;
    QTest::newRow("wiki opened by its folder, chosen through a link") << false;
}

void TestHtmlExport::collisionThroughALink()
{
    QFETCH(bool, openedThroughLink);
    QTemporaryDir root;
    const QString real = root.path() + "/wiki", link = root.path() + "/lien";
    QVERIFY(QDir().mkdir(real));
    // On Unix this makes a symbolic link, so the two paths differ as text but lead to one folder.
    // Comparing the texts alone would not be enough to raise the question.
    QVERIFY(QFile::link(real, link));
    makeWiki(real);
    const QStringList before = entries(real);
    EditWindow window;
    window.openWiki(openedThroughLink ? link : real);

    ModalAnswerer answerer;
    answerer.expect(chooseFolder(openedThroughLink ? real : link));
    answerer.expectButton(QMessageBox::Cancel);
    window.exportWiki();
    // The folder dialog and the question, nothing more: after Cancel the options never appear.
    QCOMPARE(answerer.seen.size(), 2);
    QVERIFY(answerer.seen[1].startsWith("Collision|"));
    QCOMPARE(answerer.unexpected, 0);
    QCOMPARE(entries(real), before);
}

void TestHtmlExport::pagesAreNeverReplaced_data()
{
    // How the destination is named ("WIKI" the wiki folder, "DEST" another folder), and the
    // pages whose files an exported file would be.
    QTest::addColumn<QString>("destination");
    QTest::addColumn<QString>("scenario");
    QTest::addColumn<QStringList>("kept");
    QTest::addColumn<bool>("late"); // the pages named in the scenario made after opening

    // Exporting the page notes writes notes.html, and in the wiki folder that is the file of
    // another page. The export must fail for notes and leave that file as it is.
    QTest::newRow("the wiki folder") << "WIKI"
                                     << "" << QStringList{"notes.html"} << false;
    QTest::newRow("the wiki folder with a trailing separator")
        << "WIKI/"
        << "" << QStringList{"notes.html"} << false;
    QTest::newRow("the wiki folder spelled with a dot") << "WIKI/."
                                                        << "" << QStringList{"notes.html"} << false;
    QTest::newRow("the wiki folder through a link") << "LINK"
                                                    << "" << QStringList{"notes.html"} << false;
    QTest::newRow("another folder: nothing of the wiki there") << "DEST"
                                                               << "" << QStringList{} << false;
    // The page lien is a link to notes.html in the destination. Writing that file would change
    // what the page holds, although the destination is not the wiki folder.
    QTest::newRow("a page that is a link to a file of the destination")
        << "DEST"
        << "page linked into the destination" << QStringList{"lien"} << false;
    // The page notes.html and the file notes.html.html of the destination are one file under two
    // names. Here the page that must be kept is the very one being exported.
    QTest::newRow("a page hard-linked into the destination")
        << "DEST"
        << "page hard-linked into the destination" << QStringList{"notes.html"} << false;
    // Pages made by another program (or a second window) while the wiki was open.
    QTest::newRow("the wiki folder, the page made after opening")
        << "WIKI"
        << "" << QStringList{"notes.html"} << true;
    QTest::newRow("a page that is a link to a file of the destination, made after opening")
        << "DEST"
        << "page linked into the destination" << QStringList{"lien"} << true;
}

void TestHtmlExport::pagesAreNeverReplaced()
{
    QFETCH(QString, destination);
    QFETCH(QString, scenario);
    QFETCH(QStringList, kept);
    QFETCH(bool, late);

    QTemporaryDir root;
    const QString wiki = root.path() + "/wiki", dest = root.path() + "/html";
    QVERIFY(QDir().mkdir(wiki));
    QVERIFY(QDir().mkdir(dest));
    QVERIFY(QFile::link(wiki, root.path() + "/lien-wiki"));
    writeFile(wiki + "/notes", "[[notes.html]]");
    // Exported first: a page made late comes after the export has begun.
    writeFile(wiki + "/avant", "Avant.");
    // Called either before the wiki is loaded or in the middle of the export. The content written
    // here is repeated in the map of expected contents for the late rows.
    auto makePages = [&] {
        writeFile(wiki + "/notes.html", "Ma page, pas du HTML.");
        if (scenario == "page linked into the destination") {
            writeFile(dest + "/notes.html", "Une page rangée ailleurs.");
            QVERIFY(QFile::link(dest + "/notes.html", wiki + "/lien"));
        }
        if (scenario == "page hard-linked into the destination")
            QCOMPARE(::link(QFile::encodeName(wiki + "/notes.html").constData(),
                            QFile::encodeName(dest + "/notes.html.html").constData()),
                     0);
    };
    if (!late)
        makePages();
    // The rows cannot know the temporary folder, so they name its parts by words replaced here. A
    // suffix such as "/." is left in place, as that spelling is what the row tests.
    const QString target = QString(destination)
                               .replace("WIKI", wiki)
                               .replace("LINK", root.path() + "/lien-wiki")
                               .replace("DEST", dest);
    // In the late rows the pages do not exist yet, so the model does not list them. The export has
    // to notice them on the disk when it is about to write.
    const WikiModel model = loadWikiModel(PageStore(wiki));
    // The content that each page must still have after the export. Pages made late are added by
    // hand, as they cannot be read yet.
    QMap<QString, QByteArray> before;
    for (const QString &title : PageStore(wiki).titles())
        before.insert(title, readFile(wiki + "/" + title));
    if (late) {
        before.insert("notes.html", "Ma page, pas du HTML.");
        if (scenario == "page linked into the destination")
            before.insert("lien", "Une page rangée ailleurs.");
    }

    bool made = false;
    // The callback first runs once avant is done. The late pages are made then, so that they are
    // in place before notes is written; the flag keeps later calls from making them again.
    const QVector<ExportFailure> failures = exportWikiPages(
        PageStore(wiki), model.pageFiles, model.pageCategories, target, ExportOptions(), [&](int) {
            if (late && !made) {
                made = true;
                makePages();
            }
        });
    QCOMPARE(made, late);

    QStringList failed;
    for (const ExportFailure &failure : failures) {
        QCOMPARE(failure.stage, ExportFailure::Writing);
        // The failure carries the title of the page that was not exported, while its reason names
        // the page whose file was spared. For the linked page these are notes and lien.
        QVERIFY2(failure.reason.startsWith("c'est le fichier de la page « "),
                 qPrintable(failure.reason));
        // Takes the text between the first pair of quotation marks: "c'est le fichier de la page «
        // lien »" gives lien.
        failed << failure.reason.section("« ", 1).section(" »", 0, 0);
    }
    QCOMPARE(failed, kept);
    // Each page is read through its path in the wiki, so a linked page is compared by the content
    // of the file it leads to.
    for (auto page = before.cbegin(); page != before.cend(); ++page)
        QCOMPARE(readFile(wiki + "/" + page.key()), page.value());
    // The other pages are exported (a page made after opening is not among them).
    QVERIFY(readFile(target + "/notes.html.html").startsWith("<!DOCTYPE HTML>") ||
            kept.contains("notes.html") || late);
}

// Exporting into the wiki folder anyway (No to the question) writes the other pages and says
// which page was kept.
void TestHtmlExport::windowExportIntoTheWikiKeepsPages()
{
    QTemporaryDir wiki;
    writeFile(wiki.path() + "/notes", "Voir [[notes.html]].");
    writeFile(wiki.path() + "/notes.html", "Ma page.");
    EditWindow window;
    window.openWiki(wiki.path() + "/");

    ModalAnswerer answerer;
    // The whole course of an export into the wiki folder: the folder is chosen, the question
    // answered No, the options accepted, and the final box recorded.
    answerer.expect(chooseFolder(wiki.path()));
    answerer.expectButton(QMessageBox::No);
    answerer.expect(acceptOptions());
    BoxSeen box;
    answerer.expect(recordBox(&box, QMessageBox::Ok));
    window.exportWiki();

    QCOMPARE(answerer.seen.size(), 4);
    QVERIFY(answerer.seen[1].startsWith("Collision|"));
    // The count is of the two pages in the wiki. The failed one is notes, whose file would have
    // replaced the page notes.html.
    QCOMPARE(answerer.seen[3],
             "Exportation incomplète|1 page sur 2 n'a pas pu être exportée :\n"
             "« notes » : le fichier « notes.html » n'a pas pu être écrit (c'est le fichier de "
             "la page « notes.html » du wiki, que l'export ne remplace jamais)\n\n"
             "Les autres pages ont été exportées.");
    QCOMPARE(box.icon, QMessageBox::Warning);
    QCOMPARE(readFile(wiki.path() + "/notes.html"), QByteArray("Ma page."));
    // The page notes.html is itself exported under its own name plus the suffix, which collides
    // with no page.
    QVERIFY(readFile(wiki.path() + "/notes.html.html").startsWith("<!DOCTYPE HTML>"));
}

// Makes a QApplication, which the windows and dialogs need, and runs the test class. The moc
// output included below is needed because two classes with Q_OBJECT are defined in a .cpp.
QTEST_MAIN(TestHtmlExport)
#include "tst_htmlexport.moc"
