/*
 * Loads small HTML texts into QTextDocument, runs splitLinesIntoBlocks on them and checks the
 * result through block counts, plain text and formats. The first test builds two documents from
 * the same HTML and splits one, so the untouched copy is the reference for text, links, weight,
 * lists and tables. The other two tests look at one document each: how a paragraph's margins and
 * indent are shared out among its lines, and what a cancel flag that is already set leaves behind.
 */
#include "editor/lineblocks.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextList>
#include <QTextTable>
#include <QtTest>

class TestLineBlocks : public QObject
{
    Q_OBJECT

private slots:
    void looksTheSame_data();
    void looksTheSame();
    void marginsStayAtTheEnds();
    void cancelledLeavesAWholeDocument();
};

void TestLineBlocks::looksTheSame_data()
{
    QTest::addColumn<QString>("html");
    QTest::addColumn<int>("breaks");
    QTest::newRow("no line break") << QStringLiteral("un deux trois") << 0;
    QTest::newRow("lines of one paragraph") << QStringLiteral("un<br />deux<br />trois") << 2;
    QTest::newRow("a link on each line")
        << QStringLiteral("<a href=\"Tomates\">Tomates</a><br /><a href=\"Courges\">Courges</a>")
        << 1;
    QTest::newRow("bold across the break") << QStringLiteral("<b>un<br />deux</b> trois") << 1;
    // Consecutive breaks make empty blocks: one block and three breaks give four blocks, the two
    // in the middle empty.
    QTest::newRow("empty lines") << QStringLiteral("un<br /><br /><br />deux") << 3;
    // Zero breaks are expected although the item holds one. A split would make "deux" an item of
    // its own, and the list would count three items instead of two.
    QTest::newRow("a list item keeps its break")
        << QStringLiteral("<ul><li>un<br />deux</li><li>trois</li></ul>") << 0;
    QTest::newRow("a table cell")
        << QStringLiteral("<table><tr><td>un<br />deux</td><td>trois</td></tr></table>x") << 1;
    QTest::newRow("two paragraphs")
        << QStringLiteral("<p>un<br />deux</p><p>trois<br />quatre</p>") << 2;
}

// The same characters in the same formats, the line breaks now ending paragraphs.
void TestLineBlocks::looksTheSame()
{
    QFETCH(QString, html);
    QFETCH(int, breaks);
    QTextDocument before;
    before.setHtml(html);
    QTextDocument after;
    after.setHtml(html);
    splitLinesIntoBlocks(&after);

    QCOMPARE(after.blockCount(), before.blockCount() + breaks);
    QCOMPARE(after.toPlainText(), before.toPlainText());
    // Plain text shows a line separator and a paragraph end alike as a line feed, so the character
    // count is compared too: each separator must give way to exactly one paragraph end.
    QCOMPARE(after.characterCount(), before.characterCount());
    // Each character's own format: the one of a selection of that character alone.
    for (int at = 0; at + 1 < before.characterCount(); ++at) {
        // This position is a paragraph end in the split document, so the two characters differ by
        // design and their formats are not compared.
        if (before.characterAt(at) == QChar::LineSeparator)
            continue;
        QTextCursor was(&before);
        was.setPosition(at);
        was.setPosition(at + 1, QTextCursor::KeepAnchor);
        QTextCursor is(&after);
        is.setPosition(at);
        is.setPosition(at + 1, QTextCursor::KeepAnchor);
        QCOMPARE(is.charFormat().anchorHref(), was.charFormat().anchorHref());
        QCOMPARE(is.charFormat().fontWeight(), was.charFormat().fontWeight());
        QCOMPARE(bool(is.currentList()), bool(was.currentList()));
        QCOMPARE(bool(is.currentTable()), bool(was.currentTable()));
    }
    // A fresh cursor stands at position 0, so this runs just for the row whose text begins inside
    // a list.
    if (QTextList *list = QTextCursor(&after).currentList())
        QCOMPARE(list->count(), 2);
}

// The space above the paragraph stays above its first line, the space below under its last,
// the indent on its first line only.
void TestLineBlocks::marginsStayAtTheEnds()
{
    QTextDocument document;
    document.setHtml(QStringLiteral("<p style=\"margin-top:20px; margin-bottom:30px; "
                                    "text-indent:40px\">un<br />deux<br />trois</p>"));
    splitLinesIntoBlocks(&document);
    QCOMPARE(document.blockCount(), 3);
    // The three values of each block differ by its place. Margins copied to every line would open
    // gaps between lines that stood close together.
    const QTextBlockFormat first = document.findBlockByNumber(0).blockFormat();
    const QTextBlockFormat middle = document.findBlockByNumber(1).blockFormat();
    const QTextBlockFormat last = document.findBlockByNumber(2).blockFormat();
    QCOMPARE(first.topMargin(), 20.0);
    QCOMPARE(first.bottomMargin(), 0.0);
    QCOMPARE(first.textIndent(), 40.0);
    QCOMPARE(middle.topMargin(), 0.0);
    QCOMPARE(middle.bottomMargin(), 0.0);
    QCOMPARE(middle.textIndent(), 0.0);
    QCOMPARE(last.topMargin(), 0.0);
    QCOMPARE(last.bottomMargin(), 30.0);
    QCOMPARE(last.textIndent(), 0.0);
}

// Cancelled before it starts, the document is left as it was made, every character in it.
void TestLineBlocks::cancelledLeavesAWholeDocument()
{
    QTextDocument document;
    document.setHtml(QStringLiteral("un<br />deux<br />trois"));
    const QString text = document.toPlainText();
    // The flag is set before the call, so the outcome does not hang on timing: no break may be
    // split, and the single block stays.
    const std::atomic<bool> cancelled{true};
    splitLinesIntoBlocks(&document, &cancelled);
    QCOMPARE(document.blockCount(), 1);
    QCOMPARE(document.toPlainText(), text);
}

QTEST_MAIN(TestLineBlocks)
#include "tst_lineblocks.moc"
