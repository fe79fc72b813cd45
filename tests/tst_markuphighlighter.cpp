/*
 * Checks how MarkupHighlighter colours wiki markup in a QTextDocument: the kind a character gets,
 * what happens on edits, on a long page and to block user data, and whether the colours read on
 * the palette's background. The tests build their own document, give it to a highlighter and read
 * the result back from the formats of the blocks' layouts, mostly through kindAt(). Positions
 * count characters of the whole document from 0, a line break counting as one. The application
 * palette is shared by the tests, so the test that changes it puts it back.
 */
#include "editor/contrast.h"
#include "editor/markuphighlighter.h"
#include "editor/missinglinks.h"

#include <QGuiApplication>
#include <QPalette>
#include <QPlainTextDocumentLayout>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <QtTest>

// Lets a MarkupKind travel in a QVariant, which addColumn() and QFETCH need for the expected kind.
Q_DECLARE_METATYPE(MarkupKind)

namespace {

// The kind of markup the highlighter gave the character at position.
MarkupKind kindAt(QTextDocument &document, int position)
{
    const QTextBlock block = document.findBlock(position);
    // Format ranges count from the start of their block: in "a\n----\nb" position 3 lies in the
    // block that starts at 2, so its column is 1.
    const int column = position - block.position();
    for (const QTextLayout::FormatRange &range : block.layout()->formats()) {
        // The range is half open: a start of 2 and a length of 7 cover columns 2 to 8.
        if (column >= range.start && column < range.start + range.length)
            return MarkupKind(range.format.intProperty(MarkupHighlighter::KindProperty));
    }
    // Plain text may have no range at all, so a column outside every range counts as Text.
    return MarkupKind::Text;
}

} // namespace

class TestMarkupHighlighter : public QObject
{
    Q_OBJECT

private slots:
    // QTest calls the _data slot first to fill the table, then runs the slot of the same name once
    // for each row.
    void kinds_data();
    void kinds();
    void followsEdits();
    void blockUserDataLeftAlone();
    void longPageColouredInSteps();
    void coloursReadOnTheirPalette_data();
    void coloursReadOnTheirPalette();
};

