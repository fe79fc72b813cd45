/*
 * Checks that links to pages that do not exist are marked in the view, by a colour and a tooltip,
 * and that the page's HTML stays free of these marks. One test writes a small wiki in a temporary
 * folder, shows a page in a WTextZone and compares the links described by viewLinks(); the other
 * marks a bare document through markMissingPageLinks().
 */
#include "core/wikitohtml.h"
#include "editor/missinglinks.h"
#include "editor/wtextzone.h"
#include "testfiles.h"
#include "windowdriver.h"

#include <QTextBlock>
#include <QTextBrowser>
#include <QTextDocument>
#include <QtTest>

namespace {

// Each link of the view as "text|title|tooltip|marked", left to right.
QStringList viewLinks(const QTextDocument *document)
{
    QStringList links;
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
        // A fragment is a run of text with one character format, so a link with a uniform format
        // comes out as one entry.
        for (QTextBlock::iterator it = block.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat format = it.fragment().charFormat();
            if (!format.isAnchor())
                continue;
            const bool marked = format.foreground().color() == missingPageColor();
            links << it.fragment().text() + "|" + linkTitle(QUrl(format.anchorHref())) + "|" +
                         format.toolTip() + "|" + (marked ? "marked" : "plain");
        }
    }
    return links;
}

} // namespace

class TestMissingLinks : public QObject
{
    Q_OBJECT

private slots:
    void linksInTheView_data();
    void linksInTheView();
    void htmlUnchanged();
};

void TestMissingLinks::linksInTheView_data()
{
    QTest::addColumn<QString>("page");
    QTest::addColumn<QStringList>("links");
    // Starts with the separator, so "absente|absente" + tip holds all four fields; an unmarked
    // link has an empty tooltip, hence the "||" in its row.
    const QString tip = QStringLiteral("|Page à créer|marked");
    QTest::newRow("existing page") << "[[x]]" << QStringList{"x|x||plain"};
    QTest::newRow("missing page") << "[[absente]]" << QStringList{"absente|absente" + tip};
    QTest::newRow("labelled missing page")
        << "[[absente]]((Une page))" << QStringList{"Une page|absente" + tip};
    QTest::newRow("title with spaces and accents")
        << "[[Été indien]] [[Pas écrite]]"
        << QStringList{"Été indien|Été indien||plain", "Pas écrite|Pas écrite" + tip};
    QTest::newRow("the same missing title twice")
        << "[[absente]] et [[absente]]"
        << QStringList{"absente|absente" + tip, "absente|absente" + tip};
    QTest::newRow("a folder is no page") << "[[dossier]]" << QStringList{"dossier|dossier" + tip};
    // A file x does exist in the folder above the wiki, so a plain test of the path would wrongly
    // find this page.
    QTest::newRow("a title naming no page file") << "[[../x]]" << QStringList{"../x|../x" + tip};
    // Clicking such a link opens the page of that title, as for any other.
    QTest::newRow("an address is a title too")
        << "[[http://example.org]]" << QStringList{"http://example.org|http://example.org" + tip};
}

void TestMissingLinks::linksInTheView()
{
    QFETCH(QString, page);
    QFETCH(QStringList, links);
    QTemporaryDir root;
    const QString wiki = root.path() + "/wiki";
    QVERIFY(QDir().mkpath(wiki + "/dossier"));
    writeFile(root.path() + "/x", "dehors");
    writeFile(wiki + "/x", "x");
    writeFile(wiki + "/Été indien", "été");
    // All files are written before the zone exists, so its lookup of pages finds them in place.
    writeFile(wiki + "/p", page.toUtf8());
    WTextZone zone;
    zone.setDir(wiki);
    zone.setTitle(QStringLiteral("p"));
    auto *view = child<QTextBrowser>(zone, "formatedDisplay");
    QCOMPARE(viewLinks(view->document()), links);
}

// The HTML of the page, which the export writes too, holds no trace of the marks.
void TestMissingLinks::htmlUnchanged()
{
    const QString page = QStringLiteral("[[absente]] [[x]]");
    const QString html = wikiToHtml(page, QString());
    QTextDocument document;
    document.setHtml(html);
    // The function given tells which titles exist; only "x" does, so one link of the two is
    // marked.
    QCOMPARE(markMissingPageLinks(&document, [](const QString &t) { return t == "x"; }), 1);
    QCOMPARE(wikiToHtml(page, QString()), html);
    QVERIFY(!html.contains(missingPageToolTip()));
    // Case is ignored because name() gives lower-case hexadecimal digits, while HTML may write the
    // same colour in capitals.
    QVERIFY(!html.contains(missingPageColor().name(), Qt::CaseInsensitive));
}

QTEST_MAIN(TestMissingLinks)
#include "tst_missinglinks.moc"
