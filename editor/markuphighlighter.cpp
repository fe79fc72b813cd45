/*
 * Colours wiki markup in a text document, one line at a time. markupKinds() gives each character a
 * kind in successive passes, where a later one takes only what is still Text: whole-line rules and
 * markers, then links, then tags, entities and headings. highlightBlock() turns runs of one kind
 * into formats and hands the flags on to the next line as the block state. In a long document the
 * lines from colouredEnd on stay Pending, and the steps timer moves that limit forward until the
 * end is reached. Spelling underlines come last, on top of the colours.
 */
#include "editor/markuphighlighter.h"

#include "core/markup.h"
#include "editor/contrast.h"
#include "editor/spelling.h"

#include <QColor>
#include <QTextBlock>
#include <QTextBoundaryFinder>
#include <QTextDocument>
#include <QTimer>

namespace {

// Narrower than QChar::isLetter(), which accepts accented letters too: "<é" starts no tag.
bool isAsciiLetter(QChar c)
{
    const ushort u = c.unicode();
    return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z');
}

bool isAsciiDigit(QChar c)
{
    return c.unicode() >= '0' && c.unicode() <= '9';
}

bool isHexDigit(QChar c)
{
    const ushort u = c.unicode();
    return isAsciiDigit(c) || (u >= 'a' && u <= 'f') || (u >= 'A' && u <= 'F');
}

// The range is half open: to itself is not marked.
void mark(std::vector<MarkupKind> &kinds, int from, int to, MarkupKind kind)
{
    std::fill(kinds.begin() + from, kinds.begin() + to, kind);
}

void markLinks(const QString &text, std::vector<MarkupKind> &kinds)
{
    const std::vector<MarkupLink> labelled = findViewLinks(text, true);
    for (const MarkupLink &link : labelled) {
        // With start 5, close 12 and end 22, the markup is 5 to 6, 12 to 15 and 20 to 21, the
        // target 7 to 11 and the label 16 to 19.
        mark(kinds, link.start, link.start + 2, MarkupKind::LinkMarkup);
        mark(kinds, link.start + 2, link.close, MarkupKind::LinkTarget);
        mark(kinds, link.close, link.close + 4, MarkupKind::LinkMarkup);
        mark(kinds, link.close + 4, link.end - 2, MarkupKind::LinkLabel);
        mark(kinds, link.end - 2, link.end, MarkupKind::LinkMarkup);
    }
    // Plain links are read in what the labelled ones leave.
    QString rest = text;
    // Blanked with as many spaces rather than cut out, so that positions found in rest are also
    // those of text and kinds.
    for (const MarkupLink &link : labelled)
        std::fill(rest.begin() + link.start, rest.begin() + link.end, QLatin1Char(' '));
    for (const MarkupLink &link : findViewLinks(labelled.empty() ? text : rest, false)) {
        mark(kinds, link.start, link.start + 2, MarkupKind::LinkMarkup);
        mark(kinds, link.start + 2, link.close, MarkupKind::LinkTarget);
        mark(kinds, link.close, link.end, MarkupKind::LinkMarkup);
    }
}

// The end of the tag that starts at i ("<" then a letter, "/" or "!", up to ">" in the same
// line, with no "<" or link inside), or -1.
int tagEnd(const QString &text, const std::vector<MarkupKind> &kinds, int i)
{
    const int n = text.size();
    // The shortest tag has three characters, as in "<b>".
    if (i + 2 >= n)
        return -1;
    const QChar next = text.at(i + 1);
    if (!isAsciiLetter(next) && next != QLatin1Char('/') && next != QLatin1Char('!'))
        return -1;
    for (int j = i + 1; j < n; ++j) {
        // Links are marked before tags are looked for, so any kind but Text here means a link in
        // the way.
        if (kinds[j] != MarkupKind::Text || text.at(j) == QLatin1Char('<'))
            return -1;
        if (text.at(j) == QLatin1Char('>'))
            return j + 1;
    }
    return -1;
}

// 1 when the tag from i to end opens a heading, -1 when it closes one, else 0.
int headingTag(const QString &text, int i, int end)
{
    int j = i + 1;
    const bool closing = text.at(j) == QLatin1Char('/');
    if (closing)
        ++j;
    // The tag's ">" stands at end - 1, so once a digit is found at j + 1, the character at j + 2
    // is still inside the tag.
    if (j + 2 > end || text.at(j).toLower() != QLatin1Char('h') ||
        text.at(j + 1) < QLatin1Char('1') || text.at(j + 1) > QLatin1Char('6'))
        return 0;
    const QChar after = text.at(j + 2);
    // An opening tag may go on with attributes, while a closing one must end right after its
    // digit: "<h2 id="a">" gives 1, "</h2>" gives -1 and "<hr>" gives 0.
    if (after != QLatin1Char('>') && !(!closing && after.isSpace()))
        return 0;
    return closing ? -1 : 1;
}

// The end of the entity that starts at i ("&name;", "&#digits;" or "&#xhex;"), or -1.
int entityEnd(const QString &text, int i)
{
    const int n = text.size();
    int j = i + 1;
    if (j < n && text.at(j) == QLatin1Char('#')) {
        ++j;
        const bool hex =
            j < n && (text.at(j) == QLatin1Char('x') || text.at(j) == QLatin1Char('X'));
        if (hex)
            ++j;
        // At least one digit has to follow: "&#x41;" at 0 has its digits from 3 and ends at 6,
        // while "&#;" is no entity.
        const int digits = j;
        while (j < n && (hex ? isHexDigit(text.at(j)) : isAsciiDigit(text.at(j))))
            ++j;
        if (j == digits)
            return -1;
    } else {
        if (j >= n || !isAsciiLetter(text.at(j)))
            return -1;
        while (j < n && (isAsciiLetter(text.at(j)) || isAsciiDigit(text.at(j))))
            ++j;
    }
    return j < n && text.at(j) == QLatin1Char(';') ? j + 1 : -1;
}

} // namespace

