/*
 * Runs the markup functions over tables of input strings, without any window. The central table
 * puts one text through the list reading, both forms of the view reading, the visible text and the
 * rendered page, with the helpers viewLinks and openedTitles turning positions and HTML into lists
 * that can be compared. Further tables hold isLinkableTitle and linkMarkup to those same readings,
 * so a change to one reading shows up there too. The last ones cover entities, accents and white
 * space.
 */
#include "core/markup.h"
#include "core/wikitohtml.h"

#include <QRegularExpression>
#include <QUrl>
#include <QtTest>

// The link markup has two readings. The list reading (extractLinks) takes "[[" up to the first
// "]]", whatever stands between; the view reading (findViewLinks) takes a target without "]"
// and a label without ")". The rendered page applies the view reading to its HTML, and the
// visible text of a page follows the view reading too. The table shows every reading on the
// same inputs, so that where they part is in plain sight.
class TestMarkup : public QObject
{
    Q_OBJECT

private slots:
    void readings_data();
    void readings();
    void caseVariantsBothStay();
    void linkableTitles_data();
    void linkableTitles();
    void linkMarkup_data();
    void linkMarkup();
    void entities_data();
    void entities();
    void foldAccents_data();
    void foldAccents();
    void collapseSpaces_data();
    void collapseSpaces();
};

namespace {

// The links of the view reading, left to right: their targets, or "target|label".
QStringList viewLinks(const QString &text, bool labelled)
{
    QStringList links;
    for (const MarkupLink &link : findViewLinks(text, labelled)) {
        QString found = text.mid(link.start + 2, link.close - link.start - 2);
        // The label starts four characters after close, past "]](("; the six taken off the length
        // are those four and the final "))".
        if (labelled)
            found += QLatin1Char('|') + text.mid(link.close + 4, link.end - link.close - 6);
        links << found;
    }
    return links;
}

// The titles that the links of the rendered page open, as the view hands them to the window.
QStringList openedTitles(const QString &text)
{
    // Matches a tag that has the href attribute and nothing else. A further attribute in the
    // rendered links would make this find none, and the tests would fail for that reason.
    static const QRegularExpression href(QStringLiteral("<a href=\"([^\"]*)\">"));
    QStringList titles;
    QRegularExpressionMatchIterator it = href.globalMatch(wikiToHtml(text, QString()));
    while (it.hasNext())
        titles << linkTitle(QUrl(it.next().captured(1)));
    return titles;
}

} // namespace

