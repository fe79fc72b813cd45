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

// code unit -> the same character without accent; apostrophes become spaces so that "l'été"
// gives the word "ete". One character for one, so that positions agree with the original. A
// character loses what its canonical decomposition adds to it as combining marks (accents); a
// character that decomposes into letters (a Korean syllable) stays whole.
const QVector<ushort> &foldTable()
{
    static const QVector<ushort> table = [] {
        QVector<ushort> t(0x10000);
        for (int c = 0; c < 0x10000; ++c) {
            ushort base = ushort(c);
            if (c < 0xD800 || c > 0xDFFF) {
                for (int depth = 0; depth < 4; ++depth) {
                    const QChar ch(base);
                    if (ch.decompositionTag() != QChar::Canonical)
                        break;
                    const QString parts = ch.decomposition();
                    if (parts.isEmpty() || parts.at(0).isSurrogate())
                        break;
                    bool marks = true;
                    for (int i = 1; i < parts.size(); ++i)
                        marks = marks && parts.at(i).isMark();
                    if (!marks)
                        break;
                    base = parts.at(0).unicode();
                }
            }
            t[c] = base;
        }
        t[0x27] = ' ';
        t[0x2019] = ' ';
        t[0x2018] = ' ';
        t[0x02BC] = ' ';
        return t;
    }();
    return table;
}