std::vector<MarkupKind> markupKinds(const QString &text, const MarkupLine &line, int *stateAfter)
{
    const int n = text.size();
    std::vector<MarkupKind> kinds(size_t(n), MarkupKind::Text);
    // RuleLine is left out of what is carried on, since it concerns only the line right after a
    // rule.
    int state = line.state & (MarkupHighlighter::BodySeen | MarkupHighlighter::InHeading);
    // A rule or the marker takes the line break before it, which a rule just before has taken.
    const bool lineBreakBefore = !line.first && !(line.state & MarkupHighlighter::RuleLine);
    // Of three "----" lines in a row inside a page, the first is a rule, the second plain text
    // because its line break is taken, and the third a rule again.
    if (lineBreakBefore && !line.last && text == QLatin1String("----")) {
        mark(kinds, 0, n, MarkupKind::Rule);
        *stateAfter = state | MarkupHighlighter::RuleLine;
        return kinds;
    }
    // Only the first marker of the page counts, and not when a rule below it takes the line break
    // between them.
    if (lineBreakBefore && !line.last && !line.nextIsRuleLine &&
        !(state & MarkupHighlighter::BodySeen) && text == QLatin1String("##body##")) {
        mark(kinds, 0, n, MarkupKind::BodyMarker);
        *stateAfter = state | MarkupHighlighter::BodySeen;
        return kinds;
    }
    if (text.contains(QLatin1String("[[")))
        markLinks(text, kinds);
    bool inHeading = state & MarkupHighlighter::InHeading;
    for (int i = 0; i < n; ++i) {
        if (kinds[i] != MarkupKind::Text)
            continue;
        const QChar c = text.at(i);
        int end = -1;
        if (c == QLatin1Char('<') && (end = tagEnd(text, kinds, i)) > 0) {
            const int heading = headingTag(text, i, end);
            // The tag keeps its own kind and only switches the heading on or off for what follows,
            // on later lines too: in "<h2>Titre</h2> x", 4 to 8 is Heading and the end is Text.
            if (heading != 0)
                inHeading = heading > 0;
            mark(kinds, i, end, MarkupKind::Tag);
            // One less than end, because the loop adds one.
            i = end - 1;
        } else if (c == QLatin1Char('&') && (end = entityEnd(text, i)) > 0) {
            mark(kinds, i, end, MarkupKind::Entity);
            i = end - 1;
        } else if (inHeading) {
            kinds[i] = MarkupKind::Heading;
        }
    }
    if (inHeading)
        state |= MarkupHighlighter::InHeading;
    else
        state &= ~MarkupHighlighter::InHeading;
    *stateAfter = state;
    return kinds;
}