void TestMarkup::readings_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("list");     // extractLinks
    // The view columns keep page order and repeats, while the list column is sorted and holds each
    // target once.
    QTest::addColumn<QStringList>("view");     // findViewLinks, plain
    QTest::addColumn<QStringList>("labelled"); // findViewLinks, labelled: "target|label"
    QTest::addColumn<QString>("visible");      // visibleText
    QTest::addColumn<QStringList>("opens");    // the links of the rendered page
    using L = QStringList;

    QTest::newRow("empty text") << QString() << L() << L() << L() << QString() << L();
    QTest::newRow("one character") << "[" << L() << L() << L() << "[" << L();
    QTest::newRow("no opening pair") << "a ]] b [c]" << L() << L() << L() << "a ]] b [c]" << L();
    // In the visible text each side of the markup becomes one blank, so "[[a]]" gives " a " and
    // neighbouring words do not run together.
    QTest::newRow("plain link") << "[[a]]" << L{"a"} << L{"a"} << L() << " a " << L{"a"};
    QTest::newRow("link at the very end")
        << "x[[y]]" << L{"y"} << L{"y"} << L() << "x y " << L{"y"};
    QTest::newRow("accents and spaces")
        << "Voir [[Été à Nîmes]] et [[ l'été ]]." << L{" l'été ", "Été à Nîmes"}
        << L{"Été à Nîmes", " l'été "} << L() << "Voir  Été à Nîmes  et   l'été  ."
        << L{"Été à Nîmes", " l'été "};
    QTest::newRow("duplicates removed, sorted")
        << "[[b]] [[a]] [[b]]" << L{"a", "b"} << L{"b", "a", "b"} << L() << " b   a   b "
        << L{"b", "a", "b"};
    QTest::newRow("sorting ignores case")
        << "[[B]] [[a]] [[c]]" << L{"a", "B", "c"} << L{"B", "a", "c"} << L() << " B   a   c "
        << L{"B", "a", "c"};
    QTest::newRow("label not captured")
        << "[[x]]((label))" << L{"x"} << L{"x"} << L{"x|label"} << " label " << L{"x"};
    // The plain form finds both links, as it does not look at what follows "]]". The labelled form
    // finds just the second, whose label replaces its target in the visible text.
    QTest::newRow("plain and labelled links")
        << "[[a]] [[b]]((c))" << L{"a", "b"} << L{"a", "b"} << L{"b|c"} << " a   c " << L{"a", "b"};
    QTest::newRow("no label after a space")
        << "[[a]] ((b))" << L{"a"} << L{"a"} << L() << " a  ((b))" << L{"a"};
    QTest::newRow("empty label") << "[[a]](())" << L{"a"} << L{"a"} << L() << " a (())" << L{"a"};
    // The label ends at its first ")", which must be followed by another. After "b" comes ")c", so
    // there is no label and the parentheses stay as text.
    QTest::newRow("closing parenthesis inside the label")
        << "[[a]]((b)c))" << L{"a"} << L{"a"} << L() << " a ((b)c))" << L{"a"};
    QTest::newRow("closing bracket inside the label")
        << "[[a]]((b]c))" << L{"a"} << L{"a"} << L{"a|b]c"} << " b]c " << L{"a"};
    QTest::newRow("second label") << "[[a]]((b))((c))" << L{"a"} << L{"a"} << L{"a|b"} << " b ((c))"
                                  << L{"a"};
    // The labelled form takes the whole as one link, yet the plain form and the rendered page also
    // find the link inside the label, so both titles can be opened.
    QTest::newRow("link inside a label") << "[[a]]((b [[c]] d))" << L{"a", "c"} << L{"a", "c"}
                                         << L{"a|b [[c]] d"} << " b  c  d " << L{"a", "c"};
    // The list reading goes on to the first "]]" and finds "a]b". The view reading stops at the
    // single bracket, finds no link and leaves the text as it is.
    QTest::newRow("closing bracket inside the target: a list link only")
        << "[[a]b]]" << L{"a]b"} << L() << L() << "[[a]b]]" << L();
    QTest::newRow("empty target: a list link only")
        << "[[]]" << L{""} << L() << L() << "[[]]" << L();
    QTest::newRow("empty target amid text: a list link only")
        << "x [[]] [[a]]((b))" << L{"", "a"} << L{"a"} << L{"a|b"} << "x [[]]  b " << L{"a"};
    QTest::newRow("bracket runs: a list link only")
        << "[[[[x]y]]" << L{"[[x]y"} << L() << L() << "[[[[x]y]]" << L();
    QTest::newRow("three opening brackets")
        << "[[[x]]" << L{"[x"} << L{"[x"} << L() << " [x " << L{"[x"};
    QTest::newRow("four opening brackets")
        << "[[[[z]]" << L{"[[z"} << L{"[[z"} << L() << " [[z " << L{"[[z"};
    QTest::newRow("three closing brackets")
        << "[[a]]]" << L{"a"} << L{"a"} << L() << " a ]" << L{"a"};
    QTest::newRow("nested opening pair")
        << "[[a [[b]] c]]" << L{"a [[b"} << L{"a [[b"} << L() << " a [[b  c]]" << L{"a [[b"};
    QTest::newRow("unclosed") << "[[a" << L() << L() << L() << "[[a" << L();
    QTest::newRow("unclosed after a link")
        << "[[a]] then [[b" << L{"a"} << L{"a"} << L() << " a  then [[b" << L{"a"};
    QTest::newRow("unclosed pair takes the next closing")
        << "[[b [[a]]" << L{"b [[a"} << L{"b [[a"} << L() << " b [[a " << L{"b [[a"};
    // Rendering turns the line feed into a tag before the address is read back, so the page opens
    // another title than the one the list holds. This is why such a title is not linkable.
    QTest::newRow("target spans lines: the rendered page breaks the line")
        << "[[deux\nlignes]]" << L{"deux\nlignes"} << L{"deux\nlignes"} << L() << " deux\nlignes "
        << L{"deux<br/>lignes"};
    QTest::newRow("label spans lines")
        << "[[a]]((b\nc))" << L{"a"} << L{"a"} << L{"a|b\nc"} << " b\nc " << L{"a"};
    QTest::newRow("carriage return inside the target")
        << "[[a\rb]]" << L{"a\rb"} << L{"a\rb"} << L() << " a\rb " << L{"a\rb"};
    // Tags are removed before entities are decoded: in the other order the decoded "<b>" would
    // vanish as a tag. The target keeps its entity, since a title is taken letter for letter.
    QTest::newRow("entities: decoded in the visible label, kept in the target")
        << "[[&amp;]]((&lt;b&gt;))" << L{"&amp;"} << L{"&amp;"} << L{"&amp;|&lt;b&gt;"} << " <b> "
        << L{"&amp;"};
    // Each tag becomes a blank as well. Between "a" and "d" stand five: the end of the first link,
    // "</b>", the space of the text, the start of the second link and "<i>".
    QTest::newRow("tags around a link and inside its label")
        << "<b>[[a]]</b> [[c]]((<i>d</i>))" << L{"a", "c"} << L{"a", "c"} << L{"c|<i>d</i>"}
        << "  a     d  " << L{"a", "c"};
    QTest::newRow("side box marker")
        << "menu [[a]]\n##body##\ntexte [[b]]" << L{"a", "b"} << L{"a", "b"} << L()
        << "menu  a \n \ntexte  b " << L{"a", "b"};
}

