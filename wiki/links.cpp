/*
 * Finds the [[...]] targets in page text and converts between category names and page titles. The
 * category helpers share one prefix, so building, testing and stripping titles stay in step.
 */
#include "wiki/links.h"

#include <QSet>

#include <algorithm>

static const QString categoryPrefix = QStringLiteral("category_");

QStringList extractLinks(const QString &text)
{
    QStringList links;
    const int length = text.size();
    if (length < 2)
        return links;

    const QChar *data = text.constData();
    // Once no "]]" is left after some position, no later "[[" can be closed either.
    int p = 0;
    while (p < length - 1) {
        if (data[p] == QLatin1Char('[') && data[p + 1] == QLatin1Char('[')) {
            const int f = text.indexOf(QLatin1String("]]"), p);
            if (f < 0)
                break;
            // In "x[[a]]", p is 1 and f is 4, so mid(3, 1) gives "a"; "[[]]" gives an empty link.
            links.append(text.mid(p + 2, f - p - 2));
            // Resumes on the second "]", which cannot start a link.
            p = f + 1;
        } else {
            ++p;
        }
    }

    if (links.size() > 1) {
        QSet<QString> seen;
        seen.reserve(links.size());
        QStringList unique;
        unique.reserve(links.size());
        for (const QString &link : qAsConst(links)) {
            if (!seen.contains(link)) {
                seen.insert(link);
                unique.append(link);
            }
        }
        links = unique;
        sortTitles(links);
    }
    return links;
}

QString categoryFileName(const QString &name)
{
    return categoryPrefix + name;
}

QString categoryNameOf(const QString &title)
{
    // Cuts by length without checking the prefix, so callers test isCategoryTitle first.
    return title.mid(categoryPrefix.size());
}

bool isCategoryTitle(const QString &title)
{
    return title.startsWith(categoryPrefix, Qt::CaseSensitive);
}

void sortTitles(QStringList &titles)
{
    titles.sort(Qt::CaseInsensitive);
}
