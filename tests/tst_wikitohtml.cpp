/*
 * Checks the conversion of wiki page text to HTML in three ways: against results written out by
 * hand, against a second renderer on pseudo-random texts, and on very large or odd inputs whose
 * results are built by repetition. The hand-written rows run through both renderers, which is what
 * lets the second one judge the random texts. Long-page rendering is checked on short rows and
 * against the ordinary rendering with its box markup rewritten. Random texts come from fixed seeds
 * and shared lists of pieces, so editing a list changes the texts of the tests drawing from it.
 */
#include "core/wikitohtml.h"
#include "escapedtext.h"
#include "referencerenderer.h"

#include <QRandomGenerator>
#include <QStringList>
#include <QUrl>
#include <QtTest>

// Qt Test keeps column values as meta-type data, so the enum must be declared before addColumn and
// QFETCH can use it.
Q_DECLARE_METATYPE(HrefMode)

namespace {

// Builds a string from raw UTF-16 units with no validation. NUL and unpaired surrogates can be
// given this way, whereas a string made from a plain C literal would end at the first NUL.
QString chars(std::initializer_list<char16_t> units)
{
    QString text;
    for (char16_t u : units)
        text.append(QChar(u));
    return text;
}

// Pieces of page text that the random texts are built from: every token of the markup,
// near misses of each one, and ordinary text.
QStringList markupPieces()
{
    // The list is split at single blanks, so a piece that itself holds a blank, a tab or a line
    // break has to be appended separately below.
    QStringList pieces = QStringLiteral("---- ##body## [[ ]] (( )) ( ) [ ] "
                                        "<h1> <h2> <h3> <h4> <h5> <h6> </h1> </h2> </h3> </h4> "
                                        "</h5> </h6> <H1> </H1> <h7> </h0> </h <h "
                                        "a b Page é à ç % # ? \" <hr/> <br/> \\1 \\2 ##BODY## "
                                        "--- - &amp; : & / | ^ ` { \\ @ ~ + ü")
                             .split(QLatin1Char(' '));
    // Draws are uniform, so listing the line feed twice doubles its chance. The marker and the
    // rule are also offered with their line feeds attached, because separate draws would seldom
    // line up all three parts.
    pieces << "\n"
           << "\n"
           << "\n##body##\n"
           << "\n----\n"
           << "\r"
           << "\r\n"
           << " "
           << "<h2 class=\"t\">"
           << "\t";
    // A lone high and a lone low surrogate are separate pieces, so texts get unpaired halves, and
    // sometimes a valid pair when 0xD800 happens to be drawn just before 0xDC00. The last piece is
    // a pair from the start.
    pieces << chars({0x7F}) << chars({0}) << chars({0xD800}) << chars({0xDC00})
           << chars({0xD83D, 0xDE00});
    return pieces;
}

QStringList bracketPieces()
{
    // A small alphabet with the link brackets doubled makes nested, overlapping and unclosed links
    // frequent. The piece "%#" gives the encoding modes something to change.
    return {"[[", "[[", "]]", "]]", "((", "))", "(", ")", "[", "]", "a", "b", "\n", " ", "%#"};
}

// Joins between 0 and maxPieces pieces, so the empty text can occur. The generator is taken by
// reference: each call moves it on, and the next text depends on all the draws before it. The list
// must not be empty.
QString randomText(QRandomGenerator &random, const QStringList &pieces, int maxPieces)
{
    QString text;
    // The limit given to bounded is exclusive, hence the added one: with 40, the count runs from 0
    // to 40.
    const int count = random.bounded(maxPieces + 1);
    for (int i = 0; i < count; ++i)
        text += pieces.at(random.bounded(pieces.size()));
    return text;
}

} // namespace

// Qt Test finds the private slots by name and runs them in declaration order. A slot ending in
// _data supplies the rows of the slot with the same name without that ending, so both must be
// renamed together.
class TestWikiToHtml : public QObject
{
    Q_OBJECT

private slots:
    void render_data();
    void render();
    void suffixIsNotATemplate();
    void matchesReference_data();
    void matchesReference();
    void hostileInput_data();
    void hostileInput();
    void longPageBoxAbove_data();
    void longPageBoxAbove();
    void longPageMatchesTheEditors();
};