void TestMarkupHighlighter::kinds_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("position");
    QTest::addColumn<MarkupKind>("expected");
    // The opening brackets are at 5 and 6, the target at 7 to 13 and the closing brackets at 14
    // and 15, so 17 is the i of "ici".
    const QString link = QStringLiteral("voir [[Tomates]] ici");
    QTest::newRow("text before a link") << link << 0 << MarkupKind::Text;
    QTest::newRow("brackets of a link") << link << 5 << MarkupKind::LinkMarkup;
    QTest::newRow("target of a link") << link << 7 << MarkupKind::LinkTarget;
    QTest::newRow("closing brackets") << link << 14 << MarkupKind::LinkMarkup;
    QTest::newRow("text after a link") << link << 17 << MarkupKind::Text;
    // The target is at 2 to 8, the "]]((" between target and label at 9 to 12, the label at 13 to
    // 23 and the closing parentheses at 24 and 25.
    const QString labelled = QStringLiteral("[[Tomates]]((les tomates)) !");
    QTest::newRow("target of a labelled link") << labelled << 2 << MarkupKind::LinkTarget;
    QTest::newRow("middle of a labelled link") << labelled << 11 << MarkupKind::LinkMarkup;
    QTest::newRow("label") << labelled << 13 << MarkupKind::LinkLabel;
    QTest::newRow("end of a labelled link") << labelled << 25 << MarkupKind::LinkMarkup;
    QTest::newRow("after a labelled link") << labelled << 27 << MarkupKind::Text;
    QTest::newRow("two links on a line")
        << QStringLiteral("[[a]]((b)) et [[c]]") << 16 << MarkupKind::LinkTarget;
    QTest::newRow("] in a target: no link") << QStringLiteral("[[a]b]]") << 2 << MarkupKind::Text;
    QTest::newRow("empty target: no link") << QStringLiteral("[[]]") << 0 << MarkupKind::Text;
    QTest::newRow("unclosed link") << QStringLiteral("[[Tomates") << 3 << MarkupKind::Text;
    QTest::newRow("tag") << QStringLiteral("<b>gras</b>") << 1 << MarkupKind::Tag;
    QTest::newRow("text inside tags") << QStringLiteral("<b>gras</b>") << 4 << MarkupKind::Text;
    QTest::newRow("closing tag") << QStringLiteral("<b>gras</b>") << 8 << MarkupKind::Tag;
    QTest::newRow("tag with attributes")
        << QStringLiteral("<img src=\"a.png\">") << 10 << MarkupKind::Tag;
    QTest::newRow("less than is not a tag") << QStringLiteral("1 < 2 > 0") << 2 << MarkupKind::Text;
    QTest::newRow("heading text") << QStringLiteral("<h2>Titre</h2>\nsuite") << 5
                                  << MarkupKind::Heading;
    QTest::newRow("heading tag") << QStringLiteral("<h2>Titre</h2>\nsuite") << 0 << MarkupKind::Tag;
    QTest::newRow("after a heading")
        << QStringLiteral("<h2>Titre</h2>\nsuite") << 16 << MarkupKind::Text;
    // The heading must carry over the line break: 8 is the e of "deux" on the second line, while
    // 17, the f of "fin", is plain again.
    QTest::newRow("heading over two lines")
        << QStringLiteral("<h1>Un\ndeux</h1>\nfin") << 8 << MarkupKind::Heading;
    QTest::newRow("line after a heading over two lines")
        << QStringLiteral("<h1>Un\ndeux</h1>\nfin") << 17 << MarkupKind::Text;
    QTest::newRow("link in a heading")
        << QStringLiteral("<h1>[[Tomates]]</h1>") << 6 << MarkupKind::LinkTarget;
    // The three entities of this text start at 3, 12 and 19, and the positions tested fall on or
    // inside them.
    QTest::newRow("named entity") << QStringLiteral("caf&eacute; &#233; &#xE9;") << 3
                                  << MarkupKind::Entity;
    QTest::newRow("decimal entity")
        << QStringLiteral("caf&eacute; &#233; &#xE9;") << 14 << MarkupKind::Entity;
    QTest::newRow("hexadecimal entity")
        << QStringLiteral("caf&eacute; &#233; &#xE9;") << 21 << MarkupKind::Entity;
    QTest::newRow("ampersand alone") << QStringLiteral("a & b;") << 2 << MarkupKind::Text;
    QTest::newRow("entity without semicolon") << QStringLiteral("&eacute") << 0 << MarkupKind::Text;
    // A rule is a line of exactly four dashes with a line break on both sides; the next rows
    // refuse it at either end of the text and with a fifth dash.
    QTest::newRow("rule") << QStringLiteral("a\n----\nb") << 3 << MarkupKind::Rule;
    QTest::newRow("rule on the first line") << QStringLiteral("----\nb") << 0 << MarkupKind::Text;
    QTest::newRow("rule on the last line") << QStringLiteral("a\n----") << 3 << MarkupKind::Text;
    QTest::newRow("five dashes") << QStringLiteral("a\n-----\nb") << 3 << MarkupKind::Text;
    // Two rules cannot share a line break: the first takes the one at 6, so the dashes at 7 to 10
    // have none left before them. A text line between them, as in the next row, gives each its
    // own.
    QTest::newRow("rule just after a rule")
        << QStringLiteral("a\n----\n----\nb") << 8 << MarkupKind::Text;
    QTest::newRow("rule after a text line after a rule")
        << QStringLiteral("a\n----\nb\n----\nc") << 10 << MarkupKind::Rule;
    QTest::newRow("side box marker")
        << QStringLiteral("boîte\n##body##\ncorps") << 7 << MarkupKind::BodyMarker;
    QTest::newRow("second marker")
        << QStringLiteral("a\n##body##\nb\n##body##\nc") << 14 << MarkupKind::Text;
    QTest::newRow("marker on the first line")
        << QStringLiteral("##body##\nb") << 0 << MarkupKind::Text;
    // The rule wins the line break at 10 that both lines need, so the marker at 2 to 9 stays text
    // and the next row finds the rule at 11 to 14.
    QTest::newRow("marker before a rule")
        << QStringLiteral("a\n##body##\n----\nb") << 3 << MarkupKind::Text;
    QTest::newRow("rule after a marker that it takes")
        << QStringLiteral("a\n##body##\n----\nb") << 12 << MarkupKind::Rule;
    // A refused marker does not count as the page's first. The rule takes the break at 15, the
    // empty line leaves the one at 16 free, and the marker at 17 to 24 is accepted.
    QTest::newRow("marker after a refused one")
        << QStringLiteral("a\n##body##\n----\n\n##body##\nb") << 18 << MarkupKind::BodyMarker;
}

