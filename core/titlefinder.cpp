/*
 * Ranks titles against a typed text and returns the best few. The constructor folds every title
 * once into a list parallel to the originals. find() folds the typed text the same way, ranks each
 * title that holds it, and sorts only as many matches as the caller wants. Matching reads the
 * folded texts, while the order within a rank and the result use the original titles.
 */
#include "core/titlefinder.h"

#include "core/markup.h"
#include "core/titles.h"

#include <algorithm>
#include <vector>

namespace {

// Lower values sort first, so the order of these names is the order of the results.
enum Rank
{
    Equal,
    Prefix,
    WordStart,
    Inside
};

struct Match
{
    int rank;
    int index;
};

bool isWordSeparator(QChar c)
{
    return c.isSpace() || c.isPunct() || c.isSymbol();
}

} // namespace

TitleFinder::TitleFinder(const QStringList &titles) : titles(titles)
{
    folded.reserve(titles.size());
    for (const QString &title : titles)
        folded.append(fold(title));
}

QString TitleFinder::fold(const QString &text)
{
    return foldAccents(text).toCaseFolded();
}

QStringList TitleFinder::find(const QString &typed, int limit) const
{
    const QString needle = fold(typed.trimmed());
    if (needle.isEmpty() || limit <= 0)
        return QStringList();

    std::vector<Match> matches;
    for (int i = 0; i < folded.size(); ++i) {
        const QString &title = folded.at(i);
        int at = title.indexOf(needle);
        if (at < 0)
            continue;
        int rank = Inside;
        if (at == 0) {
            rank = title.size() == needle.size() ? Equal : Prefix;
        } else {
            // The best place is where a word begins, wherever the first one is.
            while (at > 0 && !isWordSeparator(title.at(at - 1)))
                at = title.indexOf(needle, at + 1);
            // at is -1 when no occurrence follows a separator, and the rank stays Inside. For
            // "port" in "rapport du port", at goes from 3 to 11, just after a space: WordStart.
            if (at > 0)
                rank = WordStart;
        }
        matches.push_back({rank, i});
    }

    const auto better = [this](const Match &a, const Match &b) {
        if (a.rank != b.rank)
            return a.rank < b.rank;
        const QString &x = titles.at(a.index);
        const QString &y = titles.at(b.index);
        if (x.size() != y.size())
            return x.size() < y.size();
        if (titleLessThan(x, y) != titleLessThan(y, x))
            return titleLessThan(x, y);
        return a.index < b.index;
    };
    // limit is above 0 here, so the cast cannot wrap.
    const size_t count = std::min(matches.size(), size_t(limit));
    std::partial_sort(matches.begin(), matches.begin() + count, matches.end(), better);

    QStringList found;
    found.reserve(int(count));
    for (size_t i = 0; i < count; ++i)
        found.append(titles.at(matches[i].index));
    return found;
}