// Each row must stream its values in the order and types of the columns added here. Plain literals
// are accepted for the QString columns because Qt Test turns them into QString.
void TestWikiToHtml::render_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("suffix");
    QTest::addColumn<HrefMode>("mode");
    QTest::addColumn<QString>("expected");
    const HrefMode verbatim = HrefMode::Verbatim;
    const HrefMode fileLink = HrefMode::FileLink;
    const HrefMode viewLink = HrefMode::ViewLink;
    const QString noSuffix;

    QTest::newRow("example: links, labelled link and rule")
        << "Voir [[Accueil]] et [[Notes du jour]]((les notes)).\n----\n<b>Fin</b>\n"
        << noSuffix << verbatim
        << "Voir <a href=\"Accueil\">Accueil</a> et <a href=\"Notes du jour\">les notes</a>."
           "<hr/><b>Fin</b><br/>";
    QTest::newRow("example: side box with .html links")
        << "Menu\n[[Accueil]]\n##body##\n<h1>Recettes</h1>\nTexte"
        << ".html" << verbatim
        << sideBox("Menu<br/><a href=\"Accueil.html\">Accueil</a>", "<h1>Recettes</h1>Texte");
    QTest::newRow("example: one line feed dropped on each side of a heading")
        << "Intro\n\n<h2>Titre</h2>\n\nSuite" << noSuffix << verbatim
        << "Intro<br/><h2>Titre</h2><br/>Suite";

    QTest::newRow("empty text") << QString() << ".html" << verbatim << QString();
    QTest::newRow("one character") << "x" << noSuffix << verbatim << "x";
    QTest::newRow("one line feed") << "\n" << noSuffix << verbatim << "<br/>";
    QTest::newRow("html, entities and comments pass through")
        << "<b>a</b> &amp; <!-- [x] --> &lt;é" << noSuffix << verbatim
        << "<b>a</b> &amp; <!-- [x] --> &lt;é";
    QTest::newRow("line feeds inside a table")
        << "<table>\n<tr><td>1</td></tr>\n</table>" << noSuffix << verbatim
        << "<table><br/><tr><td>1</td></tr><br/></table>";

    // A rule needs a line feed on both sides. The first and last lines each lack one, so their
    // dashes stay text and the two line feeds become breaks.
    QTest::newRow("rule on first and last line")
        << "----\nx\n----" << noSuffix << verbatim << "----<br/>x<br/>----";
    QTest::newRow("rule alone between line feeds") << "\n----\n" << noSuffix << verbatim << "<hr/>";
    // The first rule takes the line feeds on both of its sides. The second line of dashes then has
    // none left in front of it and stays text, and the line feed after it becomes a break.
    QTest::newRow("two rules in a row")
        << "a\n----\n----\nb" << noSuffix << verbatim << "a<hr/>----<br/>b";
    // The middle line stays text as above, but that leaves its own closing line feed free to open
    // the third rule.
    QTest::newRow("three rules in a row")
        << "a\n----\n----\n----\nb" << noSuffix << verbatim << "a<hr/>----<hr/>b";
    // The blank line provides two line feeds between the rules, one for each, so both are
    // recognised and no break remains.
    QTest::newRow("rules separated by a blank line")
        << "a\n----\n\n----\nb" << noSuffix << verbatim << "a<hr/><hr/>b";
    QTest::newRow("five dashes and three dashes are text")
        << "a\n-----\nb\n---\nc" << noSuffix << verbatim << "a<br/>-----<br/>b<br/>---<br/>c";
    QTest::newRow("rule with a trailing blank is text")
        << "a\n---- \nb" << noSuffix << verbatim << "a<br/>---- <br/>b";

    QTest::newRow("side box marker alone") << "\n##body##\n"
                                           << noSuffix << verbatim << sideBox("", "");
    QTest::newRow("side box marker on first line")
        << "##body##\nx" << noSuffix << verbatim << "##body##<br/>x";
    QTest::newRow("side box marker on last line")
        << "x\n##body##" << noSuffix << verbatim << "x<br/>##body##";
    QTest::newRow("side box marker in capitals")
        << "x\n##BODY##\ny" << noSuffix << verbatim << "x<br/>##BODY##<br/>y";
    QTest::newRow("side box marker with a blank")
        << "x\n ##body##\ny" << noSuffix << verbatim << "x<br/> ##body##<br/>y";
    // The carriage return stands between the marker and the next line feed, so the marker is not
    // alone on its line. It is kept in the output in front of each break.
    QTest::newRow("side box marker after a carriage return")
        << "x\r\n##body##\r\ny" << noSuffix << verbatim << "x\r<br/>##body##\r<br/>y";
    // The first marker splits the page. A later one is ordinary body text, and its line feeds
    // become breaks.
    QTest::newRow("two side box markers") << "x\n##body##\ny\n##body##\nz" << noSuffix << verbatim
                                          << sideBox("x", "y<br/>##body##<br/>z");
    QTest::newRow("two side box markers sharing no line")
        << "a\n##body##\n##body##\nb" << noSuffix << verbatim << sideBox("a", "##body##<br/>b");
    // Rules claim their line feeds before the marker is looked for. The rule takes the one the
    // marker needed in front, so the page gets no box.
    QTest::newRow("rule directly above the marker")
        << "a\n----\n##body##\nb" << noSuffix << verbatim << "a<hr/>##body##<br/>b";
    // The marker comes first in the text here, yet the rule still wins the shared line feed. This
    // pins the priority of rules over position in the text.
    QTest::newRow("rule directly below the marker")
        << "a\n##body##\n----\nb" << noSuffix << verbatim << "a<br/>##body##<hr/>b";
    QTest::newRow("rule and blank line above the marker")
        << "a\n----\n\n##body##\nb" << noSuffix << verbatim << sideBox("a<hr/>", "b");
    // Between marker and heading the priority goes to the marker. If headings dropped their line
    // feeds first, the marker would lose both of its own and no box would be made.
    QTest::newRow("headings around the marker") << "<h1>A</h1>\n##body##\n<h2>B</h2>\nc" << noSuffix
                                                << verbatim << sideBox("<h1>A</h1>", "<h2>B</h2>c");
    QTest::newRow("marker line feeds kept from headings")
        << "<h1>A</h1>\n\n##body##\n\n<h2>B</h2>" << noSuffix << verbatim
        << sideBox("<h1>A</h1>", "<h2>B</h2>");

    // Only the bare form of an opening tag absorbs the line feed before it. With an attribute that
    // line feed becomes a break, while the one after the closing tag is still dropped.
    QTest::newRow("heading with attributes") << "x\n<h2 class=\"t\">T</h2>\ny" << noSuffix
                                             << verbatim << "x<br/><h2 class=\"t\">T</h2>y";
    QTest::newRow("heading in capitals")
        << "x\n<H1>T</H1>\ny" << noSuffix << verbatim << "x<br/><H1>T</H1><br/>y";
    QTest::newRow("heading levels 0 and 7 are no headings")
        << "x\n<h7>T</h7>\ny\n<h0>U</h0>\nz" << noSuffix << verbatim
        << "x<br/><h7>T</h7><br/>y<br/><h0>U</h0><br/>z";
    // An opening tag absorbs the line feed before it, not the one after it. The line feed
    // following h6 has no heading tag behind it and is the only one to become a break.
    QTest::newRow("every heading level") << "a\n<h1>\n<h2>\n<h3>\n<h4>\n<h5>\n<h6>\nb" << noSuffix
                                         << verbatim << "a<h1><h2><h3><h4><h5><h6><br/>b";
    QTest::newRow("heading closed then opened")
        << "<h1>A</h1>\n<h2>B</h2>" << noSuffix << verbatim << "<h1>A</h1><h2>B</h2>";
    // Two line feeds lie between the tags: the closing tag takes one and the opening tag the
    // other, so the result equals that of the row above.
    QTest::newRow("heading closed, blank line, heading opened")
        << "<h1>A</h1>\n\n<h2>B</h2>" << noSuffix << verbatim << "<h1>A</h1><h2>B</h2>";
    // Tags are handled one by one, without pairing: a closing tag that was never opened still
    // drops the line feed after it.
    QTest::newRow("heading closed at the very start")
        << "</h1>\nx" << noSuffix << verbatim << "</h1>x";
    QTest::newRow("headings on first and last line") << "\n<h3>A</h3>\n"
                                                     << noSuffix << verbatim << "<h3>A</h3>";
    QTest::newRow("heading tags without a line feed")
        << "</h1>x<h2>" << noSuffix << verbatim << "</h1>x<h2>";

    QTest::newRow("labelled link after a blank")
        << "[[a]] ((b))" << noSuffix << verbatim << "<a href=\"a\">a</a> ((b))";
    // A label cannot contain a closing parenthesis, even a single one. The target then becomes a
    // plain link and the parenthesised part stays as text.
    QTest::newRow("label holding a closing parenthesis")
        << "[[Page]]((un (petit) lien))" << noSuffix << verbatim
        << "<a href=\"Page\">Page</a>((un (petit) lien))";
    // A closing bracket is allowed in a label, though not in a target.
    QTest::newRow("label holding a closing bracket")
        << "[[a]]((x]y))" << noSuffix << verbatim << "<a href=\"a\">x]y</a>";
    QTest::newRow("empty label") << "[[a]](())" << noSuffix << verbatim
                                 << "<a href=\"a\">a</a>(())";
    QTest::newRow("label with one closing parenthesis")
        << "[[a]]((b)" << noSuffix << verbatim << "<a href=\"a\">a</a>((b)";
    QTest::newRow("empty target") << "[[]] [[]]((x))" << noSuffix << verbatim << "[[]] [[]]((x))";
    QTest::newRow("target opening with a bracket")
        << "[[[a]]" << noSuffix << verbatim << "<a href=\"[a\">[a</a>";
    // A link starts at the leftmost opening pair and may hold further opening brackets, so the
    // target is "x[[a" rather than "a".
    QTest::newRow("target holding an opening pair")
        << "[[x[[a]]" << noSuffix << verbatim << "<a href=\"x[[a\">x[[a</a>";
    QTest::newRow("target made of one bracket")
        << "[[[]]" << noSuffix << verbatim << "<a href=\"[\">[</a>";
    QTest::newRow("single closing bracket inside")
        << "[[a]b]] [[a]" << noSuffix << verbatim << "[[a]b]] [[a]";
    QTest::newRow("three closing brackets")
        << "[[a]]]" << noSuffix << verbatim << "<a href=\"a\">a</a>]";
    // Labelled links are converted first, giving an outer link whose text is still "voir [[b]]".
    // The pass for plain links then finds the inner one.
    QTest::newRow("link in a label") << "[[a]]((voir [[b]]))" << noSuffix << verbatim
                                     << "<a href=\"a\">voir <a href=\"b\">b</a></a>";
    // The labelled pass takes target "x[[y" and label "l", leaving "]]" behind. The plain pass
    // then sees the "[[" now inside the href and runs to that "]]", so its target is everything
    // from "y" to the first closing tag. The nested result pins this order of passes.
    QTest::newRow("labelled link output scanned for plain links")
        << "[[x[[y]]((l))]]" << noSuffix << verbatim
        << "<a href=\"x<a href=\"y\">l</a>\">y\">l</a></a>";
    // Targets may span lines, and the line feed becomes a break in the href as well as in the
    // visible text.
    QTest::newRow("link over a line break")
        << "[[a\nb]]" << noSuffix << verbatim << "<a href=\"a<br/>b\">a<br/>b</a>";
    QTest::newRow("link over a rule") << "[[a\n----\nb]]((c\n----\nd))" << noSuffix << verbatim
                                      << "<a href=\"a<hr/>b\">c<hr/>d</a>";
    QTest::newRow("links with blanks kept")
        << "[[ a ]](( b ))" << noSuffix << verbatim << "<a href=\" a \"> b </a>";
    QTest::newRow("back-references in the text stay text")
        << "[[\\1]]((\\2))" << noSuffix << verbatim << "<a href=\"\\1\">\\2</a>";

    QTest::newRow("carriage returns")
        << "a\r\n----\r\nb" << noSuffix << verbatim << "a\r<br/>----\r<br/>b";
    QTest::newRow("carriage return in a link")
        << "[[a\r]]((b\r))" << noSuffix << verbatim << "<a href=\"a\r\">b\r</a>";
    QTest::newRow("carriage return after a heading")
        << "<h1>T</h1>\r\nx" << noSuffix << verbatim << "<h1>T</h1>\r<br/>x";

    QTest::newRow(".html suffix on both kinds of link")
        << "[[A]] [[B]]((b)) [[C]]"
        << ".html" << verbatim
        << "<a href=\"A.html\">A</a> <a href=\"B.html\">b</a> <a href=\"C.html\">C</a>";
    QTest::newRow("verbatim keeps special characters in the href")
        << "[[a%b#c?d\"e]]"
        << ".html" << verbatim << "<a href=\"a%b#c?d\"e.html\">a%b#c?d\"e</a>";

    // Only the href is encoded; the visible text keeps its characters. The percent sign becomes
    // %25 without the percent signs of the other escapes being encoded again.
    QTest::newRow("file link: plain target with special characters")
        << "[[50% off #1?\"x\"]]"
        << ".html" << fileLink
        << "<a href=\"50%25%20off%20%231%3F%22x%22.html\">50% off #1?\"x\"</a>";
    QTest::newRow("file link: labelled target and label with special characters")
        << "[[a#b%]]((c#d?%\"))"
        << ".html" << fileLink << "<a href=\"a%23b%25.html\">c#d?%\"</a>";
    QTest::newRow("file link: encoded text is not encoded twice")
        << "[[%25]]" << noSuffix << fileLink << "<a href=\"%2525\">%25</a>";
    // The suffix is added after the target has been encoded, so the question mark of the target
    // becomes %3F while the one in the suffix stays.
    QTest::newRow("file link: suffix unchanged")
        << "[[a?]]"
        << "?#%\"" << fileLink << "<a href=\"a%3F?#%\"\">a?</a>";
    QTest::newRow("file link: ordinary target")
        << "[[Accueil]]((Début))"
        << ".html" << fileLink << "<a href=\"Accueil.html\">Début</a>";
    QTest::newRow("file link: text outside links untouched")
        << "100% ? # \" [[a]b]]"
        << ".html" << fileLink << "100% ? # \" [[a]b]]";
    QTest::newRow("file link: what a browser reads otherwise")
        << "[[ a&amp;b\\c:d|e[f\tg<h>i^j`k{l}m ]]((x))"
        << ".html" << fileLink
        << "<a href=\"%20a%26amp;b%5Cc%3Ad%7Ce%5Bf%09g%3Ch%3Ei%5Ej%60k%7Bl%7Dm%20.html\">x</a>";
    QTest::newRow("file link: scheme-like target")
        << "[[mailto:moi]]"
        << ".html" << fileLink << "<a href=\"mailto%3Amoi.html\">mailto:moi</a>";
    // File links keep accents and slashes as they are. The editor mode differs: it turns a slash
    // into %2F and an accented letter into its UTF-8 bytes.
    QTest::newRow("file link: letters, accents and slashes kept")
        << "[[Été/été'(1)]]"
        << ".html" << fileLink << "<a href=\"Été/été'(1).html\">Été/été'(1)</a>";
    QTest::newRow("file link: control characters and DEL")
        << QString("[[a") + QChar(1) + QChar(0x7F) + QChar('\r') + "]]" << noSuffix << fileLink
        << QString("<a href=\"a%01%7F%0D\">a") + QChar(1) + QChar(0x7F) + QChar('\r') + "</a>";
    // Same text as the verbatim row on labelled output, with another result: encoding turns the
    // inner "[[" into %5B%5B, so the plain pass finds no opening and the last "]]" stays text.
    QTest::newRow("file link: target with an opening pair not scanned again")
        << "[[x[[y]]((l))]]" << noSuffix << fileLink << "<a href=\"x%5B%5By\">l</a>]]";

    QTest::newRow("editor: ordinary target kept")
        << "[[Accueil-2_b.c~d]]" << noSuffix << viewLink
        << "<a href=\"Accueil-2_b.c~d\">Accueil-2_b.c~d</a>";
    QTest::newRow("editor: everything else encoded as UTF-8")
        << "[[Recette : tarte]]((voir)) [[a%20b#c?d/e\"f]]" << noSuffix << viewLink
        << "<a href=\"Recette%20%3A%20tarte\">voir</a> "
           "<a href=\"a%2520b%23c%3Fd%2Fe%22f\">a%20b#c?d/e\"f</a>";
    // The two surrogates of the emoji must be encoded together as one code point, giving the four
    // bytes F0 9F 8D 85.
    QTest::newRow("editor: accents, emoji, sub-delimiters")
        << QString("[[été!$'()*+,;=@") + QString::fromUtf16(u"\U0001F345") + "]]" << noSuffix
        << viewLink
        << QString("<a href=\"%C3%A9t%C3%A9!$'()*+,;=@%F0%9F%8D%85\">été!$'()*+,;=@") +
               QString::fromUtf16(u"\U0001F345") + "</a>";
    // An unpaired surrogate has no UTF-8 form, so the href gets %3F in its place. The visible text
    // keeps the original unit.
    QTest::newRow("editor: lone surrogates as question marks")
        << QString("[[") + QChar(0xDC00) + "a" + QChar(0xD800) + "]]" << noSuffix << viewLink
        << QString("<a href=\"%3Fa%3F\">") + QChar(0xDC00) + "a" + QChar(0xD800) + "</a>";
    QTest::newRow("editor: suffix appended as written")
        << "[[a b]]"
        << " ?#" << viewLink << "<a href=\"a%20b ?#\">a b</a>";
    QTest::newRow("editor: target with an opening pair not scanned again")
        << "[[x[[y]]((l))]]" << noSuffix << viewLink << "<a href=\"x%5B%5By\">l</a>]]";

    QTest::newRow("file link: link in a label")
        << "[[a#]]((voir [[b?]]))" << noSuffix << fileLink
        << "<a href=\"a%23\">voir <a href=\"b%3F\">b?</a></a>";
}