void TestMarkupHighlighter::kinds()
{
    QFETCH(QString, text);
    QFETCH(int, position);
    QFETCH(MarkupKind, expected);
    QTextDocument document;
    document.setPlainText(text);
    MarkupHighlighter highlighter(&document);
    highlighter.setDocument(&document);
    // Colours the whole text before returning, so the formats can be read without running an event
    // loop.
    highlighter.rehighlight();
    QCOMPARE(int(kindAt(document, position)), int(expected));
}

// Typing the end of a link colours it; a line that stops being a rule loses its colour.
void TestMarkupHighlighter::followsEdits()
{
    QTextDocument document;
    document.setDocumentLayout(new QPlainTextDocumentLayout(&document)); // as the editor has
    // The target's letters are at 7 to 13, the first line ends at 14 and the dashes are at 17 to
    // 20.
    document.setPlainText(QStringLiteral("voir [[Tomates\na\n----\nb"));
    MarkupHighlighter highlighter(&document);
    highlighter.setDocument(&document);
    highlighter.rehighlight();
    QCOMPARE(int(kindAt(document, 7)), int(MarkupKind::Text));
    QCOMPARE(int(kindAt(document, 17)), int(MarkupKind::Rule));
    QTextCursor cursor(&document);
    cursor.setPosition(14);
    cursor.insertText(QStringLiteral("]]"));
    // No rehighlight() follows the edit: the highlighter must react to the change itself, by the
    // time insertText() returns.
    QCOMPARE(int(kindAt(document, 7)), int(MarkupKind::LinkTarget));
    // The two brackets moved the dashes to 19 to 22, so this is the middle of the rule; a fifth
    // dash there makes the line plain text.
    cursor.setPosition(21);
    cursor.insertText(QStringLiteral("-"));
    QCOMPARE(int(kindAt(document, 19)), int(MarkupKind::Text));
}

// The page keeps its line breaks in the blocks' user data, which the highlighter leaves alone.
void TestMarkupHighlighter::blockUserDataLeftAlone()
{
    QTextDocument document;
    document.setPlainText(QStringLiteral("[[a]]\n----\nb"));
    auto *data = new QTextBlockUserData;
    // The block takes ownership of the data, so the test does not delete it. Block 1 is the rule,
    // a line that the highlighter colours.
    document.findBlockByNumber(1).setUserData(data);
    MarkupHighlighter highlighter(&document);
    highlighter.setDocument(&document);
    highlighter.rehighlight();
    QCOMPARE(document.findBlockByNumber(1).userData(), data);
}

