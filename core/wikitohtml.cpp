#include "core/wikitohtml.h"

#include "core/markup.h"

#include <QStringView>
#include <QUrl>

#include <algorithm>
#include <cstring>
#include <limits>
#include <vector>

// The seven steps mean what seven QString::replace calls made one after the other would
// do (non-overlapping matches, left to right, inserted text never searched again), but
// run as three linear passes: rules, side box and line breaks together, then labelled
// links, then plain links. A regular expression would rescan the text to its end from
// every unclosed "[[", which is quadratic.

namespace {

const QLatin1String boxOpening("<table style=\"float:right;page-break-before:always;"
                               "border-style:solid;border-color:black;\" border=\"1\" "
                               "cellspacing=\"0\" width=\"25%\"><tr><td>");
const QLatin1String bodySeparator("</td></tr></table><table width=\"70%\"><tr><td>");
const QLatin1String boxClosing("</td></tr></table>");
// The long page's form: the box, on the right, ends at the marker and the body follows it
// below, outside any table.
const QLatin1String boxAboveOpening("<table align=\"right\" style=\"border-style:solid;"
                                    "border-color:black;\" border=\"1\" cellspacing=\"0\" "
                                    "width=\"25%\"><tr><td>");
const QLatin1String boxAboveClosing("</td></tr></table>");
const QLatin1String sideBoxMarker("\n##body##\n");
const int maxLength = (std::numeric_limits<int>::max() - 64) / int(sizeof(QChar));

int indexOf(const QString &text, QChar c, int from)
{
    if (from >= text.size())
        return -1;
    return int(QStringView(text).indexOf(c, from));
}

bool isHeadingLevel(QChar c)
{
    return c >= QLatin1Char('1') && c <= QLatin1Char('6');
}

bool isRule(const QChar *s, int n, int i)
{
    return i + 6 <= n && s[i] == QLatin1Char('\n') && s[i + 1] == QLatin1Char('-') &&
           s[i + 2] == QLatin1Char('-') && s[i + 3] == QLatin1Char('-') &&
           s[i + 4] == QLatin1Char('-') && s[i + 5] == QLatin1Char('\n');
}

bool isSideBoxMarker(const QChar *s, int n, int i)
{
    return i + sideBoxMarker.size() <= n &&
           QStringView(s + i, sideBoxMarker.size()) == sideBoxMarker;
}

bool closesHeading(const QChar *s, int i)
{
    return i >= 5 && s[i - 5] == QLatin1Char('<') && s[i - 4] == QLatin1Char('/') &&
           s[i - 3] == QLatin1Char('h') && isHeadingLevel(s[i - 2]) && s[i - 1] == QLatin1Char('>');
}

bool opensHeading(const QChar *s, int n, int i)
{
    return i + 4 < n && s[i + 1] == QLatin1Char('<') && s[i + 2] == QLatin1Char('h') &&
           isHeadingLevel(s[i + 3]) && s[i + 4] == QLatin1Char('>');
}

// The position of the side box marker that survives the rules: rules are taken first,
// left to right, and a rule next to a marker takes one of its line feeds. -1 if none.
int findSideBox(const QString &text)
{
    if (text.indexOf(sideBoxMarker, 0, Qt::CaseSensitive) < 0)
        return -1;
    const QChar *s = text.constData();
    const int n = text.size();
    int i = indexOf(text, QLatin1Char('\n'), 0);
    while (i >= 0) {
        if (isRule(s, n, i)) {
            i = indexOf(text, QLatin1Char('\n'), i + 6);
            continue;
        }
        if (isSideBoxMarker(s, n, i) && !isRule(s, n, i + sideBoxMarker.size() - 1))
            return i;
        i = indexOf(text, QLatin1Char('\n'), i + 1);
    }
    return -1;
}

// Rules, the side box and line breaks, in one pass. Every rule and the marker begin and
// end with a line feed, and heading tags hold none, so the text around a remaining line
// feed reads the same in the text given as in the text that the earlier steps leave:
// its neighbours decide whether it goes next to a heading.
QString replaceLines(const QString &text, SideBoxBody body)
{
    const QChar *s = text.constData();
    const int n = text.size();
    int i = indexOf(text, QLatin1Char('\n'), 0);
    if (i < 0)
        return text;
    const int box = findSideBox(text);
    const bool inTable = body == SideBoxBody::InTable;
    const QLatin1String opening = inTable ? boxOpening : boxAboveOpening;
    const QLatin1String separator = inTable ? bodySeparator : boxAboveClosing;
    QString out;
    // Room for the links to grow in place (see writeLinks).
    const qint64 room = n + n / 4 + opening.size() + separator.size() + boxClosing.size();
    out.reserve(int(std::min<qint64>(room, maxLength)));
    if (box >= 0)
        out.append(opening);
    int copied = 0;
    while (i >= 0) {
        out.append(s + copied, i - copied);
        if (isRule(s, n, i)) {
            out.append(QLatin1String("<hr/>"));
            copied = i + 6;
        } else if (i == box) {
            out.append(separator);
            copied = i + sideBoxMarker.size();
        } else {
            if (!closesHeading(s, i) && !opensHeading(s, n, i))
                out.append(QLatin1String("<br/>"));
            copied = i + 1;
        }
        i = indexOf(text, QLatin1Char('\n'), copied);
    }
    out.append(s + copied, n - copied);
    if (box >= 0 && inTable)
        out.append(boxClosing);
    return out;
}

bool isFileLinkEncoded(char16_t c)
{
    if (c < 0x21 || c == 0x7F)
        return true;
    switch (c) {
    case u'"':
    case u'#':
    case u'%':
    case u'&':
    case u':':
    case u'<':
    case u'>':
    case u'?':
    case u'[':
    case u'\\':
    case u']':
    case u'^':
    case u'`':
    case u'{':
    case u'|':
    case u'}':
        return true;
    default:
        return false;
    }
}

bool isViewLinkKept(char16_t c)
{
    if ((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9'))
        return true;
    switch (c) {
    case u'-':
    case u'.':
    case u'_':
    case u'~':
    case u'!':
    case u'$':
    case u'\'':
    case u'(':
    case u')':
    case u'*':
    case u'+':
    case u',':
    case u';':
    case u'=':
    case u'@':
        return true;
    default:
        return false;
    }
}

// One character of a target in the href: the number of code units it takes in the target (2
// for a surrogate pair) and what it becomes, as ASCII. A lone surrogate becomes "?", as in
// QString::toUtf8().
struct HrefPiece
{
    int units = 1;
    int length = 0;
    char text[12];
    bool kept = false; // written as the one code unit it is
};

void appendPercent(HrefPiece &piece, uint byte)
{
    static const char hex[] = "0123456789ABCDEF";
    piece.text[piece.length++] = '%';
    piece.text[piece.length++] = hex[byte >> 4];
    piece.text[piece.length++] = hex[byte & 15];
}

// The piece that ends at target[i] (surrogate pairs are read backwards from their low half).
HrefPiece hrefPieceEndingAt(const QChar *target, int i, HrefMode mode)
{
    HrefPiece piece;
    const char16_t c = target[i].unicode();
    if (mode == HrefMode::FileLink) {
        if (isFileLinkEncoded(c))
            appendPercent(piece, c);
        else
            piece.kept = true;
        return piece;
    }
    if (mode == HrefMode::Verbatim || isViewLinkKept(c)) {
        piece.kept = true;
        return piece;
    }
    uint code = c;
    if (QChar::isLowSurrogate(c) && i > 0 && target[i - 1].isHighSurrogate()) {
        code = QChar::surrogateToUcs4(target[i - 1], target[i]);
        piece.units = 2;
    } else if (QChar::isSurrogate(c)) {
        code = '?';
    }
    if (code < 0x80) {
        appendPercent(piece, code);
    } else if (code < 0x800) {
        appendPercent(piece, 0xC0 | code >> 6);
        appendPercent(piece, 0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        appendPercent(piece, 0xE0 | code >> 12);
        appendPercent(piece, 0x80 | (code >> 6 & 0x3F));
        appendPercent(piece, 0x80 | (code & 0x3F));
    } else {
        appendPercent(piece, 0xF0 | code >> 18);
        appendPercent(piece, 0x80 | (code >> 12 & 0x3F));
        appendPercent(piece, 0x80 | (code >> 6 & 0x3F));
        appendPercent(piece, 0x80 | (code & 0x3F));
    }
    return piece;
}

qint64 hrefLength(const QChar *target, int length, HrefMode mode)
{
    if (mode == HrefMode::Verbatim)
        return length;
    qint64 size = 0;
    for (int i = length - 1; i >= 0;) {
        const HrefPiece piece = hrefPieceEndingAt(target, i, mode);
        size += piece.kept ? 1 : piece.length;
        i -= piece.units;
    }
    return size;
}

// Writes text backwards, ending at a position that only moves down.
class BackWriter
{
public:
    BackWriter(QChar *data, int end) : data(data), pos(end) {}
    void write(const QChar *from, int length)
    {
        pos -= length;
        std::memmove(data + pos, from, length * sizeof(QChar));
    }
    void write(QLatin1String text)
    {
        for (int i = text.size() - 1; i >= 0; --i)
            data[--pos] = QLatin1Char(text[i]);
    }
    void write(const QString &text) { write(text.constData(), text.size()); }
    void writeHref(const QChar *target, int length, HrefMode mode)
    {
        if (mode == HrefMode::Verbatim) {
            write(target, length);
            return;
        }
        for (int i = length - 1; i >= 0;) {
            const HrefPiece piece = hrefPieceEndingAt(target, i, mode);
            if (piece.kept)
                data[--pos] = target[i];
            else
                write(QLatin1String(piece.text, piece.length));
            i -= piece.units;
        }
    }
    int position() const { return pos; }

private:
    QChar *data;
    int pos;
};

// Replaces the links in place. Every replacement is longer than its match, so once the
// text is grown to its final size it can be rewritten from the end: whatever is written
// lands at or after the place it is read from, and after everything still to be read.
// Growing in place keeps large pages from faulting in a second fresh buffer.
void writeLinks(QString &html, const std::vector<MarkupLink> &links, bool labelled,
                const QString &suffix, HrefMode mode)
{
    const int n = html.size();
    qint64 size = n;
    for (const MarkupLink &link : links) {
        const int target = link.close - link.start - 2;
        const int label = labelled ? link.end - link.close - 6 : target;
        size += 15 + hrefLength(html.constData() + link.start + 2, target, mode) + suffix.size() +
                label - (link.end - link.start);
    }
    if (size > maxLength)
        qBadAlloc();
    html.resize(int(size));

    QChar *data = html.data();
    BackWriter out(data, int(size));
    int read = n;
    for (auto link = links.rbegin(); link != links.rend(); ++link) {
        out.write(data + link->end, read - link->end);
        out.write(QLatin1String("</a>"));
        if (labelled)
            out.write(data + link->close + 4, link->end - link->close - 6);
        else
            out.write(data + link->start + 2, link->close - link->start - 2);
        out.write(QLatin1String("\">"));
        out.write(suffix);
        out.writeHref(data + link->start + 2, link->close - link->start - 2, mode);
        out.write(QLatin1String("<a href=\""));
        read = link->start;
    }
    Q_ASSERT(out.position() == read);
}

} // namespace

QString wikiToHtml(const QString &text, const QString &linkSuffix)
{
    return wikiToHtml(text, linkSuffix, HrefMode::ViewLink);
}

QString wikiToHtml(const QString &text, const QString &linkSuffix, HrefMode hrefMode)
{
    return wikiToHtml(text, linkSuffix, hrefMode, SideBoxBody::InTable);
}

QString wikiToLongPageHtml(const QString &text)
{
    return wikiToHtml(text, QString(), HrefMode::ViewLink, SideBoxBody::BoxAbove);
}

QString wikiToHtml(const QString &text, const QString &linkSuffix, HrefMode hrefMode,
                   SideBoxBody body)
{
    QString html = replaceLines(text, body);
    for (bool labelled : {true, false}) {
        const std::vector<MarkupLink> links = findViewLinks(html, labelled);
        if (!links.empty())
            writeLinks(html, links, labelled, linkSuffix, hrefMode);
    }
    return html;
}

QString linkTitle(const QUrl &url)
{
    if (url.isRelative() && url.authority().isEmpty() && !url.hasQuery() && !url.hasFragment())
        return url.path(QUrl::FullyDecoded);
    return url.toString();
}