void TestWikiToHtml::render()
{
    QFETCH(QString, text);
    QFETCH(QString, suffix);
    QFETCH(HrefMode, mode);
    QFETCH(QString, expected);

    // Both renderers must meet the hand-written result. A rule changed in one has to be changed in
    // the other, or the random comparison fails too.
    QCOMPARE(wikiToHtml(text, suffix, mode), expected);
    QCOMPARE(referenceWikiToHtml(text, suffix, mode), expected);
    // Leaving out the mode must mean the same as ViewLink, so these rows also pin the default
    // argument.
    if (mode == HrefMode::ViewLink)
        QCOMPARE(wikiToHtml(text, suffix), expected);
}

// The suffix is appended as written: a backslash and a digit in it are not read as a
// back-reference, which a replacement template built around it would do.
void TestWikiToHtml::suffixIsNotATemplate()
{
    QCOMPARE(wikiToHtml("[[A]]((b)) [[C]]", "\\1\\2"),
             QString("<a href=\"A\\1\\2\">b</a> <a href=\"C\\1\\2\">C</a>"));
    // In a file link a backslash in the target would become %5C; in the suffix it stays as it is.
    QCOMPARE(wikiToHtml("[[A]]", "\\1", HrefMode::FileLink), QString("<a href=\"A\\1\">A</a>"));
}

