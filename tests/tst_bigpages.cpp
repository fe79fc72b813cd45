/*
 * Checks how pages too big to be rendered at once are shown: formatted in the background, or as
 * plain text under a note when their length, a line or a table passes a limit. The test pages are
 * sized from the limits themselves, so they follow when a limit changes. They go to a PageView
 * alone, or through an EditWindow where links are clicked and tabs compared. Formatting may end
 * after showPage returns, so tests wait for isRendering to turn false before they read the
 * finished document.
 */
#include "app/editwindow.h"
#include "core/pagelimits.h"
#include "core/wikitohtml.h"
#include "editor/missinglinks.h"
#include "editor/pageview.h"
#include "editor/wtextzone.h"
#include "export/indexpage.h"
#include "modalanswerer.h"
#include "testfiles.h"
#include "testsettings.h"
#include "viewlinks.h"
#include "windowdriver.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTextFrame>
#include <QTextTable>
#include <QtTest>

namespace {

// Both notes are compared with what the view displays, so they must match its wording. The second
// is only the beginning of its note and is tested with startsWith.
const QString renderingNote = QStringLiteral("Mise en forme de la page…");
const QString plainNote = QStringLiteral("Cette page est trop grande pour être mise en forme");

QStringList manyTitles(int count)
{
    QStringList titles;
    // The number is padded to five digits, 42 giving "Légume n°00042", so that the titles sort by
    // name in the order of their numbers.
    for (int i = 0; i < count; ++i)
        titles << QStringLiteral("Légume n°%1").arg(i, 5, 10, QLatin1Char('0'));
    return titles;
}

// The links of the document as "text|title", left to right, and which of them are shown as
// pages to create.
struct Links
{
    QStringList all;
    QStringList missing;
};

// Walks the fragments of every block and keeps those with an anchor format, each as the title that
// linkTitle reads from its address. A link counts as missing when its tooltip is the one for pages
// to create, so missing is a subset of all, in the same order.
Links linksOf(const QTextDocument *document)
{
    Links links;
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat format = it.fragment().charFormat();
            if (!format.isAnchor())
                continue;
            const QString link = linkTitle(QUrl(format.anchorHref()));
            links.all << link;
            if (format.toolTip() == missingPageToolTip())
                links.missing << link;
        }
    }
    return links;
}

// Lines of text up to about length code units.
QString linesOfText(int length)
{
    QString text;
    text.reserve(length + 100);
    // The length is tested before a line is added, so the text is never shorter than asked: for
    // 40, two lines of 39 units are written, 78 in all. A test that asks for a limit plus one is
    // therefore sure to pass it.
    for (int i = 0; text.size() < length; ++i)
        text += QStringLiteral("Ligne %1 d'un long texte sur le jardin.\n").arg(i);
    return text;
}

// Runs the event loop until the view has finished, which lets a background result arrive. It
// returns at once for a view that is not rendering, and false after 60 seconds.
bool waitRendered(PageView *view)
{
    return QTest::qWaitFor([view] { return !view->isRendering(); }, 60000);
}

} // namespace

class TestBigPages : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void limits_data();
    void limits();
    void indexOfTenThousandPages();
    void beyondTheLimitPlainText();
    void laterPageWins_data();
    void laterPageWins();
    void viewGoneWhileRendering();
    void resourcesStayBounded_data();
    void resourcesStayBounded();
    void sideBox_data();
    void sideBox();
    void longTables_data();
    void longTables();

private:
    // One folder for the whole run. Tests that write files use a subfolder of their own, "index",
    // "images" or "box", which the rows of a data-driven test share.
    QTemporaryDir root;
};

void TestBigPages::initTestCase()
{
    useTestSettings();
    // A failure here makes Qt Test skip all the test functions, which would have nowhere to write.
    QVERIFY(root.isValid());
}

void TestBigPages::limits_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("atOnce");
    QTest::addColumn<bool>("rendered");
    QTest::newRow("short page") << QStringLiteral("[[Tomates]]") << true << true;
    // Pages made of newlines alone have no long line, so in this row and the next two only the
    // total length decides.
    QTest::newRow("just over the length rendered at once")
        << QString(maxRenderedLength + 1, QLatin1Char('\n')) << false << true;
    QTest::newRow("at the limit of rendering")
        << QString(maxBackgroundRenderedLength, QLatin1Char('\n')) << false << true;
    QTest::newRow("over the limit of rendering")
        << QString(maxBackgroundRenderedLength + 1, QLatin1Char('\n')) << false << false;
    // A single line without a break, one unit over the line limit: here the line length is what
    // rules out both ways of rendering.
    QTest::newRow("short page with a line too long")
        << QString(maxRenderedLineLength + 1, QLatin1Char('a')) << false << false;
}

