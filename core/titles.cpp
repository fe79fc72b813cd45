/*
 * Holds the rules for titles: how they sort, which can name a file of the wiki folder, and how
 * they pass to and from file names. Sorting has two forms that must give the same order:
 * titleLessThan for one pair, and sortTitles, which folds a long list once and compares keys. The
 * refusals build on namesPageFile; newPageTitleRefusal adds the round trip of pageTitleOfName, the
 * same test that tells whether a file name gives a title.
 */
#include "core/titles.h"

#include <QFile>
#include <QTextCodec>

#include <cstring>

#include <algorithm>
#include <vector>

static const QString categoryPrefix = QStringLiteral("category_");

QString categoryFileName(const QString &name)
{
    return categoryPrefix + name;
}

QString categoryNameOf(const QString &title)
{
    return title.mid(categoryPrefix.size());
}

bool isCategoryTitle(const QString &title)
{
    return title.startsWith(categoryPrefix, Qt::CaseSensitive);
}

bool titleLessThan(const QString &a, const QString &b)
{
    const int c = QString::compare(a, b, Qt::CaseInsensitive);
    // Titles that differ only in case, such as "Page" and "page", compare equal above; the code
    // units then put "Page" first.
    return c != 0 ? c < 0 : a < b;
}

// The values that QString::compare with Qt::CaseInsensitive compares, one per code unit: the
// case-folded unit, or for the low half of a surrogate pair the folded code point.
static void appendFoldedKey(const QString &s, std::vector<char32_t> &out)
{
    const ushort *u = reinterpret_cast<const ushort *>(s.constData());
    const int n = s.size();
    for (int i = 0; i < n; ++i) {
        const uint c = u[i];
        // The subtraction is unsigned, so a character below 'A' wraps to a huge value and fails
        // the test: 'Q' gives 16 and becomes 'q', '0' stays as it is.
        if (c < 0x80)
            out.push_back(c - 'A' < 26u ? c + ('a' - 'A') : c);
        else if (QChar::isLowSurrogate(c) && i > 0 && QChar::isHighSurrogate(u[i - 1]))
            out.push_back(QChar::toCaseFolded(QChar::surrogateToUcs4(u[i - 1], c)));
        else
            out.push_back(QChar::toCaseFolded(c));
    }
}

void sortTitles(QStringList &titles)
{
    const int n = titles.size();
    if (n < 16) {
        std::sort(titles.begin(), titles.end(), titleLessThan);
        return;
    }
    // Folds every title once instead of at every comparison.
    struct Key
    {
        // The first twelve values, four to a word, when none is above 0xFFFF (a missing value
        // counts as 0): most comparisons are decided there.
        quint64 head[3];
        // Where this title's values lie in the shared folded array; an offset, unlike a pointer,
        // stays right while the array is filled.
        quint32 offset;
        quint32 length;
        int index;
        bool wide;
    };
    size_t total = 0;
    for (const QString &title : qAsConst(titles))
        total += size_t(title.size());
    // appendFoldedKey adds exactly one value per code unit, so total is the final size.
    std::vector<char32_t> folded;
    folded.reserve(total);
    std::vector<Key> keys(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        const size_t offset = folded.size();
        appendFoldedKey(titles.at(i), folded);
        Key &key = keys[size_t(i)];
        key.offset = quint32(offset);
        key.length = quint32(folded.size() - offset);
        key.index = i;
        key.wide = false;
        for (quint32 w = 0; w < 3; ++w) {
            quint64 word = 0;
            for (quint32 k = w * 4; k < w * 4 + 4; ++k) {
                const char32_t value = k < key.length ? folded[offset + k] : 0;
                // A value above 0xFFFF does not fit in 16 bits; the key is marked wide because its
                // head words would lose the upper bits and could order it wrongly.
                key.wide = key.wide || value > 0xFFFF;
                // The first value ends in the highest bits, so comparing two words as numbers
                // compares their values in order: "a" gives 0x0061000000000000, below
                // 0x0061006200000000 for "ab".
                word = (word << 16) | (value & 0xFFFF);
            }
            key.head[w] = word;
        }
    }
    const char32_t *base = folded.data();
    std::sort(keys.begin(), keys.end(), [&](const Key &a, const Key &b) {
        if (!a.wide && !b.wide) {
            for (int w = 0; w < 3; ++w) {
                if (a.head[w] != b.head[w])
                    return a.head[w] < b.head[w];
            }
        }
        // Equal heads do not prove equal titles: there may be more than twelve values, or a real
        // NUL that looks like a missing value. The full comparison therefore starts again from the
        // first value, which wide keys need too.
        const char32_t *pa = base + a.offset;
        const char32_t *pb = base + b.offset;
        const auto mismatch = std::mismatch(pa, pa + a.length, pb, pb + b.length);
        if (mismatch.first != pa + a.length && mismatch.second != pb + b.length)
            return *mismatch.first < *mismatch.second;
        if (a.length != b.length)
            return a.length < b.length;
        // The same tie-break as titleLessThan. It reads titles, which must stay unchanged until
        // the sort is over.
        return titles.at(a.index) < titles.at(b.index);
    });
    QStringList sorted;
    sorted.reserve(n);
    for (const Key &key : keys)
        sorted.append(titles.at(key.index));
    titles = sorted;
}