// Each row has its own fixed seed, so its texts are the same on every run and a reported case
// number can be found again.
void TestWikiToHtml::matchesReference_data()
{
    QTest::addColumn<quint32>("seed");
    QTest::addColumn<QStringList>("pieces");
    QTest::addColumn<int>("maxPieces");
    QTest::addColumn<int>("cases");
    QTest::addColumn<QString>("suffix");
    QTest::addColumn<HrefMode>("mode");

    const QStringList markup = markupPieces();
    const QStringList brackets = bracketPieces();
    QTest::newRow("markup, no suffix")
        << 1u << markup << 40 << 4000 << QString() << HrefMode::Verbatim;
    QTest::newRow("markup, .html") << 2u << markup << 40 << 4000 << ".html" << HrefMode::Verbatim;
    QTest::newRow("markup, .html, file links")
        << 3u << markup << 40 << 3000 << ".html" << HrefMode::FileLink;
    // Three copies of the bracket list add 45 entries to the draw, so links are common even among
    // all the other markup.
    const QStringList mixed = markup + brackets + brackets + brackets;
    QTest::newRow("markup and brackets, .html")
        << 8u << mixed << 40 << 4000 << ".html" << HrefMode::Verbatim;
    QTest::newRow("brackets, no suffix")
        << 4u << brackets << 30 << 4000 << QString() << HrefMode::Verbatim;
    QTest::newRow("brackets, .html, file links")
        << 5u << brackets << 30 << 4000 << ".html" << HrefMode::FileLink;
    // A verbatim suffix lands in the href that the plain pass scans again, where its "]]" can
    // close a link opened earlier. Both renderers must agree on that too.
    QTest::newRow("brackets, suffix holding brackets")
        << 6u << brackets << 30 << 3000 << "]]((" << HrefMode::Verbatim;
    QTest::newRow("markup, editor links")
        << 9u << markup << 40 << 3000 << QString() << HrefMode::ViewLink;
    QTest::newRow("brackets, editor links")
        << 10u << brackets << 30 << 3000 << QString() << HrefMode::ViewLink;
    // File mode encodes brackets in the target but not in the suffix, so this suffix can put a new
    // opening pair into the output of the labelled pass.
    QTest::newRow("brackets, suffix opening a link")
        << 7u << brackets << 30 << 3000 << "[[" << HrefMode::FileLink;
}

