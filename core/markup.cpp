/*
 * Reads and writes the link markup of pages and turns page text into plain words. The two link
 * readings are separate scanners: extractLinks takes everything up to the next "]]", while
 * findViewLinks and visibleText stop at the first "]" and then demand a second. The scanners go
 * left to right and remember failed or pending searches, so that a page full of unclosed brackets
 * does not cost a new search to its end for each one. The only shared state is two tables, for
 * accents and entities, built on first use and then only read.
 */
#include "core/markup.h"

#include "core/titles.h"

#include <QHash>
#include <QStringView>
#include <QVector>

#include <algorithm>

namespace {

int indexOf(const QString &text, QChar c, int from)
{
    if (from >= text.size())
        return -1;
    return int(QStringView(text).indexOf(c, from));
}

// Position of the first occurrence of a character at or after a position that only
// ever grows, so that the whole text is searched once; size() when there is none.
class NextChar
{
public:
    NextChar(const QString &text, QChar c) : text(text), c(c) {}
    // Searches again only when the remembered position lies behind at. In "a]b]", from(0) finds 1,
    // from(1) returns it without a search, from(2) finds 3 and from(4) gives 4, the size. A
    // smaller at than before would get a position too far on.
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
    // Held by reference: the text must outlive this object and stay unchanged.
    const QString &text;
    QChar c;
    int pos = -1;
};

// code unit -> the same character without accent; apostrophes become spaces so that "l'été"
// gives the word "ete". One character for one, so that positions agree with the original.
const QVector<ushort> &foldTable()
{
    static const QVector<ushort> table = [] {
        QVector<ushort> t(0x10000);
        for (int c = 0; c < 0x10000; ++c) {
            ushort base = ushort(c);
            // Surrogates map to themselves, so the two halves of a pair pass through folding
            // intact.
            if (c < 0xD800 || c > 0xDFFF) {
                // Follows the first character of each canonical decomposition, so that a letter
                // with two marks, such as "ế", still ends at "e". Compatibility forms such as
                // ligatures are kept, since they could need more than one character.
                for (int depth = 0; depth < 4; ++depth) {
                    const QChar ch(base);
                    if (ch.decompositionTag() != QChar::Canonical)
                        break;
                    const QString parts = ch.decomposition();
                    if (parts.isEmpty() || parts.at(0).isSurrogate())
                        break;
                    base = parts.at(0).unicode();
                }
            }
            t[c] = base;
        }
        // Set after the loop, which would otherwise overwrite these entries.
        t[0x27] = ' ';
        t[0x2019] = ' ';
        t[0x2018] = ' ';
        t[0x02BC] = ' ';
        return t;
    }();
    return table;
}

// Takes the name between "&" and ";". An empty result means unknown or invalid, and visibleText
// then keeps the source characters. "#233" and "#xE9" both give "é".
QString decodeEntity(const QString &name)
{
    if (name.startsWith(QLatin1Char('#'))) {
        bool ok = false;
        const uint code =
            name.size() > 1 && (name.at(1) == QLatin1Char('x') || name.at(1) == QLatin1Char('X'))
                ? name.midRef(2).toUInt(&ok, 16)
                : name.midRef(1).toUInt(&ok, 10);
        // Zero, lone surrogates and values above 0x10FFFF are not characters that a text can hold.
        if (!ok || code == 0 || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
            return QString();
        return QString::fromUcs4(&code, 1);
    }
    static const QHash<QString, QString> named = {
        {QStringLiteral("amp"), QStringLiteral("&")},
        {QStringLiteral("lt"), QStringLiteral("<")},
        {QStringLiteral("gt"), QStringLiteral(">")},
        {QStringLiteral("quot"), QStringLiteral("\"")},
        {QStringLiteral("apos"), QStringLiteral("'")},
        {QStringLiteral("nbsp"), QStringLiteral(" ")},
        {QStringLiteral("eacute"), QStringLiteral("é")},
        {QStringLiteral("egrave"), QStringLiteral("è")},
        {QStringLiteral("ecirc"), QStringLiteral("ê")},
        {QStringLiteral("euml"), QStringLiteral("ë")},
        {QStringLiteral("agrave"), QStringLiteral("à")},
        {QStringLiteral("acirc"), QStringLiteral("â")},
        {QStringLiteral("ccedil"), QStringLiteral("ç")},
        {QStringLiteral("icirc"), QStringLiteral("î")},
        {QStringLiteral("iuml"), QStringLiteral("ï")},
        {QStringLiteral("ocirc"), QStringLiteral("ô")},
        {QStringLiteral("ugrave"), QStringLiteral("ù")},
        {QStringLiteral("ucirc"), QStringLiteral("û")},
        {QStringLiteral("oelig"), QStringLiteral("œ")},
        {QStringLiteral("Eacute"), QStringLiteral("É")},
        {QStringLiteral("laquo"), QStringLiteral("«")},
        {QStringLiteral("raquo"), QStringLiteral("»")},
    };
    return named.value(name);
}

} // namespace

QStringList extractLinks(const QString &text)
{
    QStringList links;
    const int length = text.size();
    // Also keeps length - 1 from going below zero in the scan.
    if (length < 2)
        return links;

    const QChar *data = text.constData();
    // Once no "]]" is left after some position, no later "[[" can be closed either.
    int p = 0;
    while (p < length - 1) {
        if (data[p] == QLatin1Char('[') && data[p + 1] == QLatin1Char('[')) {
            const int f = text.indexOf(QLatin1String("]]"), p);
            if (f < 0)
                break;
            // For "[[a]b]]", p is 0 and f is 5, so three characters from 2 are taken: "a]b".
            // "[[]]" adds an empty target.
            links.append(text.mid(p + 2, f - p - 2));
            // Lands on the second "]", which cannot open a link, so the scan resumes just after
            // the match.
            p = f + 1;
        } else {
            ++p;
        }
    }

    if (links.size() > 1) {
        // The order is total, so equal links end up side by side and one of each is kept.
        sortTitles(links);
        links.erase(std::unique(links.begin(), links.end()), links.end());
    }
    return links;
}

// The target runs to the first "]" after "[[", the label to the first ")" after "((": a match
// is fully determined by its start. Both positions only grow with the start, and once one of
// them runs off the end no later start can match.
std::vector<MarkupLink> findViewLinks(const QString &text, bool labelled)
{
    std::vector<MarkupLink> links;
    const QChar *s = text.constData();
    const int n = text.size();
    // The lengths of "[[x]]((y))" and "[[x]]". The loop condition built on them also keeps the
    // read of s[p + 1] inside the text.
    const int shortest = labelled ? 10 : 5;
    NextChar close(text, QLatin1Char(']'));
    NextChar paren(text, QLatin1Char(')'));
    int p = indexOf(text, QLatin1Char('['), 0);
    while (p >= 0 && p + shortest <= n) {
        if (s[p + 1] != QLatin1Char('[')) {
            p = indexOf(text, QLatin1Char('['), p + 1);
            continue;
        }
        const int q = close.from(p + 2);
        // No room is left for a second "]", and a later start would find this same "]" or a later
        // one.
        if (q >= n - 1)
            break;
        // An empty target is refused. In "[[a]b]]" q is 3 and the next character is "b", so there
        // is no match.
        bool found = q > p + 2 && s[q + 1] == QLatin1Char(']');
        int end = q + 2;
        if (found && labelled) {
            found = q + 3 < n && s[q + 2] == QLatin1Char('(') && s[q + 3] == QLatin1Char('(');
            if (found) {
                const int r = paren.from(q + 4);
                // As with the bracket, no later start can find an earlier ")" with room for its
                // pair.
                if (r >= n - 1)
                    break;
                found = r > q + 4 && s[r + 1] == QLatin1Char(')');
                end = r + 2;
            }
        }
        if (found) {
            // "[[a]]((b))" gives 0, 3, 10 when labelled: the target runs from start + 2 to close,
            // the label from close + 4 to end - 2. Unlabelled, the same text gives 0, 3, 5.
            links.push_back({p, q, end});
            p = indexOf(text, QLatin1Char('['), end);
        } else {
            p = indexOf(text, QLatin1Char('['), p + 1);
        }
    }
    return links;
}

// Every run of white space as one space.
QString collapseSpaces(const QString &text)
{
    QString out;
    out.reserve(text.size());
    // Carried from one character to the next, so only the first of a run is written. Runs at
    // either end also leave one space; nothing is trimmed.
    bool space = false;
    for (const QChar c : text) {
        if (c.isSpace()) {
            if (!space)
                out += QLatin1Char(' ');
            space = true;
        } else {
            out += c;
            space = false;
        }
    }
    return out;
}

QString visibleText(const QString &pageText)
{
    QString out;
    out.reserve(pageText.size());
    const QChar *s = pageText.constData();
    const int n = pageText.size();
    // Once a closing character is missing after some position, it is not searched again; the
    // next "]" and ")" found are kept while they lie ahead, so that runs of "[[" stay linear.
    int noTagEnd = n + 1;
    // n + 1 is past every index, so the searches stay allowed until one fails.
    int noBracket = n + 1;
    int noParen = n + 1;
    int bracketAt = -1;
    int parenAt = -1;
    int i = 0;
    while (i < n) {
        const QChar c = s[i];
        // A "<" before a space or digit is plain text, as in "a < b".
        if (c == QLatin1Char('<') && i + 1 < n && i < noTagEnd &&
            (s[i + 1].isLetter() || s[i + 1] == QLatin1Char('/') || s[i + 1] == QLatin1Char('!'))) {
            const int close = pageText.indexOf(QLatin1Char('>'), i + 1);
            if (close >= 0) {
                // The space keeps words apart: "a<br>b" becomes "a b".
                out += QLatin1Char(' ');
                i = close + 1;
                continue;
            }
            // The "<" itself is still written below, and later ones are no longer looked up.
            noTagEnd = i;
        } else if (c == QLatin1Char('&')) {
            int j = i + 1;
            // The name may have at most ten characters, a leading "#" included, so a stray "&"
            // costs little.
            while (j < n && j - i <= 10 &&
                   (s[j].isLetterOrNumber() || (j == i + 1 && s[j] == QLatin1Char('#'))))
                ++j;
            if (j < n && s[j] == QLatin1Char(';') && j > i + 1) {
                const QString decoded = decodeEntity(pageText.mid(i + 1, j - i - 1));
                if (!decoded.isEmpty()) {
                    // Written straight to the output and not scanned again: "&lt;b&gt;" shows as
                    // "<b>" and is not taken for a tag.
                    out += decoded;
                    i = j + 1;
                    continue;
                }
            }
        } else if (c == QLatin1Char('[') && i + 1 < n && s[i + 1] == QLatin1Char('[') &&
                   i < noBracket) {
            if (bracketAt < i + 2)
                bracketAt = pageText.indexOf(QLatin1Char(']'), i + 2);
            const int close = bracketAt;
            if (close < 0)
                noBracket = i;
            // When this fails, the brackets are copied as ordinary characters.
            if (close > i + 2 && close + 1 < n && s[close + 1] == QLatin1Char(']')) {
                const int after = close + 2;
                if (after + 1 < n && s[after] == QLatin1Char('(') &&
                    s[after + 1] == QLatin1Char('(') && after < noParen) {
                    if (parenAt < after + 2)
                        parenAt = pageText.indexOf(QLatin1Char(')'), after + 2);
                    const int end = parenAt;
                    if (end < 0)
                        noParen = after;
                    if (end > after + 2 && end + 1 < n && s[end + 1] == QLatin1Char(')')) {
                        out += QLatin1Char(' ');
                        // The label may hold tags, entities or plain links. It holds no ")", so
                        // the inner call cannot meet a labelled link and the recursion stops at
                        // one level.
                        out += visibleText(pageText.mid(after + 2, end - after - 2));
                        out += QLatin1Char(' ');
                        i = end + 2;
                        continue;
                    }
                }
                out += QLatin1Char(' ');
                // The target is copied as it stands, with no entity or tag decoded in it. An
                // unfinished label after it is then read as ordinary text.
                out += pageText.midRef(i + 2, close - i - 2);
                out += QLatin1Char(' ');
                i = close + 2;
                continue;
            }
        } else if (c == QLatin1Char('#') && pageText.midRef(i, 8) == QLatin1String("##body##")) {
            out += QLatin1Char(' ');
            i += 8;
            continue;
        }
        out += c;
        ++i;
    }
    return out;
}

QString lineFeedText(const QString &text)
{
    const int first = text.indexOf(QLatin1Char('\r'));
    if (first < 0)
        return text;
    QString out;
    out.reserve(text.size());
    out.append(text.constData(), first);
    const QChar *s = text.constData();
    const int n = text.size();
    for (int i = first; i < n; ++i) {
        if (s[i] != QLatin1Char('\r')) {
            out.append(s[i]);
            continue;
        }
        out.append(QLatin1Char('\n'));
        // Skips the second half of "\r\n", so "a\r\nb\rc" becomes "a\nb\nc" and not two breaks
        // after "a".
        if (i + 1 < n && s[i + 1] == QLatin1Char('\n'))
            ++i;
    }
    return out;
}

QString foldAccents(const QString &text)
{
    const QVector<ushort> &table = foldTable();
    // Left unfilled because the loop writes every unit; the length is that of the input.
    QString out(text.size(), Qt::Uninitialized);
    const ushort *from = text.utf16();
    ushort *to = reinterpret_cast<ushort *>(out.data());
    for (int i = 0; i < text.size(); ++i)
        to[i] = table.at(from[i]);
    return out;
}

bool isLinkableTitle(const QString &title)
{
    return !title.isEmpty() && !title.contains(QLatin1Char('\n')) &&
           !title.contains(QLatin1Char('\r')) && !title.contains(QLatin1Char(']'));
}

QString linkMarkup(const QString &title, const QString &label)
{
    if (!isLinkableTitle(title))
        return QString();
    QString link = QStringLiteral("[[") + title + QStringLiteral("]]");
    // A ")" would end the label early in the view reading, and a "[[" would open another link in
    // the list reading. The label is then dropped and the plain link kept.
    if (!label.isEmpty() && !label.contains(QLatin1Char(')')) &&
        !label.contains(QLatin1String("[[")))
        link += QStringLiteral("((") + label + QStringLiteral("))");
    return link;
}
