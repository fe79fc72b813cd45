// libFuzzer target for extractLinks. Besides crashes and the sanitizers' findings it checks
// that the result is sorted ignoring case, holds no exact duplicates, that every entry
// stands in the text between "[[" and "]]", and, for texts small enough, that it holds the
// same entries as a literal regular-expression version.

#include "core/markup.h"
#include "core/titles.h"
#include "fuzztext.h"

#include <QRegExp>
#include <QSet>

#include <algorithm>

namespace {

// The literal version is quadratic on unclosed links: only smaller texts are compared.
constexpr int literalLimit = 4096;

// The targets of the links, in order, with duplicates: from every "[[", the shortest text up
// to a "]]"; the scan goes on at the second bracket of that "]]".
QStringList literalLinks(const QString &text)
{
    QRegExp link(QStringLiteral("\\[\\[(.*)\\]\\]"));
    link.setMinimal(true);
    QStringList links;
    int from = 0;
    while (from < text.size()) {
        const int at = link.indexIn(text, from);
        if (at < 0)
            break;
        links << link.cap(1);
        from = at + link.matchedLength() - 1;
    }
    return links;
}

// Sorted by a total order, to compare lists whose entries differing only in case may come in
// either order.
QStringList canonical(QStringList list)
{
    std::sort(list.begin(), list.end(), [](const QString &a, const QString &b) {
        const int folded = QString::compare(a, b, Qt::CaseInsensitive);
        return folded != 0 ? folded < 0 : a < b;
    });
    return list;
}

QByteArray entries(const QStringList &links)
{
    QByteArray out;
    for (const QString &link : links)
        out += " \"" + fuzztext::printable(link, 200) + "\"";
    return out;
}

QByteArray describe(const QString &text, const QStringList &links)
{
    return "   input \"" + fuzztext::printable(text) + "\"\n  result" + entries(links);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const fuzztext::Input input = fuzztext::decode(data, size);
    const QString &text = input.text;
    const QStringList links = extractLinks(text);

    QSet<QString> seen;
    for (int i = 0; i < links.size(); ++i) {
        const QString &link = links.at(i);
        if (i > 0 && QString::compare(links.at(i - 1), link, Qt::CaseInsensitive) > 0)
            fuzztext::fail("extractLinks: not sorted ignoring case", describe(text, links));
        if (seen.contains(link))
            fuzztext::fail("extractLinks: an entry comes twice", describe(text, links));
        seen.insert(link);
        if (!text.contains(QLatin1String("[[") + link + QLatin1String("]]")))
            fuzztext::fail("extractLinks: an entry is not in the text between [[ and ]]",
                           describe(text, links));
    }

    if (text.size() <= literalLimit) {
        QStringList expected;
        QSet<QString> kept;
        for (const QString &link : literalLinks(text)) {
            if (!kept.contains(link)) {
                kept.insert(link);
                expected << link;
            }
        }
        if (canonical(links) != canonical(expected)) {
            fuzztext::fail("extractLinks differs from the literal version",
                           describe(text, canonical(links)) + "\nexpected" +
                               entries(canonical(expected)));
        }
    }
    return 0;
}