bool namesPageFile(const QString &title)
{
    if (title.isEmpty() || title.startsWith(QLatin1Char('.')))
        return false;
    if (title.contains(QLatin1Char('/')) || title.contains(QChar::Null))
        return false;
#ifdef Q_OS_WIN
    if (title.contains(QLatin1Char('\\')))
        return false;
#endif
    return true;
}

QString noPageFileReason(const QString &title)
{
    if (namesPageFile(title))
        return QString();
    // Only a hidden name gets the message about the dot; an empty title, ".", ".." and paths get
    // the general one.
    if (title.startsWith(QLatin1Char('.')) && title != QLatin1String(".") &&
        title != QLatin1String("..") && !title.contains(QLatin1Char('/')))
        return QStringLiteral("un titre ne peut pas commencer par un point (le fichier serait "
                              "caché)");
    return QStringLiteral("ce titre ne désigne pas un fichier du dossier du wiki");
}

QString newPageTitleRefusal(const QString &title)
{
    if (!namesPageFile(title)) {
        if (title.contains(QLatin1Char('/')))
            return QStringLiteral("un titre ne peut pas contenir de barre oblique (« / ») : ce "
                                  "serait un chemin, pas un fichier du dossier du wiki");
        return noPageFileReason(title);
    }
    // The name is encoded and read back: a character the locale cannot write comes back different,
    // or not at all.
    const QByteArray name = QFile::encodeName(title);
    QString back;
    if (!pageTitleOfName(name, &back) || back != title)
        return QStringLiteral("ce titre contient des caractères que le système ne peut pas "
                              "écrire dans un nom de fichier");
    // The limit counts bytes, not characters: in UTF-8, 130 times "é" makes 260 bytes and is
    // refused.
    if (name.size() > maxFileNameBytes)
        return QStringLiteral("ce titre est trop long : son nom de fichier ferait %1 octets, "
                              "au-delà des %2 que le système accepte")
            .arg(name.size())
            .arg(maxFileNameBytes);
    return QString();
}

bool localeIsUtf8()
{
    const QTextCodec *locale = QTextCodec::codecForLocale();
    return locale && locale->mibEnum() == 106;
}

bool pageTitleOfName(const QByteArray &name, QString *title)
{
    return pageTitleOfName(name.constData(), name.size(), localeIsUtf8(), title);
}

bool pageTitleOfName(const char *name, int length, bool utf8Locale, QString *title)
{
    // In a UTF-8 locale a name decodes exactly unless the decoder replaced something, or
    // dropped a leading byte-order mark.
    const bool mark = length >= 3 && std::memcmp(name, "\xef\xbb\xbf", 3) == 0;
    if (utf8Locale && !mark) {
        *title = QString::fromUtf8(name, length);
        if (!title->contains(QChar::ReplacementCharacter))
            return true;
    }
    // The slower round trip settles what the quick path cannot: other locales, a leading mark, and
    // a replacement character that may really be in the name. The bytes are not copied, so name
    // must outlive this call. title is set even when the result is false.
    const QByteArray bytes = QByteArray::fromRawData(name, length);
    *title = QFile::decodeName(bytes);
    return QFile::encodeName(*title) == bytes;
}