void TestBigPages::limits()
{
    QFETCH(QString, text);
    QFETCH(bool, atOnce);
    QFETCH(bool, rendered);
    QCOMPARE(rendersAsHtml(text), atOnce);
    QCOMPARE(rendersInBackground(text), rendered);
}

// The index of a wiki of 10,000 pages is rendered, its missing pages marked, and a click on one
// of its links opens that page.
void TestBigPages::indexOfTenThousandPages()
{
    const QString wiki = root.path() + "/index";
    QVERIFY(QDir().mkpath(wiki));
    const QStringList titles = manyTitles(10000);
    const QString index = indexPageText(QStringList(), QStringList(), titles);
    // Makes sure that the index is too long to be rendered at once; otherwise the test would not
    // exercise the background path.
    QVERIFY(index.size() > maxRenderedLength);
    writeFile(wiki + "/index", index.toUtf8());
    // A page of the list that exists, one near the middle.
    writeFile(wiki + "/" + titles.at(5000), "Présent.");

    EditWindow window;
    window.resize(900, 600);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    window.openWiki(wiki);
    window.openPage("index");
    auto *view = child<PageView>(currentZone(window), "formatedDisplay");
    // The spy starts after openPage, so it may miss a signal already sent: hence at most one is
    // expected below, not exactly one.
    QSignalSpy shown(view, &PageView::pageShown);
    // The rendering may already be over, so the note is only expected while it lasts. No event
    // runs between the two calls, so the state cannot change in between.
    if (view->isRendering())
        QCOMPARE(view->toPlainText(), renderingNote);
    QVERIFY(waitRendered(view));
    QVERIFY(!view->toPlainText().startsWith(plainNote));
    QVERIFY(view->toPlainText().contains(titles.last()));
    QVERIFY(shown.count() <= 1);

    const Links links = linksOf(view->document());
    // The index may hold other links before the list, so only the last 10,000 are compared with
    // the titles.
    QCOMPARE(links.all.mid(links.all.size() - titles.size()), titles);
    // Every title but the one whose file was written is expected as missing, which leaves 9,999.
    QStringList missing = titles;
    missing.removeAt(5000);
    QCOMPARE(links.missing.mid(links.missing.size() - missing.size()), missing);

    // The place of title 5000 among all the links: the links before the list are counted first.
    // With 3 of them, n would be 5003.
    const int n = links.all.size() - titles.size() + 5000;
    const QPoint point = linkCenter(view, n);
    QVERIFY(!point.isNull());
    QCOMPARE(linkTitle(QUrl(view->anchorAt(point))), titles.at(5000));
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, point);
    QCOMPARE(tabTexts(window), (QStringList{"index", titles.at(5000)}));
    QCOMPARE(currentTab(window), titles.at(5000));
}

// Past the limit, the page is shown as plain text under its note, at once.
void TestBigPages::beyondTheLimitPlainText()
{
    PageView view;
    const QString text = linesOfText(maxBackgroundRenderedLength + 1);
    QSignalSpy shown(&view, &PageView::pageShown);
    view.showPage(text);
    // Nothing waits here: the page must be complete when showPage returns, with its signal already
    // sent.
    QVERIFY(!view.isRendering());
    QCOMPARE(shown.count(), 1);
    QVERIFY(view.toPlainText().startsWith(plainNote));
    QVERIFY(view.toPlainText().contains(QStringLiteral("Ligne 0 d'un long texte")));
}

void TestBigPages::laterPageWins_data()
{
    QTest::addColumn<QString>("later");
    QTest::addColumn<QString>("shown");
    QTest::newRow("a short page") << QStringLiteral("Court [[Tomates]]")
                                  << QStringLiteral("Court Tomates");
    // The other word tells the two big pages apart, as they would otherwise begin with the same
    // line.
    QTest::newRow("another big page")
        << linesOfText(maxRenderedLength + 10).replace("jardin", "verger")
        << QStringLiteral("Ligne 0 d'un long texte sur le verger.");
    QTest::newRow("a page shown as plain text")
        << linesOfText(maxBackgroundRenderedLength + 10) << plainNote;
}

