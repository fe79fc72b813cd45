// Xapian must come before Qt, whose "slots" keyword it uses as a name.
#include <xapian.h>

#include "search/excerpt.h"

#include "core/markup.h"
#include "core/pagestore.h"

#include <QPair>
#include <QVector>

#include <algorithm>

namespace {

// Characters around the matches shown in a result.
const int excerptLength = 180;
// Matches looked for before choosing where the excerpt goes.
const int maxMatches = 500;

} // namespace

QString excerptHtml(const QString &pageText, const ExcerptTerms &terms)
{
    const QString text = visibleText(pageText);
    const QString folded = foldAccents(text);
    Xapian::Stem stemmer("french");
    QSet<QByteArray> stemStarts;
    for (const QByteArray &stem : terms.stems)
        stemStarts.insert(stem.left(2));

    // Matched words, as [start, end) ranges of the text.
    QVector<QPair<int, int>> matches;
    const int n = folded.size();
    int i = 0;
    while (i < n && matches.size() < maxMatches) {
        if (!folded.at(i).isLetterOrNumber()) {
            ++i;
            continue;
        }
        int j = i;
        while (j < n && (folded.at(j).isLetterOrNumber() || folded.at(j).isMark()))
            ++j;
        const QString word = folded.mid(i, j - i).toLower();
        const QByteArray bytes = word.toUtf8();
        bool match = terms.words.contains(bytes);
        // A stem is never longer than its word and shares its first letters: only the words
        // that begin like one of the stems are stemmed.
        if (!match && stemStarts.contains(bytes.left(2)))
            match = terms.stems.contains(QByteArray::fromStdString(stemmer(bytes.toStdString())));
        for (int p = 0; !match && p < terms.prefixes.size(); ++p)
            match = word.startsWith(terms.prefixes.at(p));
        if (match)
            matches.append(qMakePair(i, j));
        i = j;
    }

    // The window holding the most matches.
    int start = 0;
    int best = 0;
    for (int m = 0; m < matches.size(); ++m) {
        const int from = std::max(0, matches.at(m).first - excerptLength / 4);
        int count = 0;
        for (int k = m; k < matches.size() && matches.at(k).second <= from + excerptLength; ++k)
            ++count;
        if (count > best) {
            best = count;
            start = from;
        }
    }
    while (start > 0 && folded.at(start - 1).isLetterOrNumber())
        --start;
    int end = std::min(n, start + excerptLength);
    while (end < n && end < start + excerptLength + 20 && folded.at(end).isLetterOrNumber())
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

QString pageExcerpt(const PageStore &store, const QString &title, const ExcerptTerms &terms)
{
    QString text;
    if (!store.readStart(title, excerptReadLimit, &text))
        return QString();
    return excerptHtml(text, terms);
}