void TestWikiToHtml::matchesReference()
{
    QFETCH(quint32, seed);
    QFETCH(QStringList, pieces);
    QFETCH(int, maxPieces);
    QFETCH(int, cases);
    QFETCH(QString, suffix);
    QFETCH(HrefMode, mode);

    // One generator serves the whole row. Case 10 can be reached only by drawing cases 0 to 9
    // first, with the same pieces and limit.
    QRandomGenerator random(seed);
    for (int i = 0; i < cases; ++i) {
        const QString text = randomText(random, pieces, maxPieces);
        const QString actual = wikiToHtml(text, suffix, mode);
        const QString expected = referenceWikiToHtml(text, suffix, mode);
        // Compared by hand rather than with QCOMPARE so that the message can carry the case number
        // and the input. QFAIL returns from the function, so a row stops at its first difference.
        if (actual != expected) {
            // The three texts are filled in by one arg call. With chained calls, an escape such as
            // "%25" in a text already inserted could be taken for a place marker.
            const QString message =
                QStringLiteral("case %1, input \"%2\"\n   actual \"%3\"\n expected \"%4\"")
                    .arg(i)
                    .arg(escapedText(text), escapedText(actual), escapedText(expected));
            QFAIL(qPrintable(message));
        }
    }
}

// Inputs too large for the reference; the expected results are built alongside.
void TestWikiToHtml::hostileInput_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");

    QTest::newRow("NUL characters")
        << chars({'a', 0, '[', '[', 'b', 0, ']', ']', 0, '\n', 0})
        << QString(chars({'a', 0}) + "<a href=\"" + chars({'b', 0}) + "\">" + chars({'b', 0}) +
                   "</a>" + chars({0}) + "<br/>" + chars({0}));
    QTest::newRow("lone surrogates")
        << chars({0xD800, '[', '[', 0xDC00, ']', ']', '(', '(', 0xD800, ')', ')', 0xDFFF})
        << QString(chars({0xD800}) + "<a href=\"" + chars({0xDC00}) + "\">" + chars({0xD800}) +
                   "</a>" + chars({0xDFFF}));

    const QString unit = QStringLiteral("Un mot <b>gras</b>, é [[Page]] et [[Autre]]((vu)) ");
    const QString renderedUnit = QStringLiteral(
        "Un mot <b>gras</b>, é <a href=\"Page\">Page</a> et <a href=\"Autre\">vu</a> ");
    // The size is counted in UTF-16 units, and the integer division rounds down, so the text has
    // at most ten million of them.
    const int units = 10 * 1000 * 1000 / unit.size();
    QTest::newRow("10 MB on one line") << unit.repeated(units) << renderedUnit.repeated(units);

    QTest::newRow("100,000 opening brackets")
        << QString("[").repeated(100000) << QString("[").repeated(100000);
    // No pair is ever closed. A search running to the end from each opening would take about
    // 50,000 times 50,000 characters, some 2.5 billion steps, so rows like this one need a
    // conversion that does not rescan.
    QTest::newRow("50,000 unclosed links")
        << QString("[[").repeated(50000) << QString("[[").repeated(50000);
    // The first pair opens the link, which leaves the other 49,999 pairs and the "a" as its
    // target.
    const QString target = QString("[[").repeated(49999) + "a";
    QTest::newRow("50,000 opening pairs closed once")
        << QString("[[").repeated(50000) + "a]]"
        << "<a href=\"" + target + "\">" + target + "</a>";
    QTest::newRow("targets closed by a single bracket")
        << QString("[[x] ").repeated(50000) << QString("[[x] ").repeated(50000);
    QTest::newRow("labels never closed") << QString("[[a]]((b ").repeated(30000)
                                         << QString("<a href=\"a\">a</a>((b ").repeated(30000);
    // The label of the first link runs to the only "))" and swallows the other 29,999 units. These
    // are not searched for labels again, so they come out as plain links followed by "((b ".
    QTest::newRow("labels closed once at the end")
        << QString("[[a]]((b ").repeated(30000) + "))"
        << "<a href=\"a\">b " + QString("<a href=\"a\">a</a>((b ").repeated(29999) + "</a>";
    QTest::newRow("30,000 side box markers")
        << QString("\n##body##").repeated(30000) + "\n"
        << sideBox("", QString("##body##<br/>").repeated(29999));
    // Neighbouring lines share a line feed, so every second one is a rule: 25,000 rules and 25,000
    // lines of dashes. The last line is one of the latter, and its line feed becomes the final
    // break.
    QTest::newRow("50,000 rule lines")
        << QString("\n----").repeated(50000) + "\n"
        << "<hr/>" + QString("----<hr/>").repeated(24999) + "----<br/>";
    QTest::newRow("50,000 headings")
        << QString("<h1>T</h1>\n").repeated(50000) << QString("<h1>T</h1>").repeated(50000);
}

