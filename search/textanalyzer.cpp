// Xapian must come before Qt, whose "slots" keyword it uses as a name.
#include <xapian.h>

#include "search/textanalyzer.h"

#include "core/markup.h"

#include <unordered_set>

namespace {

// Folded. Articles, pronouns, prepositions and conjunctions, and the forms of "être"
// and "avoir" that say nothing of a page.
const char *const smallWords[] = {
    "a",    "au",    "aux",   "avec", "c",   "ca",   "car",  "ce",    "ceci", "cela",  "ces",
    "cet",  "cette", "d",     "dans", "de",  "des",  "donc", "du",    "elle", "elles", "en",
    "es",   "est",   "et",    "il",   "ils", "j",    "je",   "l",     "la",   "le",    "les",
    "leur", "leurs", "lui",   "m",    "ma",  "mais", "me",   "mes",   "mon",  "n",     "ne",
    "ni",   "nos",   "notre", "nous", "on",  "ont",  "ou",   "par",   "pas",  "pour",  "qu",
    "que",  "qui",   "s",     "sa",   "se",  "ses",  "son",  "sont",  "sur",  "t",     "ta",
    "te",   "tes",   "ton",   "tu",   "un",  "une",  "vos",  "votre", "vous", "y",
};

// Folded. Words that an apostrophe shortens before a vowel.
const char *const elisions[] = {"l", "d", "qu",    "n",      "s",      "j",     "m",
                                "t", "c", "jusqu", "lorsqu", "puisqu", "quoiqu"};

std::string utf8(const QString &text)
{
    const QByteArray bytes = text.toUtf8();
    return std::string(bytes.constData(), size_t(bytes.size()));
}

// Lower case with "œ" and "æ" written out, accents kept.
QString lowerWord(QStringView word)
{
    QString lower = word.toString().toLower();
    for (int i = 0; i < lower.size(); ++i) {
        const ushort c = lower.at(i).unicode();
        if (c == 0x0153) // œ
            lower.replace(i, 1, QStringLiteral("oe"));
        else if (c == 0x00E6) // æ
            lower.replace(i, 1, QStringLiteral("ae"));
    }
    return lower;
}

} // namespace

bool textanalysis::isElision(const QChar *s, int start, int end)
{
    const int length = end - start;
    if (length > 6)
        return false;
    char word[8];
    for (int i = 0; i < length; ++i) {
        const ushort c = s[start + i].toLower().unicode();
        if (c > 0x7F)
            return false;
        word[i] = char(c);
    }
    word[length] = '\0';
    for (const char *elision : elisions) {
        if (qstrcmp(word, elision) == 0)
            return true;
    }
    return false;
}

TextAnalyzer::TextAnalyzer() : stemmer(new Xapian::Stem("french")) {}

TextAnalyzer::~TextAnalyzer() = default;

QString TextAnalyzer::fold(const QString &text)
{
    return foldAccents(lowerWord(text));
}

bool TextAnalyzer::isSmallWord(const std::string &folded)
{
    static const std::unordered_set<std::string> set(std::begin(smallWords), std::end(smallWords));
    return set.count(folded) > 0;
}

const WordTerms &TextAnalyzer::termsOf(QStringView word)
{
    key.assign(reinterpret_cast<const char16_t *>(word.utf16()), size_t(word.size()));
    const auto found = known.find(key);
    if (found != known.end())
        return found->second;
    // Enough for the words of a large wiki; past that, the rare ones are dropped with the rest.
    if (known.size() > 400000)
        known.clear();

    WordTerms terms;
    const QString lower = lowerWord(word);
    const QString folded = foldAccents(lower);
    terms.term = utf8(folded);
    terms.small = isSmallWord(terms.term);
    if (folded != lower)
        terms.written = utf8(lower);
    if (!terms.small) {
        const std::string stem = (*stemmer)(utf8(lower));
        terms.stem = "Z" + utf8(foldAccents(QString::fromUtf8(stem.data(), int(stem.size()))));
    }
    return known.emplace(key, std::move(terms)).first->second;
}

const WordTerms &TextAnalyzer::compoundTerms(QStringView text, int start, int end)
{
    QString whole;
    whole.reserve(end - start);
    for (int i = start; i < end; ++i) {
        if (!textanalysis::isJoiner(text.at(i)))
            whole += text.at(i);
    }
    return termsOf(whole);
}