void TestMarkup::readings()
{
    QFETCH(QString, text);
    QFETCH(QStringList, list);
    QFETCH(QStringList, view);
    QFETCH(QStringList, labelled);
    QFETCH(QString, visible);
    QFETCH(QStringList, opens);

    QCOMPARE(::extractLinks(text), list);
    QCOMPARE(viewLinks(text, false), view);
    QCOMPARE(viewLinks(text, true), labelled);
    QCOMPARE(::visibleText(text), visible);
    QCOMPARE(openedTitles(text), opens);

    // The positions of the view reading frame each link, left to right without overlap.
    for (bool withLabel : {false, true}) {
        int after = 0;
        for (const MarkupLink &link : findViewLinks(text, withLabel)) {
            // The end of a link lies just past its last character, so links that touch are allowed
            // and overlapping ones are not.
            QVERIFY(link.start >= after);
            QCOMPARE(text.mid(link.start, 2), QStringLiteral("[["));
            QCOMPARE(text.mid(link.close, 2), QStringLiteral("]]"));
            if (withLabel) {
                QCOMPARE(text.mid(link.close + 2, 2), QStringLiteral("(("));
                QCOMPARE(text.mid(link.end - 2, 2), QStringLiteral("))"));
            } else {
                QCOMPARE(link.end, link.close + 2);
            }
            after = link.end;
        }
    }
}

void TestMarkup::caseVariantsBothStay()
{
    // Case is ignored when the list is sorted but not when duplicates are dropped: three links
    // leave two titles. The sort by case below fixes an order that can be compared.
    QStringList links = ::extractLinks(QStringLiteral("[[Page]] [[page]] [[Page]]"));
    QCOMPARE(links.size(), 2);
    links.sort(Qt::CaseSensitive);
    QCOMPARE(links, (QStringList{"Page", "page"}));
}

void TestMarkup::linkableTitles_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<bool>("linkable");

    QTest::newRow("plain") << "Accueil" << true;
    QTest::newRow("accents and blanks around") << " Été à Nîmes " << true;
    QTest::newRow("opening brackets") << "[[a" << true;
    QTest::newRow("opening pair inside") << "a[[b" << true;
    // Parentheses make a label just after "]]"; inside the target they are ordinary characters.
    QTest::newRow("parentheses") << "a((b))" << true;
    QTest::newRow("entity") << "a&amp;b" << true;
    QTest::newRow("tags") << "<i>a</i>" << true;
    QTest::newRow("side box marker") << "##body##" << true;
    QTest::newRow("web address") << "http://example.org" << true;
    QTest::newRow("tab and line separator") << "a\tb\u2028c" << true;
    QTest::newRow("empty: the view reading has no link") << "" << false;
    QTest::newRow("closing bracket: the view reading has no link") << "a]b" << false;
    // The markup would be "[[a]]]", whose first closing pair comes right after "a", so it would
    // link to "a" and leave a bracket behind.
    QTest::newRow("closing bracket at the end: the target is cut") << "a]" << false;
    QTest::newRow("closing pair inside") << "a]]b" << false;
    QTest::newRow("line feed: the rendered page breaks the line") << "a\nb" << false;
    QTest::newRow("carriage return: reading the page drops it") << "a\rb" << false;
}

// A title is linkable exactly when [[title]], in a page as it is read, is a link to that very
// title in the list reading, in the view reading and in the rendered page.
void TestMarkup::linkableTitles()
{
    QFETCH(QString, title);
    QFETCH(bool, linkable);

    QCOMPARE(isLinkableTitle(title), linkable);
    // Carriage returns are removed as they are when a page is read. For "a\rb" the text becomes
    // "[[ab]]", a link to "ab", which is not the title asked for.
    const QString text =
        QString(QStringLiteral("[[") + title + QStringLiteral("]]")).remove(QLatin1Char('\r'));
    // Worked out from the three readings without asking isLinkableTitle, so the function and the
    // readings are each held to the expected value on their own.
    const bool alike = ::extractLinks(text) == QStringList{title} &&
                       viewLinks(text, false) == QStringList{title} &&
                       openedTitles(text) == QStringList{title};
    QCOMPARE(alike, linkable);
    QCOMPARE(::linkMarkup(title), linkable ? text : QString());
}

