// Xapian must come before Qt, whose "slots" keyword it uses as a name.
#include <xapian.h>

#include "search/indexedpage.h"

#include "search/textanalyzer.h"

#include "core/markup.h"
#include "core/pagestore.h"

#include <QCryptographicHash>
#include <QFile>

namespace {

// The title's words count as this many occurrences of a word of the text.
const Xapian::termcount titleWeight = 5;
// Positions between the title and the text, so that no phrase runs from one to the other.
const Xapian::termpos titleGap = 100;

// Terms are limited in length: a long title is represented by a hash.
std::string keyTerm(const char *prefix, const QString &title)
{
    const QByteArray bytes = title.toUtf8();
    if (bytes.size() + 2 < 240)
        return std::string(prefix) + std::string(bytes.constData(), size_t(bytes.size()));
    const QByteArray hash = QCryptographicHash::hash(bytes, QCryptographicHash::Sha1).toHex();
    return std::string(prefix) + "#" + hash.toStdString();
}

} // namespace

IndexedPage::IndexedPage() = default;
IndexedPage::~IndexedPage() = default;
IndexedPage::IndexedPage(IndexedPage &&) noexcept = default;
IndexedPage &IndexedPage::operator=(IndexedPage &&) noexcept = default;

std::string pageIdTerm(const QString &title)
{
    return keyTerm("Q", title);
}

std::string linkTerm(const QString &title)
{
    return keyTerm("XL", title);
}

bool isSpellingWord(const std::string &term)
{
    // Words (not prefixed terms), of three letters or more, without digits.
    if (term.size() < 3 || term.size() > 40 || (term[0] >= 'A' && term[0] <= 'Z'))
        return false;
    for (const char c : term) {
        if (c >= '0' && c <= '9')
            return false;
    }
    return !TextAnalyzer::isSmallWord(term);
}

IndexedPage indexedPage(const PageStore &store, const QString &title, const QByteArray &stamp,
                        TextAnalyzer &analyzer)
{
    IndexedPage page;
    page.title = title;
    page.document.reset(new Xapian::Document);
    Xapian::Document &doc = *page.document;

    QString text;
    const bool read = store.readStart(title, indexReadLimit, &text);
    // The bytes read, as the stamp gives the size.
    const qint64 size = stamp.mid(stamp.indexOf(' ') + 1).toLongLong();
    page.partial = size > indexReadLimit;
    page.bytes = std::min(size, indexReadLimit);

    Xapian::termpos position = 0;
    auto add = [&](const QString &words, Xapian::termcount weight) {
        analyzer.words(words, [&](const TextAnalyzer::Word &word) {
            const WordTerms &terms = *word.terms;
            // A run of letters longer than any word (a pasted key, an encoded picture) is no
            // word anybody searches for, and Xapian refuses terms past 245 bytes: one such
            // run would keep the whole index from being written.
            if (terms.term.size() > maxWordTermBytes)
                return;
            if (!word.compound)
                doc.add_posting(terms.term, ++position, weight);
            if (!terms.stem.empty())
                doc.add_term(terms.stem, weight);
            if (!terms.written.empty() && !terms.reported) {
                terms.reported = true;
                page.accentedWords.push_back(terms.written);
            }
        });
    };
    add(title, titleWeight);
    position += titleGap;
    add(visibleText(text), 1);

    for (auto it = doc.termlist_begin(); it != doc.termlist_end(); ++it) {
        const std::string term = *it;
        if (isSpellingWord(term))
            page.spellingWords.push_back(term);
    }
    for (const QString &target : extractLinks(text))
        doc.add_boolean_term(linkTerm(target));
    doc.add_boolean_term(pageIdTerm(title));
    const QByteArray data = title.toUtf8();
    doc.set_data(std::string(data.constData(), size_t(data.size())));
    const QByteArray value =
        (read ? QByteArray() : QByteArray("!")) + stamp + '\t' + QFile::encodeName(title);
    doc.add_value(indexslot::stamp, std::string(value.constData(), size_t(value.size())));
    if (page.partial)
        doc.add_value(indexslot::partial, "1");
    return page;
}