// No time is measured here. A conversion that became quadratic would show as a very long run, not
// as a mismatch.
void TestWikiToHtml::hostileInput()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);

    QCOMPARE(wikiToHtml(text, QString(), HrefMode::Verbatim), expected);
}

namespace {

// Stops inside the open cell: the expected results add the box content and the closing tags, then
// the body after the table.
const QString boxAbove = "<table align=\"right\" style=\"border-style:solid;border-color:black;\" "
                         "border=\"1\" cellspacing=\"0\" width=\"25%\"><tr><td>";

} // namespace

void TestWikiToHtml::longPageBoxAbove_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    QTest::newRow("no side box") << "Voir [[Accueil]]\n----\nFin"
                                 << "Voir <a href=\"Accueil\">Accueil</a><hr/>Fin";
    QTest::newRow("side box") << "Menu\n[[Accueil]]\n##body##\n<h1>Recettes</h1>\nTexte"
                              << boxAbove +
                                     "Menu<br/><a href=\"Accueil\">Accueil</a></td></tr></table>"
                                     "<h1>Recettes</h1>Texte";
    QTest::newRow("a later marker stays text")
        << "x\n##body##\ny\n##body##\nz" << boxAbove + "x</td></tr></table>y<br/>##body##<br/>z";
    QTest::newRow("marker alone") << "\n##body##\n" << boxAbove + "</td></tr></table>";
    // The rule has taken the line feed in front of the marker, so the long page has no table
    // either.
    QTest::newRow("marker taken by a rule") << "a\n----\n##body##\nb"
                                            << "a<hr/>##body##<br/>b";
}