void TestMarkup::linkMarkup_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("markup");

    QTest::newRow("plain") << "Accueil" << QString() << "[[Accueil]]";
    QTest::newRow("labelled") << "Accueil"
                              << "la page d'accueil"
                              << "[[Accueil]]((la page d'accueil))";
    QTest::newRow("label of opening parentheses") << "a"
                                                  << "(("
                                                  << "[[a]](((())";
    // The link's own closing pair comes first, so brackets in the label can no longer end the
    // target.
    QTest::newRow("label with a closing pair") << "a"
                                               << "]]"
                                               << "[[a]]((]]))";
    // A ")" would end the label too early. The label is given up and the link kept, so the title
    // can still be reached.
    QTest::newRow("label with a closing parenthesis: plain link") << "a"
                                                                  << "b)"
                                                                  << "[[a]]";
    // An opening pair in the label would start a second link that runs to the next "]]" further on
    // in the page.
    QTest::newRow("label that opens a link: plain link") << "a"
                                                         << "x [[b"
                                                         << "[[a]]";
    // The title is decisive: when it cannot be linked the result is empty, whatever the label.
    QTest::newRow("title that cannot be linked") << "a]b"
                                                 << "b" << QString();
    QTest::newRow("empty title") << QString() << "b" << QString();
}

// The markup links the title in every reading, and shows the label when it has one.
void TestMarkup::linkMarkup()
{
    QFETCH(QString, title);
    QFETCH(QString, label);
    QFETCH(QString, markup);

    QCOMPARE(::linkMarkup(title, label), markup);
    // An empty result has no link to read back, so the remaining checks do not apply.
    if (markup.isEmpty())
        return;
    QCOMPARE(::extractLinks(markup), QStringList{title});
    QCOMPARE(viewLinks(markup, false), QStringList{title});
    // Taken from the markup and not from the label column, because linkMarkup drops a label that
    // it cannot write.
    const bool labelled = markup.endsWith(QLatin1String("))"));
    QCOMPARE(viewLinks(markup, true),
             labelled ? QStringList{title + QLatin1Char('|') + label} : QStringList());
    QCOMPARE(openedTitles(markup), QStringList{title});
}

void TestMarkup::entities_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("visible");

    // "&apos;" is decoded as well, although HTML 4 does not define that name.
    QTest::newRow("characters of the markup") << "&amp;&lt;&gt;&quot;&apos;"
                                              << "&<>\"'";
    QTest::newRow("French letters and quotes")
        << "&eacute;&egrave;&ecirc;&euml;&agrave;&acirc;&ccedil;&icirc;&iuml;&ocirc;&ugrave;"
           "&ucirc;&oelig;&Eacute;&laquo;&raquo;"
        << "éèêëàâçîïôùûœÉ«»";
    QTest::newRow("names are case-sensitive") << "&EACUTE;&Amp;"
                                              << "&EACUTE;&Amp;";
    QTest::newRow("no-break space separates the words") << "a&nbsp;b"
                                                        << "a b";
    // 233 and hexadecimal E9 are the same letter, the "x" may be a capital, and leading zeros do
    // not count: 0065 is 65, the letter A.
    QTest::newRow("decimal and hexadecimal numbers") << "&#233;&#xE9;&#XE9;&#0065;"
                                                     << "éééA";
    // This character takes two code units in a QString, so the decoded number must be written as a
    // surrogate pair.
    QTest::newRow("number beyond 16 bits") << "&#x1F600;" << QString::fromUcs4(U"\U0001F600");
    // Zero, half a surrogate pair, a number past the last code point 10FFFF, no digits at all, and
    // a number too large for 32 bits: each stays as it was typed.
    QTest::newRow("numbers that name no character")
        << "&#0;&#xD800;&#x110000;&#;&#x;&#12345678901;"
        << "&#0;&#xD800;&#x110000;&#;&#x;&#12345678901;";
    QTest::newRow("no semicolon, a blank, a name too long") << "&amp b & amp; &abcdefghijk;"
                                                            << "&amp b & amp; &abcdefghijk;";
    QTest::newRow("in a label") << "[[a]]((&eacute;t&eacute;))"
                                << " été ";
    QTest::newRow("in a plain link") << "[[a&amp;b]]"
                                     << " a&b ";
    QTest::newRow("accented capitals and other Latin letters") << "&Agrave;&Ccedil;&ouml;&ntilde;"
                                                               << "ÀÇöñ";
    QTest::newRow("symbols and Greek letters of HTML 4")
        << "&hearts;&Omega;&euro;&hellip;&thetasym;&OElig;"
        << "♥Ω€…ϑŒ";
    QTest::newRow("names HTML 4 does not know stay") << "&bigstar;&NewLine;"
                                                     << "&bigstar;&NewLine;";
    // The blanks add up: after "a" come the space of the text and the one for "<b>", after "b" the
    // one for "</b>" and the one for the end of the link.
    QTest::newRow("tags in a plain link") << "[[a <b>b</b>]]"
                                          << " a  b  ";
}