MarkupHighlighter::MarkupHighlighter(QObject *parent)
    : QSyntaxHighlighter(parent), steps(new QTimer(this))
{
    // An interval of 0 runs a step each time the event loop has dealt with its events, so the
    // window still answers during a long colouring.
    steps->setInterval(0);
    connect(steps, &QTimer::timeout, this, &MarkupHighlighter::nextStep);
    const QColor background = textBackground();
    // The bound is the number of kinds that formatOf() handles: a new kind must raise it, and
    // formats must have room for it.
    for (int kind = 0; kind < 9; ++kind)
        formats[kind] = formatOf(MarkupKind(kind), background);
}

QTextCharFormat MarkupHighlighter::formatOf(MarkupKind kind, const QColor &background)
{
    QTextCharFormat format;
    // The colours are those of a light page, made lighter on a dark one until they read well.
    const auto setForeground = [&format, &background](const QColor &color) {
        format.setForeground(readableColor(color, background));
    };
    // Keeps the kind readable from the format itself, whatever colour the palette led to.
    format.setProperty(KindProperty, int(kind));
    switch (kind) {
    case MarkupKind::Text:
        break;
    case MarkupKind::LinkMarkup:
        setForeground(QColor(0x80, 0x80, 0x80));
        break;
    case MarkupKind::LinkTarget:
        setForeground(QColor(0x1a, 0x5f, 0xb4));
        format.setFontUnderline(true);
        break;
    case MarkupKind::LinkLabel:
        setForeground(QColor(0x1a, 0x5f, 0xb4));
        break;
    case MarkupKind::Tag:
        setForeground(QColor(0x8a, 0x3c, 0x8a));
        break;
    case MarkupKind::Entity:
        setForeground(QColor(0x00, 0x7a, 0x7a));
        break;
    case MarkupKind::Rule:
        setForeground(QColor(0x80, 0x80, 0x80));
        format.setFontWeight(QFont::Bold);
        break;
    case MarkupKind::BodyMarker:
        setForeground(QColor(0xa0, 0x5a, 0x00));
        format.setFontWeight(QFont::Bold);
        break;
    case MarkupKind::Heading:
        format.setFontWeight(QFont::Bold);
        break;
    }
    return format;
}

void MarkupHighlighter::attach(QTextDocument *document)
{
    // Steps left over from the former document must not run on the new one.
    steps->stop();
    // The largest int means no limit: every line may be coloured. isComplete() tests for this
    // value.
    colouredEnd = std::numeric_limits<int>::max();
    if (document && document->characterCount() > stepLength) {
        colouredEnd = stepLength;
        steps->start();
    }
    // Comes after the limit is set, because the colouring it sets off reads colouredEnd in
    // highlightBlock().
    setDocument(document);
}

bool MarkupHighlighter::isComplete() const
{
    return colouredEnd == std::numeric_limits<int>::max();
}

// Needs a document. A long one starts over from the first step: rehighlight() puts the lines past
// the limit back to Pending, and the timer takes them up again.
void MarkupHighlighter::recolour()
{
    if (document()->characterCount() > stepLength) {
        colouredEnd = stepLength;
        steps->start();
    }
    rehighlight();
}

