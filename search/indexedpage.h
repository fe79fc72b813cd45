#pragma once

#include <QByteArray>
#include <QString>

#include <memory>
#include <string>
#include <vector>

class PageStore;
class TextAnalyzer;

namespace Xapian {
class Document;
} // namespace Xapian

// The index reads at most this much of a page: some 600,000 words, a book of a thousand pages.
// A larger page is indexed by its beginning (and says so in its results): a file of gigabytes
// in the wiki folder costs no more than this.
const qint64 indexReadLimit = 4 * 1024 * 1024;

// The longest word indexed, in bytes of its folded form; its stem (one more byte of prefix) and
// its forms stay under Xapian's bound of 245 bytes for a term.
const size_t maxWordTermBytes = 120;

// Value slots of the index's documents.
namespace indexslot {
// "<mtime ns> <size>\t<file name>": compared with the page file to find it changed. A page
// whose file could not be read, indexed by its title alone, has a "!" in front: the index does
// not know its text nor its links.
const unsigned stamp = 0;
// "1" when only the beginning of the page is indexed.
const unsigned partial = 1;
} // namespace indexslot

// The terms of the index for one page, made away from the index (in any thread): its title and
// text read as textanalyzer.h says, the title counting as several occurrences; the targets of its
// links; the words for the spelling suggestions.
struct IndexedPage
{
    IndexedPage();
    ~IndexedPage();
    IndexedPage(IndexedPage &&) noexcept;
    IndexedPage &operator=(IndexedPage &&) noexcept;

    QString title;
    std::unique_ptr<Xapian::Document> document;
    // Only the first indexReadLimit bytes were read.
    bool partial = false;
    // Bytes of the page read.
    qint64 bytes = 0;
    // Its words fit for spelling suggestions, each once.
    std::vector<std::string> spellingWords;
    // Words with accents (lower case) seen first in this page by the analyzer: the index keeps
    // their folded form's accented spellings and stems.
    std::vector<std::string> accentedWords;
};

// The terms that identify a page and link to it, limited in length (a long title is hashed).
std::string pageIdTerm(const QString &title);
std::string linkTerm(const QString &title);
// Whether a term of the index is a word fit for the spelling suggestions.
bool isSpellingWord(const std::string &term);

// Reads the page (its beginning when it is large) and makes its document. stamp is the page's
// PageStamp::sizeAndTime(), kept in the document to find it changed later.
IndexedPage indexedPage(const PageStore &store, const QString &title, const QByteArray &stamp,
                        TextAnalyzer &analyzer);