// A page shown while an earlier one is still being rendered is the one that stays.
void TestBigPages::laterPageWins()
{
    QFETCH(QString, later);
    QFETCH(QString, shown);
    PageView view;
    view.showPage(linesOfText(maxTablesRenderedLength - 1000));
    // Without a rendering still under way, the second showPage would have nothing to overtake.
    QVERIFY(view.isRendering());
    QCOMPARE(view.toPlainText(), renderingNote);
    view.showPage(later);
    // Waits for the later page only. When that page is shown as plain text or at once, this
    // returns immediately, while the first rendering may still be running.
    QVERIFY(waitRendered(&view));
    // Time for the first rendering to come, and be thrown away.
    QTest::qWait(1500);
    QVERIFY2(view.toPlainText().startsWith(shown), qPrintable(view.toPlainText().left(80)));
}

// Deletes the view in the middle of a rendering, then runs the event loop so that whatever the
// rendering still delivers comes after the view is gone. There is nothing to compare: the test
// passes if the program survives.
void TestBigPages::viewGoneWhileRendering()
{
    auto *view = new PageView;
    view->showPage(linesOfText(maxTablesRenderedLength - 1000));
    QVERIFY(view->isRendering());
    delete view;
    QTest::qWait(1500);
}

void TestBigPages::resourcesStayBounded_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QSize>("size");
    QTest::newRow("an image") << "petite.png" << QSize(3, 2);
    QTest::newRow("a folder") << "dossier.png" << PageView::missingImage().size();
    QTest::newRow("nothing") << "absente.png" << PageView::missingImage().size();
}

// The images a big page refers to are loaded as for a short page: a file that is no regular
// file is a missing image, never opened.
void TestBigPages::resourcesStayBounded()
{
    QFETCH(QString, name);
    QFETCH(QSize, size);
    const QString dir = root.path() + "/images";
    // A folder with the name of an image, so that the name alone does not tell it from a picture.
    QVERIFY(QDir().mkpath(dir + "/dossier.png"));
    QImage tiny(3, 2, QImage::Format_RGB32);
    tiny.fill(Qt::red);
    QVERIFY(tiny.save(dir + "/petite.png"));
    PageView view;
    view.resize(600, 400);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    const QString path = dir + "/" + name;
    // The lines alone reach the length rendered at once, and the image tag takes the page over it,
    // into the background.
    view.showPage("<img src=\"" + path + "\"/>\n" + linesOfText(maxRenderedLength));
    QVERIFY(view.isRendering());
    QVERIFY(waitRendered(&view));
    view.grab();
    const QVariant image = view.document()->resource(QTextDocument::ImageResource, QUrl(path));
    QCOMPARE(image.value<QImage>().size(), size);
}

void TestBigPages::sideBox_data()
{
    QTest::addColumn<int>("length");
    QTest::addColumn<bool>("bodyInATable");
    QTest::newRow("a short page: the body in a table beside the box") << 1000 << true;
    QTest::newRow("a long page: the body below the box") << maxRenderedLength + 1000 << false;
    QTest::newRow("a page longer than those whose tables are all rendered")
        << maxTablesRenderedLength + 64 * 1024 << false;
}