// The named entities of HTML 4 (and &apos;), the ones the rich text of the view knows, sorted by
// name; the no-break space is a plain space between words.
struct NamedEntity
{
    const char *name;
    ushort code;
};
const NamedEntity namedEntities[] = {
    {"AElig", 0x00C6},   {"Aacute", 0x00C1},  {"Acirc", 0x00C2},    {"Agrave", 0x00C0},
    {"Alpha", 0x0391},   {"Aring", 0x00C5},   {"Atilde", 0x00C3},   {"Auml", 0x00C4},
    {"Beta", 0x0392},    {"Ccedil", 0x00C7},  {"Chi", 0x03A7},      {"Dagger", 0x2021},
    {"Delta", 0x0394},   {"ETH", 0x00D0},     {"Eacute", 0x00C9},   {"Ecirc", 0x00CA},
    {"Egrave", 0x00C8},  {"Epsilon", 0x0395}, {"Eta", 0x0397},      {"Euml", 0x00CB},
    {"Gamma", 0x0393},   {"Iacute", 0x00CD},  {"Icirc", 0x00CE},    {"Igrave", 0x00CC},
    {"Iota", 0x0399},    {"Iuml", 0x00CF},    {"Kappa", 0x039A},    {"Lambda", 0x039B},
    {"Mu", 0x039C},      {"Ntilde", 0x00D1},  {"Nu", 0x039D},       {"OElig", 0x0152},
    {"Oacute", 0x00D3},  {"Ocirc", 0x00D4},   {"Ograve", 0x00D2},   {"Omega", 0x03A9},
    {"Omicron", 0x039F}, {"Oslash", 0x00D8},  {"Otilde", 0x00D5},   {"Ouml", 0x00D6},
    {"Phi", 0x03A6},     {"Pi", 0x03A0},      {"Prime", 0x2033},    {"Psi", 0x03A8},
    {"Rho", 0x03A1},     {"Scaron", 0x0160},  {"Sigma", 0x03A3},    {"THORN", 0x00DE},
    {"Tau", 0x03A4},     {"Theta", 0x0398},   {"Uacute", 0x00DA},   {"Ucirc", 0x00DB},
    {"Ugrave", 0x00D9},  {"Upsilon", 0x03A5}, {"Uuml", 0x00DC},     {"Xi", 0x039E},
    {"Yacute", 0x00DD},  {"Yuml", 0x0178},    {"Zeta", 0x0396},     {"aacute", 0x00E1},
    {"acirc", 0x00E2},   {"acute", 0x00B4},   {"aelig", 0x00E6},    {"agrave", 0x00E0},
    {"alefsym", 0x2135}, {"alpha", 0x03B1},   {"amp", 0x0026},      {"and", 0x2227},
    {"ang", 0x2220},     {"apos", 0x0027},    {"aring", 0x00E5},    {"asymp", 0x2248},
    {"atilde", 0x00E3},  {"auml", 0x00E4},    {"bdquo", 0x201E},    {"beta", 0x03B2},
    {"brvbar", 0x00A6},  {"bull", 0x2022},    {"cap", 0x2229},      {"ccedil", 0x00E7},
    {"cedil", 0x00B8},   {"cent", 0x00A2},    {"chi", 0x03C7},      {"circ", 0x02C6},
    {"clubs", 0x2663},   {"cong", 0x2245},    {"copy", 0x00A9},     {"crarr", 0x21B5},
    {"cup", 0x222A},     {"curren", 0x00A4},  {"dArr", 0x21D3},     {"dagger", 0x2020},
    {"darr", 0x2193},    {"deg", 0x00B0},     {"delta", 0x03B4},    {"diams", 0x2666},
    {"divide", 0x00F7},  {"eacute", 0x00E9},  {"ecirc", 0x00EA},    {"egrave", 0x00E8},
    {"empty", 0x2205},   {"emsp", 0x2003},    {"ensp", 0x2002},     {"epsilon", 0x03B5},
    {"equiv", 0x2261},   {"eta", 0x03B7},     {"eth", 0x00F0},      {"euml", 0x00EB},
    {"euro", 0x20AC},    {"exist", 0x2203},   {"fnof", 0x0192},     {"forall", 0x2200},
    {"frac12", 0x00BD},  {"frac14", 0x00BC},  {"frac34", 0x00BE},   {"frasl", 0x2044},
    {"gamma", 0x03B3},   {"ge", 0x2265},      {"gt", 0x003E},       {"hArr", 0x21D4},
    {"harr", 0x2194},    {"hearts", 0x2665},  {"hellip", 0x2026},   {"iacute", 0x00ED},
    {"icirc", 0x00EE},   {"iexcl", 0x00A1},   {"igrave", 0x00EC},   {"image", 0x2111},
    {"infin", 0x221E},   {"int", 0x222B},     {"iota", 0x03B9},     {"iquest", 0x00BF},
    {"isin", 0x2208},    {"iuml", 0x00EF},    {"kappa", 0x03BA},    {"lArr", 0x21D0},
    {"lambda", 0x03BB},  {"lang", 0x2329},    {"laquo", 0x00AB},    {"larr", 0x2190},
    {"lceil", 0x2308},   {"ldquo", 0x201C},   {"le", 0x2264},       {"lfloor", 0x230A},
    {"lowast", 0x2217},  {"loz", 0x25CA},     {"lrm", 0x200E},      {"lsaquo", 0x2039},
    {"lsquo", 0x2018},   {"lt", 0x003C},      {"macr", 0x00AF},     {"mdash", 0x2014},
    {"micro", 0x00B5},   {"middot", 0x00B7},  {"minus", 0x2212},    {"mu", 0x03BC},
    {"nabla", 0x2207},   {"nbsp", 0x0020},    {"ndash", 0x2013},    {"ne", 0x2260},
    {"ni", 0x220B},      {"not", 0x00AC},     {"notin", 0x2209},    {"nsub", 0x2284},
    {"ntilde", 0x00F1},  {"nu", 0x03BD},      {"oacute", 0x00F3},   {"ocirc", 0x00F4},
    {"oelig", 0x0153},   {"ograve", 0x00F2},  {"oline", 0x203E},    {"omega", 0x03C9},
    {"omicron", 0x03BF}, {"oplus", 0x2295},   {"or", 0x2228},       {"ordf", 0x00AA},
    {"ordm", 0x00BA},    {"oslash", 0x00F8},  {"otilde", 0x00F5},   {"otimes", 0x2297},
    {"ouml", 0x00F6},    {"para", 0x00B6},    {"part", 0x2202},     {"permil", 0x2030},
    {"perp", 0x22A5},    {"phi", 0x03C6},     {"pi", 0x03C0},       {"piv", 0x03D6},
    {"plusmn", 0x00B1},  {"pound", 0x00A3},   {"prime", 0x2032},    {"prod", 0x220F},
    {"prop", 0x221D},    {"psi", 0x03C8},     {"quot", 0x0022},     {"rArr", 0x21D2},
    {"radic", 0x221A},   {"rang", 0x232A},    {"raquo", 0x00BB},    {"rarr", 0x2192},
    {"rceil", 0x2309},   {"rdquo", 0x201D},   {"real", 0x211C},     {"reg", 0x00AE},
    {"rfloor", 0x230B},  {"rho", 0x03C1},     {"rlm", 0x200F},      {"rsaquo", 0x203A},
    {"rsquo", 0x2019},   {"sbquo", 0x201A},   {"scaron", 0x0161},   {"sdot", 0x22C5},
    {"sect", 0x00A7},    {"shy", 0x00AD},     {"sigma", 0x03C3},    {"sigmaf", 0x03C2},
    {"sim", 0x223C},     {"spades", 0x2660},  {"sub", 0x2282},      {"sube", 0x2286},
    {"sum", 0x2211},     {"sup", 0x2283},     {"sup1", 0x00B9},     {"sup2", 0x00B2},
    {"sup3", 0x00B3},    {"supe", 0x2287},    {"szlig", 0x00DF},    {"tau", 0x03C4},
    {"there4", 0x2234},  {"theta", 0x03B8},   {"thetasym", 0x03D1}, {"thinsp", 0x2009},
    {"thorn", 0x00FE},   {"tilde", 0x02DC},   {"times", 0x00D7},    {"trade", 0x2122},
    {"uArr", 0x21D1},    {"uacute", 0x00FA},  {"uarr", 0x2191},     {"ucirc", 0x00FB},
    {"ugrave", 0x00F9},  {"uml", 0x00A8},     {"upsih", 0x03D2},    {"upsilon", 0x03C5},
    {"uuml", 0x00FC},    {"weierp", 0x2118},  {"xi", 0x03BE},       {"yacute", 0x00FD},
    {"yen", 0x00A5},     {"yuml", 0x00FF},    {"zeta", 0x03B6},     {"zwj", 0x200D},
    {"zwnj", 0x200C},
};

