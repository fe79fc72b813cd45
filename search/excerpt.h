#pragma once

#include <QByteArray>
#include <QSet>
#include <QString>
#include <QStringList>

class PageStore;

// The words of a query to show in bold, as the index writes them (see textanalyzer.h): folded
// words, stems (with their "Z"), and the prefixes of word* (folded).
struct ExcerptTerms
{
    QSet<QByteArray> words;
    QSet<QByteArray> stems;
    QStringList prefixes;

    bool operator==(const ExcerptTerms &other) const
    {
        return words == other.words && stems == other.stems && prefixes == other.prefixes;
    }
    bool operator!=(const ExcerptTerms &other) const { return !(*this == other); }
};

// An excerpt reads at most this much of a page: some 40,000 words, past which nobody looks for
// the words of an excerpt. Reading and scanning it takes about 3 ms, so that the 30 results of
// the panel cost under a tenth of a second whatever their size (1 MB took 20 ms, 200 MB
// seconds).
const qint64 excerptReadLimit = 256 * 1024;

// The HTML excerpt of a page's text: about 180 characters of its visible text around the
// most matches, the matched words in <b>, "…" where the text goes on. Without a match, the
// beginning of the text.
QString excerptHtml(const QString &pageText, const ExcerptTerms &terms);

// The excerpt of a page from at most excerptReadLimit bytes of its beginning; empty when the
// page cannot be read. With partial set (a page too large to be indexed whole), the excerpt
// ends with a note that says so.
QString pageExcerpt(const PageStore &store, const QString &title, const ExcerptTerms &terms,
                    bool partial = false);
