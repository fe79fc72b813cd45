/*
 * Turns a page's text into a short HTML excerpt. The visible text is split into words by the
 * analyzer, and those matching the query are kept as character ranges. The window covering the
 * most ranges is chosen, then widened to word boundaries and written out with the matches in bold.
 * Ranges stay offsets into the unescaped text, so escaping happens piece by piece at the end.
 */
#include "search/excerpt.h"

#include "search/indexedpage.h"
#include "search/textanalyzer.h"

#include "core/markup.h"
#include "core/pagestore.h"

#include <QPair>
#include <QVector>

#include <algorithm>
#include <string>
#include <vector>

namespace {

// Characters around the matches shown in a result.
const int excerptLength = 180;
// Matches looked for before choosing where the excerpt goes.
const int maxMatches = 500;

} // namespace

QString excerptHtml(const QString &pageText, const ExcerptTerms &terms)
{
    const QString text = visibleText(pageText);
    // Each thread that builds excerpts keeps the terms of the words it has read.
    thread_local TextAnalyzer analyzer;
    // Converted once to UTF-8, since the terms they are compared with are byte strings.
    std::vector<std::string> prefixes;
    for (const QString &prefix : terms.prefixes)
        prefixes.push_back(prefix.toStdString());

    // Matched words, as [start, end) ranges of the text.
    QVector<QPair<int, int>> matches;
    const int n = text.size();
    analyzer.words(text, [&](const TextAnalyzer::Word &word) {
        if (matches.size() >= maxMatches)
            return;
        const WordTerms &found = *word.terms;
        // fromRawData borrows the term's bytes without copying; the view lives only for this
        // lookup.
        bool match = terms.words.contains(
            QByteArray::fromRawData(found.term.data(), int(found.term.size())));
        if (!match && !found.stem.empty())
            match = terms.stems.contains(
                QByteArray::fromRawData(found.stem.data(), int(found.stem.size())));
        for (size_t p = 0; !match && p < prefixes.size(); ++p)
            match = found.term.compare(0, prefixes[p].size(), prefixes[p]) == 0;
        if (!match)
            return;
        // A compound replaces the parts of it that matched.
        while (word.compound && !matches.isEmpty() && matches.last().first >= word.start)
            matches.removeLast();
        matches.append(qMakePair(word.start, word.end));
    });

    // The window holding the most matches.
    int start = 0;
    int best = 0;
    for (int m = 0; m < matches.size(); ++m) {
        // A quarter of the length is kept as context before the match: one at 100 gives a window
        // from 55 to 235, and one at 30 starts at 0.
        const int from = std::max(0, matches.at(m).first - excerptLength / 4);
        int count = 0;
        for (int k = m; k < matches.size() && matches.at(k).second <= from + excerptLength; ++k)
            ++count;
        // Strictly greater, so the earliest window wins a tie; without matches, start stays 0.
        if (count > best) {
            best = count;
            start = from;
        }
    }
    // Steps back to the beginning of a word cut by the window; end is measured from the moved
    // start.
    while (start > 0 && text.at(start - 1).isLetterOrNumber())
        --start;
    int end = std::min(n, start + excerptLength);
    // At most 20 more characters to finish the last word, so a very long run of letters is still
    // cut.
    while (end < n && end < start + excerptLength + 20 && text.at(end).isLetterOrNumber())
        ++end;

    QString html;
    if (start > 0)
        html += QStringLiteral("… ");
    int pos = start;
    auto plain = [&](int from, int to) {
        html += collapseSpaces(text.mid(from, to - from)).toHtmlEscaped();
    };
    for (const auto &m : qAsConst(matches)) {
        if (m.first < start)
            continue;
        // A match running past end is not put in bold; the closing plain() call writes its visible
        // part.
        if (m.second > end)
            break;
        plain(pos, m.first);
        html += QStringLiteral("<b>") + text.mid(m.first, m.second - m.first).toHtmlEscaped() +
                QStringLiteral("</b>");
        pos = m.second;
    }
    plain(pos, end);
    if (end < n)
        html += QStringLiteral(" …");
    return collapseSpaces(html).trimmed();
}

QString pageExcerpt(const PageStore &store, const QString &title, const ExcerptTerms &terms,
                    bool partial)
{
    QString text;
    if (!store.readStart(title, excerptReadLimit, &text))
        return QString();
    QString html = excerptHtml(text, terms);
    if (partial)
        html += QStringLiteral(" <i>(page trop grande : seuls ses %1 premiers Mo sont indexés)</i>")
                    .arg(indexReadLimit / (1024 * 1024));
    return html;
}
