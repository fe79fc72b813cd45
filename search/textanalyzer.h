#pragma once

#include <QString>
#include <QStringView>

#include <memory>
#include <string>
#include <unordered_map>

namespace Xapian {
class Stem;
} // namespace Xapian

// The terms of one word as the index holds them (UTF-8).
struct WordTerms
{
    // The word folded: lower case, accents removed, "œ" as "oe" and "æ" as "ae". Phrases, small
    // words and prefixes are searched by it; it has a position in the page.
    std::string term;
    // "Z" and the French stem of the word, taken before its accents are removed, then folded
    // ("occupée" -> "Zoccup", "été" -> "Zete"). Empty for a small word.
    std::string stem;
    // The word in lower case with its accents (and "œ"), when folding changed it: what a
    // suggestion shows, and how a query without accents finds the stem of the accented word.
    std::string written;
    bool small = false;
    // Set by the indexing once it has handed the written form to the index.
    mutable bool reported = false;
};

// How the search reads French text: the same rules for the pages, the queries and the excerpts.
//
// A word is a run of letters, digits and combining marks. Elisions (l', d', qu', n', s', j', m',
// t', c', jusqu', lorsqu', puisqu', quoiqu', with ' or ’) are dropped: "l'archive" is the word
// "archive". Words joined by "-" or "_" are words of their own and, together, one compound
// ("sous-répertoires" gives "sous", "répertoires" and "sousrépertoires"). Small French words
// ("le", "de", "une"...) are words without a stem. Numbers and words of other languages are
// words like the others.
//
// An analyzer keeps the terms of the words it has seen: one object per thread.
class TextAnalyzer
{
public:
    TextAnalyzer();
    ~TextAnalyzer();
    TextAnalyzer(const TextAnalyzer &) = delete;
    TextAnalyzer &operator=(const TextAnalyzer &) = delete;

    // One word of a text: its place [start, end) in the text, its terms, and whether it is the
    // compound of the words joined before it (a compound has no position of its own).
    struct Word
    {
        int start;
        int end;
        const WordTerms *terms;
        bool compound;
    };

    // Calls found(const Word &) for every word of the text, left to right; a compound comes
    // right after its last part.
    template <typename Found> void words(QStringView text, Found found);

    // The terms of one word (without elision, hyphen or apostrophe). The reference holds until
    // the next call.
    const WordTerms &termsOf(QStringView word);

    // The folded form of a text: lower case, accents removed, "œ" as "oe", "æ" as "ae".
    static QString fold(const QString &text);
    // Whether a folded word is one of the small French words.
    static bool isSmallWord(const std::string &folded);

private:
    const WordTerms &compoundTerms(QStringView text, int start, int end);

    std::unique_ptr<Xapian::Stem> stemmer;
    std::unordered_map<std::u16string, WordTerms> known;
    std::u16string key;
};

namespace textanalysis {

inline bool isJoiner(QChar c)
{
    return c == QLatin1Char('-') || c == QLatin1Char('_') || c.unicode() == 0x2010 ||
           c.unicode() == 0x2011;
}

inline bool isApostrophe(QChar c)
{
    return c == QLatin1Char('\'') || c.unicode() == 0x2019 || c.unicode() == 0x2018 ||
           c.unicode() == 0x02BC;
}

// The length of the word character at i (2 for a letter beyond 16 bits), 0 when the character
// there belongs to no word.
inline int wordCharLength(const QChar *s, int i, int n)
{
    const QChar c = s[i];
    if (c.isHighSurrogate() && i + 1 < n && s[i + 1].isLowSurrogate()) {
        const uint code = QChar::surrogateToUcs4(c, s[i + 1]);
        return QChar::isLetterOrNumber(code) || QChar::isMark(code) ? 2 : 0;
    }
    if (c.unicode() < 0x80)
        return (c.unicode() >= 'a' && c.unicode() <= 'z') ||
                       (c.unicode() >= 'A' && c.unicode() <= 'Z') ||
                       (c.unicode() >= '0' && c.unicode() <= '9')
                   ? 1
                   : 0;
    return c.isLetterOrNumber() || c.isMark() ? 1 : 0;
}

// Whether the word [start, end) is an elision when an apostrophe follows it.
bool isElision(const QChar *s, int start, int end);

} // namespace textanalysis

template <typename Found> void TextAnalyzer::words(QStringView text, Found found)
{
    using namespace textanalysis;
    const QChar *s = text.data();
    const int n = int(text.size());
    int i = 0;
    // The parts of the compound being read: its start and the number of its parts.
    int compoundStart = -1;
    int parts = 0;
    while (i < n) {
        int length = wordCharLength(s, i, n);
        if (length == 0) {
            ++i;
            continue;
        }
        const int start = i;
        while (i < n && (length = wordCharLength(s, i, n)) > 0)
            i += length;
        const int end = i;
        const bool apostrophe =
            end + 1 < n && isApostrophe(s[end]) && wordCharLength(s, end + 1, n);
        if (apostrophe && isElision(s, start, end)) {
            // "l'archive": the elision is no word, and begins no compound.
            i = end + 1;
            continue;
        }
        if (parts == 0)
            compoundStart = start;
        ++parts;
        found(Word{start, end, &termsOf(text.mid(start, end - start)), false});
        const bool joined = end + 1 < n && isJoiner(s[end]) && wordCharLength(s, end + 1, n);
        if (joined) {
            i = end + 1;
            continue;
        }
        if (parts > 1)
            found(Word{compoundStart, end, &compoundTerms(text, compoundStart, end), true});
        parts = 0;
    }
}