// A long page's rendering puts the body below the box, in no table.
void TestWikiToHtml::longPageBoxAbove()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QCOMPARE(wikiToLongPageHtml(text), expected);
}

// On any text, a long page's rendering is the editor's with the box above the body.
void TestWikiToHtml::longPageMatchesTheEditors()
{
    QRandomGenerator random(11);
    const QStringList pieces = markupPieces() + bracketPieces();
    for (int i = 0; i < 4000; ++i) {
        const QString text = randomText(random, pieces, 40);
        // Uses the default mode and an empty suffix, the settings under which both renderings are
        // expected to produce the same links.
        QString expected = wikiToHtml(text, QString());
        // A text without a working marker gets no box, and then the two renderings must be
        // identical with nothing rewritten.
        if (expected.startsWith(boxOpening)) {
            expected.replace(0, boxOpening.size(), boxAbove);
            expected.chop(boxClosing.size());
            // The body now follows the box directly, so the end of the box moves to where the body
            // began, and the closing at the very end was removed above. All occurrences are
            // replaced, since a link across the marker repeats the separator in its visible text.
            expected.replace(bodySeparator, boxClosing);
            // A link across the marker also holds it in its address.
            const QByteArray kept = "!$'()*+,;=@";
            // The search works only if the separator is encoded exactly as the editor mode does
            // it. The list of kept characters must therefore match the punctuation that mode
            // leaves alone, as pinned by the row on sub-delimiters.
            expected.replace(QString::fromLatin1(QUrl::toPercentEncoding(bodySeparator, kept)),
                             QString::fromLatin1(QUrl::toPercentEncoding(boxClosing, kept)));
        }
        const QString actual = wikiToLongPageHtml(text);
        if (actual != expected)
            QFAIL(qPrintable(QStringLiteral("case %1, input \"%2\"\n   actual \"%3\"")
                                 .arg(i)
                                 .arg(escapedText(text), escapedText(actual))));
    }
}

// Starts the tests with a QCoreApplication, so no display is needed. The moc output is included
// afterwards because the Q_OBJECT class is defined in a source file rather than a header.
QTEST_GUILESS_MAIN(TestWikiToHtml)
#include "tst_wikitohtml.moc"
