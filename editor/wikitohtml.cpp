#include "wikitohtml.h"

#include <QStringView>

// Each step below is one left-to-right pass over the result of the step before, with
// the meaning of a QString::replace call (non-overlapping matches, inserted text never
// searched again) but without the regular-expression engine, whose search restarts
// the bracket scan from every "[[" and turns quadratic on unclosed links.

namespace {

const QLatin1String boxOpening("<table style=\"float:right;page-break-before:always;"
                               "border-style:solid;border-color:black;\" border=\"1\" "
                               "cellspacing=\"0\" width=\"25%\"><tr><td>");
const QLatin1String bodySeparator("</td></tr></table><table width=\"70%\"><tr><td>");
const QLatin1String boxClosing("</td></tr></table>");
const QLatin1String sideBoxMarker("\n##body##\n");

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

// "\n----\n" becomes "<hr/>".
QString replaceRules(const QString &text)
{
    const QChar *s = text.constData();
    const int n = text.size();
    QString out;
    int copied = 0;
    int i = indexOf(text, QLatin1Char('\n'), 0);
    while (i >= 0 && i + 6 <= n) {
        if (s[i + 1] == QLatin1Char('-') && s[i + 2] == QLatin1Char('-') &&
            s[i + 3] == QLatin1Char('-') && s[i + 4] == QLatin1Char('-') &&
            s[i + 5] == QLatin1Char('\n')) {
            if (copied == 0)
                out.reserve(n);
            out.append(s + copied, i - copied);
            out.append(QLatin1String("<hr/>"));
            copied = i + 6;
            i = indexOf(text, QLatin1Char('\n'), copied);
        } else {
            i = indexOf(text, QLatin1Char('\n'), i + 1);
        }
    }
    if (copied == 0)
        return text;
    out.append(s + copied, n - copied);
    return out;
}

// The first "\n##body##\n" splits the page into the side box and the body.
QString splitSideBox(const QString &text)
{
    const int p = text.indexOf(sideBoxMarker, 0, Qt::CaseSensitive);
    if (p < 0)
        return text;
    const int rest = p + sideBoxMarker.size();
    QString out;
    out.reserve(text.size() + boxOpening.size() + bodySeparator.size() + boxClosing.size());
    out.append(boxOpening);
    out.append(text.constData(), p);
    out.append(bodySeparator);
    out.append(text.constData() + rest, text.size() - rest);
    out.append(boxClosing);
    return out;
}

// Drops the line feed right after "</hN>" or right before "<hN>" and turns every other
// line feed into "<br/>". Removing a line feed never creates or destroys a heading tag
// next to another one, so both removals can be decided on the same text.
QString replaceLineFeeds(const QString &text)
{
    const QChar *s = text.constData();
    const int n = text.size();
    int i = indexOf(text, QLatin1Char('\n'), 0);
    if (i < 0)
        return text;
    QString out;
    out.reserve(n + n / 8 + 16);
    int copied = 0;
    while (i >= 0) {
        out.append(s + copied, i - copied);
        const bool afterHeading = i >= 5 && s[i - 5] == QLatin1Char('<') &&
                                  s[i - 4] == QLatin1Char('/') && s[i - 3] == QLatin1Char('h') &&
                                  isHeadingLevel(s[i - 2]) && s[i - 1] == QLatin1Char('>');
        const bool beforeHeading = !afterHeading && i + 4 < n && s[i + 1] == QLatin1Char('<') &&
                                   s[i + 2] == QLatin1Char('h') && isHeadingLevel(s[i + 3]) &&
                                   s[i + 4] == QLatin1Char('>');
        if (!afterHeading && !beforeHeading)
            out.append(QLatin1String("<br/>"));
        copied = i + 1;
        i = indexOf(text, QLatin1Char('\n'), copied);
    }
    out.append(s + copied, n - copied);
    return out;
}

// Position of the first occurrence of a character at or after a position that only
// ever grows, so that the whole text is searched once; size() when there is none.
class NextChar
{
public:
    NextChar(const QString &text, QChar c) : text(text), c(c) {}
    int from(int at)
    {
        if (pos < at) {
            pos = indexOf(text, c, at);
            if (pos < 0)
                pos = text.size();
        }
        return pos;
    }

private:
    const QString &text;
    QChar c;
    int pos = -1;
};

void appendHref(QString &out, const QChar *target, int length, HrefMode mode)
{
    if (mode == HrefMode::Verbatim) {
        out.append(target, length);
        return;
    }
    int copied = 0;
    for (int i = 0; i < length; ++i) {
        const char16_t c = target[i].unicode();
        const char *code = c == u'%'   ? "%25"
                           : c == u'#' ? "%23"
                           : c == u'?' ? "%3F"
                           : c == u'"' ? "%22"
                                       : nullptr;
        if (code) {
            out.append(target + copied, i - copied);
            out.append(QLatin1String(code, 3));
            copied = i + 1;
        }
    }
    out.append(target + copied, length - copied);
}

// [[target]] (labelled false) or [[target]]((label)) (labelled true). The target runs
// to the first "]" after "[[", the label to the first ")" after "((": a match is fully
// determined by its start. Both positions only grow with the start, and once one of
// them runs off the end no later start can match.
QString replaceLinks(const QString &text, const QString &suffix, HrefMode mode, bool labelled)
{
    const QChar *s = text.constData();
    const int n = text.size();
    const int shortest = labelled ? 10 : 5;
    NextChar close(text, QLatin1Char(']'));
    NextChar paren(text, QLatin1Char(')'));
    QString out;
    int copied = 0;
    int p = indexOf(text, QLatin1Char('['), 0);
    while (p >= 0 && p + shortest <= n) {
        if (s[p + 1] != QLatin1Char('[')) {
            p = indexOf(text, QLatin1Char('['), p + 1);
            continue;
        }
        const int q = close.from(p + 2);
        if (q >= n - 1)
            break;
        bool found = q > p + 2 && s[q + 1] == QLatin1Char(']');
        int end = q + 2;
        int label = p + 2;
        int labelEnd = q;
        if (found && labelled) {
            found = q + 3 < n && s[q + 2] == QLatin1Char('(') && s[q + 3] == QLatin1Char('(');
            if (found) {
                const int r = paren.from(q + 4);
                if (r >= n - 1)
                    break;
                found = r > q + 4 && s[r + 1] == QLatin1Char(')');
                label = q + 4;
                labelEnd = r;
                end = r + 2;
            }
        }
        if (!found) {
            p = indexOf(text, QLatin1Char('['), p + 1);
            continue;
        }
        if (copied == 0)
            out.reserve(n + n / 4 + 64);
        out.append(s + copied, p - copied);
        out.append(QLatin1String("<a href=\""));
        appendHref(out, s + p + 2, q - p - 2, mode);
        out.append(suffix);
        out.append(QLatin1String("\">"));
        out.append(s + label, labelEnd - label);
        out.append(QLatin1String("</a>"));
        copied = end;
        p = indexOf(text, QLatin1Char('['), end);
    }
    if (copied == 0)
        return text;
    out.append(s + copied, n - copied);
    return out;
}

} // namespace

QString wikiToHtml(const QString &text, const QString &linkSuffix)
{
    return wikiToHtml(text, linkSuffix, HrefMode::Verbatim);
}

QString wikiToHtml(const QString &text, const QString &linkSuffix, HrefMode hrefMode)
{
    QString html = replaceRules(text);
    html = splitSideBox(html);
    html = replaceLineFeeds(html);
    html = replaceLinks(html, linkSuffix, hrefMode, true);
    return replaceLinks(html, linkSuffix, hrefMode, false);
}