// The visible text of a page holds the characters that its entities stand for, as the view
// shows them.
void TestMarkup::entities()
{
    QFETCH(QString, text);
    QFETCH(QString, visible);
    QCOMPARE(::visibleText(text), visible);
}

void TestMarkup::foldAccents_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("folded");

    QTest::newRow("ASCII") << "Hello, World! 123 [[a]]"
                           << "Hello, World! 123 [[a]]";
    QTest::newRow("French accents") << "é è ê ë à â ç î ï ô ù û ü ÿ"
                                    << "e e e e a a c i i o u u u y";
    QTest::newRow("capitals keep their case") << "ÉÈÀÇÔ"
                                              << "EEACO";
    // Four different apostrophes each become one blank, which parts the words without moving any
    // position.
    QTest::newRow("apostrophes separate the words") << "l'été l\u2019été l\u2018été l\u02BCété"
                                                    << "l ete l ete l ete l ete";
    // Each letter carries two marks and decomposes in two steps, first to a letter with one mark.
    // Stopping after the first step would leave an accent.
    QTest::newRow("accents over accents") << "\u01D6\u1E4F"
                                          << "uo";
    QTest::newRow("other alphabets") << "άñÅ\u212B"
                                     << "αnAA";
    // These letters have no decomposition into a base and an accent. Writing "oe" for the first
    // would also take two code units for one.
    QTest::newRow("letters of their own stay") << "œæßøł"
                                               << "œæßøł";
    // A separate accent is a code unit of its own, so removing it would shorten the text and shift
    // the positions after it.
    QTest::newRow("combining accents stay") << "e\u0301te\u0301"
                                            << "e\u0301te\u0301";
    QTest::newRow("characters beyond 16 bits stay") << QString::fromUcs4(U"\U0001F600 \U0001D49C")
                                                    << QString::fromUcs4(U"\U0001F600 \U0001D49C");
    // A syllable decomposes into two or three letters, so keeping just the first part, as for an
    // accented letter, would destroy the word.
    QTest::newRow("Korean syllables stay whole") << "한국어"
                                                 << "한국어";
    QTest::newRow("Vietnamese letters with two accents") << "Tiếng Việt"
                                                         << "Tieng Viet";
}

// Accents go, one code unit for one, so that positions in the folded text are those of the text.
void TestMarkup::foldAccents()
{
    QFETCH(QString, text);
    QFETCH(QString, folded);
    // The length is checked on its own because a position found in the folded text is used in the
    // text itself.
    QCOMPARE(::foldAccents(text).size(), text.size());
    QCOMPARE(::foldAccents(text), folded);
}

void TestMarkup::collapseSpaces_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("collapsed");

    QTest::newRow("empty") << QString() << QString();
    QTest::newRow("blanks, tabs and line feeds") << "a \t\n  b\r\nc"
                                                 << "a b c";
    // A run at either end shrinks to one blank but is not trimmed away.
    QTest::newRow("at both ends") << "  a  "
                                  << " a ";
    // The no-break space and the thin space stand side by side and count as one run, so they give
    // a single blank.
    QTest::newRow("no-break and thin spaces") << "a\u00A0\u2009b\u202Fc"
                                              << "a b c";
    // Unicode classes this character as a format character and not as a space, so it neither
    // becomes a blank nor disappears.
    QTest::newRow("zero width space is no space") << "a\u200Bb"
                                                  << "a\u200Bb";
}

void TestMarkup::collapseSpaces()
{
    QFETCH(QString, text);
    QFETCH(QString, collapsed);
    QCOMPARE(::collapseSpaces(text), collapsed);
}

// The functions under test work on strings, so an application object without a display is enough.
QTEST_GUILESS_MAIN(TestMarkup)
#include "tst_markup.moc"
