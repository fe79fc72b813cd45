/*
 * Checks words with a Sonnet speller and remembers the answers. The constructor picks the
 * dictionary; if it finds none, speller stays null, and the methods that use it test available
 * first.
 */
#include "editor/spelling.h"

#include <Sonnet/Speller>

Spelling *Spelling::french()
{
    static Spelling spelling(QStringLiteral("fr_FR"));
    return &spelling;
}

Spelling::Spelling(const QString &language) : lang(language)
{
    Sonnet::Speller probe;
    QString chosen;
    const QStringList languages = probe.availableLanguages();
    if (languages.contains(language)) {
        chosen = language;
    } else {
        // Any dictionary of the same language will do ("fr" for "fr_FR").
        const QString base = language.section(QLatin1Char('_'), 0, 0);
        // The first match in Sonnet's order wins. For "fr_FR", both "fr" and "fr_CA" match; the
        // underscore keeps out longer codes that merely begin with "fr".
        for (const QString &other : languages) {
            if (other == base || other.startsWith(base + QLatin1Char('_'))) {
                chosen = other;
                break;
            }
        }
    }
    if (chosen.isEmpty())
        return;
    speller = std::make_unique<Sonnet::Speller>(chosen);
    available = speller->isValid();
    lang = chosen;
}

// Defined here because the header only declares Sonnet::Speller, and unique_ptr needs the complete
// type to delete it.
Spelling::~Spelling() = default;

bool Spelling::isAvailable() const
{
    return available;
}

bool Spelling::isMisspelled(const QString &word)
{
    if (!available)
        return false;
    auto found = known.constFind(word);
    if (found != known.constEnd())
        return found.value();
    const bool wrong = speller->isMisspelled(word);
    // Bounds the memory used: the whole cache is dropped, and later words are simply asked of the
    // speller again.
    if (known.size() >= 500000)
        known.clear();
    known.insert(word, wrong);
    return wrong;
}

QStringList Spelling::suggestions(const QString &word)
{
    return available ? speller->suggest(word) : QStringList();
}

void Spelling::addToPersonal(const QString &word)
{
    if (!available || word.isEmpty())
        return;
    speller->addToPersonal(word);
    // Replaces an answer of true that may be cached, which would otherwise keep the word marked as
    // misspelled.
    known.insert(word, false);
}

bool Spelling::isWord(const QString &text)
{
    bool letter = false;
    for (const QChar c : text) {
        // One digit rejects the whole text, so "4x4" is not checked.
        if (c.isDigit())
            return false;
        letter = letter || c.isLetter();
    }
    return letter;
}
