#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

#include <memory>

namespace Sonnet {
class Speller;
}

// French spelling through Sonnet (and its hunspell plugin with the French dictionary), shared by
// every page: the dictionary is loaded once, on first use, and the answers for each word kept.
class Spelling
{
public:
    // The one French checker; its isAvailable() tells whether a dictionary was found.
    static Spelling *french();

    explicit Spelling(const QString &language);
    ~Spelling();

    bool isAvailable() const;
    QString language() const { return lang; }
    // Whether the word is not in the dictionary; false without a dictionary.
    bool isMisspelled(const QString &word);
    QStringList suggestions(const QString &word);
    // Adds the word to the user's personal dictionary (Sonnet's, kept between runs): it is no
    // longer misspelled, here and in every program that uses that dictionary.
    void addToPersonal(const QString &word);

    // Whether a piece of text is a word to check: it holds a letter and is not a number.
    static bool isWord(const QString &text);

private:
    QString lang;
    std::unique_ptr<Sonnet::Speller> speller;
    bool available = false;
    QHash<QString, bool> known;
};