// Colours the lines up to the next step's end: the first waiting line is coloured anew, and
// each line after it whose state changes, up to the first line past the end, which waits.
void MarkupHighlighter::nextStep()
{
    if (!document() || isComplete()) {
        steps->stop();
        return;
    }
    // A line is coloured when it starts before the limit. With a limit of 1000, the line from 990
    // to 1020 is done already, and the first one waiting is the next.
    QTextBlock block = document()->findBlock(colouredEnd);
    if (block.isValid() && block.position() < colouredEnd)
        block = block.next();
    // Raised before the line is coloured again, or highlightBlock() would leave it Pending.
    colouredEnd += stepLength;
    if (colouredEnd >= document()->characterCount()) {
        colouredEnd = std::numeric_limits<int>::max();
        steps->stop();
    }
    // A Pending state replaced by a real one is a change, which makes QSyntaxHighlighter go on to
    // the next line. The first line past the limit gets Pending again, no change, and the run
    // stops there; a real state must therefore never equal Pending.
    if (block.isValid())
        rehighlightBlock(block);
}

void MarkupHighlighter::setSpelling(Spelling *spelling)
{
    if (spelling == speller)
        return;
    speller = spelling;
    // The whole text is coloured again, which adds the underlines, or drops them when spelling is
    // null.
    if (document())
        recolour();
}

void MarkupHighlighter::highlightBlock(const QString &text)
{
    const QTextBlock block = currentBlock();
    if (block.position() >= colouredEnd) {
        setCurrentBlockState(Pending);
        return;
    }
    MarkupLine line;
    // The state before the first line is -1, which has every bit set: without the max, the page
    // would start inside a heading with its marker already seen.
    line.state = std::max(previousBlockState(), 0) & ~Pending;
    line.first = !block.previous().isValid();
    const QTextBlock next = block.next();
    line.last = !next.isValid();
    // A "----" on the last line is not a rule, so a line must follow it here as well.
    line.nextIsRuleLine =
        !line.last && next.next().isValid() && next.text() == QLatin1String("----");
    int state = 0;
    const std::vector<MarkupKind> kinds = markupKinds(text, line, &state);
    setCurrentBlockState(state);
    const int n = text.size();
    for (int i = 0; i < n;) {
        int j = i + 1;
        while (j < n && kinds[j] == kinds[i])
            ++j;
        if (kinds[i] != MarkupKind::Text)
            setFormat(i, j - i, formats[int(kinds[i])]);
        i = j;
    }
    // Comes after the colours, because setFormat() replaces the format of a range and does not add
    // to it.
    if (speller)
        underlineMisspelled(text, kinds);
}

void MarkupHighlighter::underlineMisspelled(const QString &text,
                                            const std::vector<MarkupKind> &kinds)
{
    QTextBoundaryFinder words(QTextBoundaryFinder::Word, text);
    int start = 0;
    for (int end = words.toNextBoundary(); end > 0; end = words.toNextBoundary()) {
        // Boundaries fall on both sides of a word: "un chat" has them at 2, 3 and 7, and only 2
        // and 7 end a word, which gives 0 to 2 and 3 to 7.
        const bool endsWord = words.boundaryReasons() & QTextBoundaryFinder::EndOfItem;
        const int from = start;
        start = end;
        if (!endsWord)
            continue;
        bool shown = true;
        // A word is checked only when all its characters are text to be read; one that touches a
        // link target, a tag or an entity is passed over.
        for (int i = from; i < end && shown; ++i) {
            shown = kinds[i] == MarkupKind::Text || kinds[i] == MarkupKind::LinkLabel ||
                    kinds[i] == MarkupKind::Heading;
        }
        const QString word = text.mid(from, end - from);
        if (!shown || !Spelling::isWord(word) || !speller->isMisspelled(word))
            continue;
        // Starts from the format of the word's first character, so that a heading stays bold and a
        // label keeps its colour under the red line.
        QTextCharFormat format = formats[int(kinds[from])];
        format.setUnderlineStyle(QTextCharFormat::SpellCheckUnderline);
        format.setUnderlineColor(Qt::red);
        format.setProperty(MisspelledProperty, true);
        setFormat(from, end - from, format);
    }
}