QString decodeEntity(const QString &name)
{
    if (name.startsWith(QLatin1Char('#'))) {
        bool ok = false;
        const uint code =
            name.size() > 1 && (name.at(1) == QLatin1Char('x') || name.at(1) == QLatin1Char('X'))
                ? name.midRef(2).toUInt(&ok, 16)
                : name.midRef(1).toUInt(&ok, 10);
        if (!ok || code == 0 || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
            return QString();
        return QString::fromUcs4(&code, 1);
    }
    const QByteArray key = name.toLatin1();
    const auto found = std::lower_bound(
        std::begin(namedEntities), std::end(namedEntities), key,
        [](const NamedEntity &entity, const QByteArray &wanted) { return wanted > entity.name; });
    if (found == std::end(namedEntities) || key != found->name)
        return QString();
    return QChar(found->code);
}

} // namespace

std::vector<ListLink> findListLinks(const QString &text)
{
    std::vector<ListLink> links;
    const int length = text.size();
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
            links.push_back({p + 2, f - p - 2});
            p = f + 1;
        } else {
            ++p;
        }
    }
    return links;
}

QStringList extractLinks(const QString &text)
{
    QStringList links;
    const std::vector<ListLink> found = findListLinks(text);
    links.reserve(int(found.size()));
    for (const ListLink &link : found)
        links.append(text.mid(link.start, link.length));

    if (links.size() > 1) {
        // The order is total, so equal links end up side by side and one of each is kept.
        sortTitles(links);
        links.erase(std::unique(links.begin(), links.end()), links.end());
    }
    return links;
}