// A long page is coloured from its start in steps, between which events are handled, to its end.
void TestMarkupHighlighter::longPageColouredInSteps()
{
    QTextDocument document;
    document.setDocumentLayout(new QPlainTextDocumentLayout(&document));
    QString text = QStringLiteral("<h1>Long\n");
    for (int i = 0; i < 20000; ++i)
        text += QStringLiteral("[[a]] b\n");
    text += QStringLiteral("fin</h1>\n[[Tomates]]");
    document.setPlainText(text);
    MarkupHighlighter highlighter(nullptr);
    highlighter.attach(&document);
    QCoreApplication::processEvents(); // the first step
    // The page must be too long for a single step, or the checks on the uncoloured end would prove
    // nothing.
    QVERIFY(!highlighter.isComplete());
    QCOMPARE(int(kindAt(document, 11)), int(MarkupKind::LinkTarget));
    // characterCount() includes the final block separator, so for a text of L characters this is L
    // - 4, the e of "Tomates".
    const int last = document.characterCount() - 5;
    QCOMPARE(int(kindAt(document, last)), int(MarkupKind::Text));
    // Handles events while it waits, which lets the remaining steps run.
    QTRY_VERIFY(highlighter.isComplete());
    QCOMPARE(int(kindAt(document, last)), int(MarkupKind::LinkTarget));
    // The heading opened on the first line runs through every step.
    QCOMPARE(int(kindAt(document, last - 16)), int(MarkupKind::Heading));
    QCOMPARE(int(kindAt(document, 9 + 8 * 10000 + 6)), int(MarkupKind::Heading));
}

void TestMarkupHighlighter::coloursReadOnTheirPalette_data()
{
    QTest::addColumn<QColor>("base");
    QTest::newRow("light") << QColor(Qt::white);
    QTest::newRow("light grey") << QColor(0xef, 0xf0, 0xf1);
    QTest::newRow("dark") << QColor(0x23, 0x26, 0x29);
    QTest::newRow("black") << QColor(Qt::black);
    // By the WCAG formula white reaches only about 3.9 on this grey and black about 5.3, so only a
    // darker colour can get to 4.5.
    QTest::newRow("mid grey") << QColor(0x80, 0x80, 0x80);
}

// Every colour of the markup, and the red of the links to missing pages, reads on the text
// background of the palette in use (a contrast of 4.5 at least), dark or light; a colour that
// reads already is kept.
void TestMarkupHighlighter::coloursReadOnTheirPalette()
{
    QFETCH(QColor, base);
    const QPalette saved = QGuiApplication::palette();
    QPalette palette = saved;
    palette.setColor(QPalette::Base, base);
    QGuiApplication::setPalette(palette);
    QTextDocument document;
    document.setDocumentLayout(new QPlainTextDocumentLayout(&document));
    document.setPlainText("[[page]]((libellé)) <b>x</b> &amp; ----\n##body##\n<h1>t</h1>");
    MarkupHighlighter highlighter(&document);
    highlighter.setDocument(&document);
    highlighter.rehighlight();
    // Failures are gathered rather than checked on the spot, so that the palette is restored first
    // and one message names them all.
    QStringList unreadable;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        for (const QTextLayout::FormatRange &range : block.layout()->formats()) {
            if (!range.format.hasProperty(QTextFormat::ForegroundBrush))
                continue;
            const QColor colour = range.format.foreground().color();
            if (contrastRatio(colour, base) < 4.5)
                unreadable << block.text().mid(range.start, range.length) + " " + colour.name();
        }
    }
    const QColor missing = missingPageColor();
    // Restored before the checks, since a failing QVERIFY2 returns at once and would leave this
    // palette to the next rows; the missing page colour is read above, while the tested base is
    // still in use.
    QGuiApplication::setPalette(saved);
    QVERIFY2(unreadable.isEmpty(), qPrintable(unreadable.join(", ")));
    QVERIFY2(contrastRatio(missing, base) >= 4.5, qPrintable(missing.name()));
    const QColor blue(0x1a, 0x5f, 0xb4);
    // A colour that reads must come back unchanged. Otherwise its hue must stay, which also rules
    // out falling back to black, white or grey, whose hslHue() is -1.
    if (contrastRatio(blue, base) >= 4.5)
        QCOMPARE(readableColor(blue, base), blue);
    else
        QCOMPARE(readableColor(blue, base).toHsl().hslHue(), blue.toHsl().hslHue());
}

QTEST_MAIN(TestMarkupHighlighter)
#include "tst_markuphighlighter.moc"