// The side box of a long page is a table on the right above the body, which is in no table:
// the view lays it out a few paragraphs at a time. A short page's body is in a table beside
// the box. The links of both open their pages.
void TestBigPages::sideBox()
{
    QFETCH(int, length);
    QFETCH(bool, bodyInATable);
    const QString wiki = root.path() + "/box";
    QVERIFY(QDir().mkpath(wiki));
    // The body begins with its heading and ends with a known sentence, so that both ends can be
    // looked up later.
    const QString body = "<h1>Courgettes</h1>\nÀ semer [[Semis]] en avril.\n" +
                         linesOfText(length) + "Fin du corps.";
    writeFile(wiki + "/Semis", "En godets.");
    writeFile(wiki + "/Tomates", "Rouges.");
    writeFile(wiki + "/Courgettes",
              ("<b>Fiche</b>\nSaison : printemps\n[[Tomates]]\n##body##\n" + body).toUtf8());

    EditWindow window;
    window.resize(900, 600);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    window.openWiki(wiki);
    window.openPage("Courgettes");
    auto *view = child<PageView>(currentZone(window), "formatedDisplay");
    QVERIFY(waitRendered(view));
    QTextDocument *document = view->document();
    QVERIFY2(!document->toPlainText().startsWith(plainNote),
             qPrintable(document->toPlainText().left(80)));

    QList<QTextTable *> tables;
    // Only the direct children of the root frame are visited, so a table nested in another would
    // not be counted. Two tables mean the box and the one around the body, one means the box
    // alone.
    for (QTextFrame *frame : document->rootFrame()->childFrames()) {
        if (auto *table = qobject_cast<QTextTable *>(frame))
            tables << table;
    }
    QCOMPARE(tables.size(), bodyInATable ? 2 : 1);
    QTextTable *box = tables.first();
    if (bodyInATable) {
        QCOMPARE(box->format().position(), QTextFrameFormat::FloatRight);
    } else {
        QCOMPARE(box->format().position(), QTextFrameFormat::InFlow);
        QVERIFY(box->format().alignment() & Qt::AlignRight);
    }
    QTextCursor boxText = box->cellAt(0, 0).firstCursorPosition();
    boxText.setPosition(box->cellAt(0, 0).lastPosition(), QTextCursor::KeepAnchor);
    // Qt gives paragraph and line breaks in a selection as special separators; both are turned
    // into newlines before comparing.
    QCOMPARE(boxText.selectedText()
                 .replace(QChar::ParagraphSeparator, '\n')
                 .replace(QChar::LineSeparator, '\n'),
             QString("Fiche\nSaison : printemps\nTomates"));
    // Neither text occurs in the box, so the first match is in the body. The heading and the last
    // sentence show that the whole body is inside the table, or outside it.
    for (const QString &text : {QString("Courgettes"), QString("Fin du corps.")}) {
        QTextCursor found = document->find(text);
        QVERIFY2(!found.isNull(), qPrintable(text));
        QCOMPARE(found.currentTable() != nullptr, bodyInATable);
    }

    QCOMPARE(linksOf(document).all.mid(0, 2), (QStringList{"Tomates", "Semis"}));
    // Link 1 is Semis, in the body, and link 0 is Tomates, in the box. Opening a page leaves its
    // tab in front, so the first tab is brought back before each click.
    for (int n : {1, 0}) {
        tabs(window)->setCurrentIndex(0);
        const QPoint point = linkCenter(view, n);
        QVERIFY(!point.isNull());
        QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, point);
    }
    QCOMPARE(tabTexts(window), (QStringList{"Courgettes", "Semis", "Tomates"}));
}

void TestBigPages::longTables_data()
{
    const QString open = "<table border=\"1\"><tr><td>";
    const QString close = "</td></tr></table>";
    const QString longCell = open + linesOfText(maxRenderedTableLength + 1000) + close;
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("rendered");
    QTest::newRow("a long page, a short table")
        << open + "court" + close + linesOfText(maxTablesRenderedLength + 1000) << true;
    // Same page length as above or nearly so, but the single cell now passes the table limit,
    // which is enough to refuse formatting.
    QTest::newRow("a long page, a long table")
        << longCell + linesOfText(maxTablesRenderedLength) << false;
    QTest::newRow("a long page, a long table in a table")
        << open + longCell + close + linesOfText(maxTablesRenderedLength) << false;
    // The side box is written as markup, not as a table tag: its text becomes a cell and counts
    // against the same limit.
    QTest::newRow("a long page, a long side box")
        << linesOfText(maxRenderedTableLength + 1000) + "##body##\n" +
               linesOfText(maxTablesRenderedLength)
        << false;
    // The same long cell is accepted here, since the page as a whole is short enough for all its
    // tables to be rendered.
    QTest::newRow("a shorter page, a long table") << longCell << true;
}

// A page longer than those whose tables are all rendered is shown as plain text when one of
// its tables, laid out at once, would hold the window long.
void TestBigPages::longTables()
{
    QFETCH(QString, text);
    QFETCH(bool, rendered);
    PageView view;
    QSignalSpy shown(&view, &PageView::pageShown);
    view.showPage(text);
    QVERIFY(waitRendered(&view));
    // The spy was in place before showPage, so exactly one signal is expected, whichever way the
    // page is shown.
    QCOMPARE(shown.count(), 1);
    QCOMPARE(!view.toPlainText().startsWith(plainNote), rendered);
    // The page's own text must be there in both cases, formatted or below the note.
    QVERIFY(view.toPlainText().contains(QStringLiteral("Ligne 0 d'un long texte")));
}

QTEST_MAIN(TestBigPages)
#include "tst_bigpages.moc"
