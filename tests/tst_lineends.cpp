// A page keeps its own line breaks: "\n", "\r\n" and a lone "\r" are line breaks in the view,
// the export, the search and the links of categories, and an edit elsewhere in the page
// writes them back as they were.

#include "core/markup.h"
#include "core/pagestore.h"
#include "core/wikimodel.h"
#include "editor/pageedit.h"
#include "editor/wtextzone.h"
#include "export/htmlexport.h"
#include "modalanswerer.h"
#include "search/searchindex.h"
#include "testfiles.h"
#include "testsettings.h"
#include "windowdriver.h"

#include <QTextBrowser>
#include <QtTest>

class TestLineEnds : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void lineFeedText_data();
    void lineFeedText();
    void roads_data();
    void roads();
};

void TestLineEnds::initTestCase()
{
    useTestSettings();
}

void TestLineEnds::lineFeedText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("lines");
    QTest::newRow("line feeds") << "a\nb\n"
                                << "a\nb\n";
    QTest::newRow("crlf") << "a\r\nb\r\n"
                          << "a\nb\n";
    QTest::newRow("lone cr") << "a\rb\r"
                             << "a\nb\n";
    QTest::newRow("cr cr lf: two breaks") << "a\r\r\nb"
                                          << "a\n\nb";
    QTest::newRow("lf cr: two breaks") << "a\n\rb"
                                       << "a\n\nb";
    QTest::newRow("paragraph separator is no line break of the page")
        << QString("a\u2029b") << QString("a\u2029b");
    QTest::newRow("empty") << ""
                           << "";
}

void TestLineEnds::lineFeedText()
{
    QFETCH(QString, text);
    QFETCH(QString, lines);
    QCOMPARE(::lineFeedText(text), lines);
}

// One page of three lines through every road that reads it as lines, and a save after a word
// typed at its end.
void TestLineEnds::roads_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QByteArray>("newLine"); // what Enter writes: the page's own line break
    QTest::newRow("lone cr") << QByteArray("Courses\rtomates\rcourgettes") << QByteArray("\r");
    QTest::newRow("crlf") << QByteArray("Courses\r\ntomates\r\ncourgettes") << QByteArray("\r\n");
    QTest::newRow("lf") << QByteArray("Courses\ntomates\ncourgettes") << QByteArray("\n");
    QTest::newRow("crlf and cr, as many of each")
        << QByteArray("Courses\r\ntomates\rcourgettes") << QByteArray("\r\n");
}

void TestLineEnds::roads()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QByteArray, newLine);
    QTemporaryDir wiki;
    writeFile(wiki.path() + "/Liste", bytes);
    writeFile(wiki.path() + "/category_Jardin",
              QByteArray("[[Liste]]") + bytes.mid(7, bytes.indexOf('t') - 7) + "[[Autre]]");
    writeFile(wiki.path() + "/Autre", "rien");
    const PageStore store(wiki.path());

    // The view shows three lines.
    ModalAnswerer answerer;
    WTextZone zone;
    zone.setDir(wiki.path());
    zone.setTitle(QStringLiteral("Liste"));
    QCOMPARE(child<QTextBrowser>(zone, "formatedDisplay")->toPlainText(),
             QStringLiteral("Courses\ntomates\ncourgettes"));

    // The export writes three lines.
    QTemporaryDir dest;
    QVERIFY(exportWikiPages(store, {"Liste"}, {}, dest.path(), ExportOptions()).isEmpty());
    const QByteArray html = readFile(dest.path() + "/Liste.html");
    QVERIFY2(html.contains("Courses<br/>tomates<br/>courgettes"), html.constData());

    // The search finds each word.
    SearchIndex index(wiki.path());
    QVERIFY(index.openForWriting());
    QVERIFY(index.update().complete);
    for (const char *word : {"courses", "tomates", "courgettes"}) {
        const QVector<SearchHit> hits = index.search(QString::fromLatin1(word), 10, false);
        QCOMPARE(hits.size(), 1);
        QCOMPARE(hits.first().title, QStringLiteral("Liste"));
    }

    // The links of a category page are read across its line breaks.
    const WikiModel model = loadWikiModel(store);
    QCOMPARE(model.categories.value(QStringLiteral("Jardin")),
             QStringList({"category_Jardin", "Autre", "Liste"}));

    // A word typed at the end leaves every line break as it was.
    zone.show();
    zone.editMode();
    auto *edit = child<PageEdit>(zone, "plainTextEdit");
    edit->moveCursor(QTextCursor::End);
    QTest::keyClicks(edit, QStringLiteral(" !"));
    QTest::keyClick(edit, Qt::Key_Return);
    QTest::keyClicks(edit, QStringLiteral("fin"));
    zone.viewMode();
    QCOMPARE(readFile(wiki.path() + "/Liste"), bytes + " !" + newLine + "fin");
    QCOMPARE(answerer.seen, QStringList());
}

QTEST_MAIN(TestLineEnds)
#include "tst_lineends.moc"