bool fitsListLink(const QString &title)
{
    return !title.contains(QLatin1String("]]")) && !title.endsWith(QLatin1Char(']')) &&
           !title.contains(QLatin1Char('\n')) && !title.contains(QLatin1Char('\r'));
}

int countLinksTo(const QString &text, const QString &target)
{
    int count = 0;
    for (const ListLink &link : findListLinks(text)) {
        if (QStringView(text).mid(link.start, link.length) == target)
            ++count;
    }
    return count;
}

QString retargetLinks(const QString &text, const QString &from, const QString &to, int *count)
{
    QString out;
    int copied = 0;
    int changed = 0;
    for (const ListLink &link : findListLinks(text)) {
        if (QStringView(text).mid(link.start, link.length) != from)
            continue;
        if (changed++ == 0)
            out.reserve(text.size() + std::max(0, 16 * int(to.size() - from.size())));
        out.append(text.constData() + copied, link.start - copied);
        out.append(to);
        copied = link.start + link.length;
    }
    if (count)
        *count = changed;
    if (changed == 0)
        return text;
    out.append(text.constData() + copied, text.size() - copied);
    return out;
}

// The target runs to the first "]" after "[[", the label to the first ")" after "((": a match
// is fully determined by its start. Both positions only grow with the start, and once one of
// them runs off the end no later start can match.
std::vector<MarkupLink> findViewLinks(const QString &text, bool labelled)
{
    std::vector<MarkupLink> links;
    const QChar *s = text.constData();
    const int n = text.size();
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
        if (q >= n - 1)
            break;
        bool found = q > p + 2 && s[q + 1] == QLatin1Char(']');
        int end = q + 2;
        if (found && labelled) {
            found = q + 3 < n && s[q + 2] == QLatin1Char('(') && s[q + 3] == QLatin1Char('(');
            if (found) {
                const int r = paren.from(q + 4);
                if (r >= n - 1)
                    break;
                found = r > q + 4 && s[r + 1] == QLatin1Char(')');
                end = r + 2;
            }
        }
        if (found) {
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
    int noBracket = n + 1;
    int noParen = n + 1;
    int bracketAt = -1;
    int parenAt = -1;
    int i = 0;
    while (i < n) {
        const QChar c = s[i];
        if (c == QLatin1Char('<') && i + 1 < n && i < noTagEnd &&
            (s[i + 1].isLetter() || s[i + 1] == QLatin1Char('/') || s[i + 1] == QLatin1Char('!'))) {
            const int close = pageText.indexOf(QLatin1Char('>'), i + 1);
            if (close >= 0) {
                out += QLatin1Char(' ');
                i = close + 1;
                continue;
            }
            noTagEnd = i;
        } else if (c == QLatin1Char('&')) {
            int j = i + 1;
            while (j < n && j - i <= 10 &&
                   (s[j].isLetterOrNumber() || (j == i + 1 && s[j] == QLatin1Char('#'))))
                ++j;
            if (j < n && s[j] == QLatin1Char(';') && j > i + 1) {
                const QString decoded = decodeEntity(pageText.mid(i + 1, j - i - 1));
                if (!decoded.isEmpty()) {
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
                        out += visibleText(pageText.mid(after + 2, end - after - 2));
                        out += QLatin1Char(' ');
                        i = end + 2;
                        continue;
                    }
                }
                // The view shows the target as HTML, as it does a label.
                out += QLatin1Char(' ');
                out += visibleText(pageText.mid(i + 2, close - i - 2));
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
        if (i + 1 < n && s[i + 1] == QLatin1Char('\n'))
            ++i;
    }
    return out;
}

QString foldAccents(const QString &text)
{
    const QVector<ushort> &table = foldTable();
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
    if (!label.isEmpty() && !label.contains(QLatin1Char(')')) &&
        !label.contains(QLatin1String("[[")))
        link += QStringLiteral("((") + label + QStringLiteral("))");
    return link;
}
