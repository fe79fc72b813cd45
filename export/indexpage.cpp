/*
 * Builds the text of the generated index and recognises such a text later, so that a page written
 * by hand is not overwritten unasked. Recognition goes from cheap to strict: isGeneratedIndex
 * checks the shape line by line, then isExactGeneratedIndex takes the entries back out,
 * regenerates the text from them and compares. Only the last check, on pages left out of the
 * uncategorized section, consults the model. indexNeedsConfirmation applies all this to the stored
 * page.
 */
#include "export/indexpage.h"

#include "core/markup.h"
#include "core/pagestore.h"
#include "core/titles.h"
#include "core/wikimodel.h"

#include <QSet>
#include <QVector>

#include <algorithm>

namespace {

// Shared by the writer and the recogniser: if one of these changes, indexes already written no
// longer match and need confirmation.
const QLatin1String categoriesHeading("<h3>Categories</h3>");
const QLatin1String uncategorizedHeading("<h3>Uncategorized pages</h3>");
const QLatin1String allPagesHeading("<h3>All pages</h3>");

void appendLine(QString &text, const QString &link)
{
    // A blank line here would make isGeneratedIndex reject the text.
    if (link.isEmpty())
        return;
    text += link;
    text += QLatin1Char('\n');
}

bool isPageEntry(QStringView line)
{
    // The first "]" must be the one that closes the link: "[[a]]" has 5 characters and its first
    // "]" at 3, while the empty "[[]]" fails on size.
    return line.size() > 4 && line.startsWith(QLatin1String("[[")) &&
           line.endsWith(QLatin1String("]]")) && line.indexOf(QLatin1Char(']')) == line.size() - 2;
}

bool isCategoryEntry(QStringView line)
{
    const QLatin1String opening("[[category_");
    if (!line.startsWith(opening))
        return false;
    const int close = int(line.indexOf(QLatin1Char(']')));
    if (close < 0 || close + 1 >= line.size() || line.at(close + 1) != QLatin1Char(']'))
        return false;
    if (close + 2 == line.size())
        return true;
    // In "[[category_Art]]((Art))" close is 14, the name is "Art" and the label part has 3 + 4
    // characters; a label other than the name is refused.
    const QStringView name = line.mid(opening.size(), close - opening.size());
    const QStringView label = line.mid(close + 2);
    return label.size() == name.size() + 4 && label.startsWith(QLatin1String("((")) &&
           label.endsWith(QLatin1String("))")) && label.mid(2, name.size()) == name;
}

} // namespace

QString indexPageText(const QStringList &categoryNames, const QStringList &uncategorizedPages,
                      const QStringList &pageFiles)
{
    QString text;
    text += categoriesHeading + QLatin1Char('\n');
    for (const QString &name : categoryNames)
        appendLine(text, linkMarkup(categoryFileName(name), name));
    text += uncategorizedHeading + QLatin1Char('\n');
    for (const QString &title : uncategorizedPages)
        appendLine(text, linkMarkup(title));
    text += allPagesHeading + QLatin1Char('\n');
    for (const QString &title : pageFiles)
        appendLine(text, linkMarkup(title));
    return text;
}

bool isGeneratedIndex(const QString &text)
{
    // Guarantees that the search for a line end in the loop succeeds, so start always advances.
    if (!text.endsWith(QLatin1Char('\n')))
        return false;
    const QLatin1String headings[] = {categoriesHeading, uncategorizedHeading, allPagesHeading};
    int section = -1;
    const QStringView all(text);
    int start = 0;
    while (start < text.size()) {
        const int end = text.indexOf(QLatin1Char('\n'), start);
        const QStringView line = all.mid(start, end - start);
        start = end + 1;
        // Only the next heading in order is accepted; a repeated or misplaced one is tested as an
        // entry and fails.
        if (section < 2 && line == headings[section + 1]) {
            ++section;
            continue;
        }
        if (section < 0 || !(section == 0 ? isCategoryEntry(line) : isPageEntry(line)))
            return false;
    }
    return section == 2;
}

bool isExactGeneratedIndex(const QString &text, const WikiModel &model)
{
    if (!isGeneratedIndex(text))
        return false;
    QStringList sections[3];
    int section = -1;
    for (const QString &line : text.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        if (line.startsWith(QLatin1String("<h3>"))) {
            ++section;
            continue;
        }
        // The shape check above guarantees a heading before any entry, so section is valid here.
        // For "[[Page]]" the first "]" is at 6, which gives 4 characters from 2.
        const QString target = line.mid(2, line.indexOf(QLatin1Char(']')) - 2);
        sections[section] << (section == 0 ? categoryNameOf(target) : target);
    }
    const QStringList &categories = sections[0];
    const QStringList &uncategorized = sections[1];
    const QStringList &pages = sections[2];
    // Written as the generator writes them (a label where the name can stand as one).
    if (indexPageText(categories, uncategorized, pages) != text)
        return false;
    // The strict comparison refuses duplicates as well as a wrong order.
    for (int i = 1; i < categories.size(); ++i) {
        if (!(categories.at(i - 1) < categories.at(i)))
            return false;
    }
    for (int i = 1; i < pages.size(); ++i) {
        if (!titleLessThan(pages.at(i - 1), pages.at(i)))
            return false;
    }
    // One forward pass: with pages A, B, C the list A, C passes, but C, A fails because next is
    // already at the end when A is sought.
    int next = 0;
    for (const QString &title : uncategorized) {
        while (next < pages.size() && pages.at(next) != title)
            ++next;
        if (next == pages.size() || isCategoryTitle(title))
            return false;
        ++next;
    }
    for (const QString &name : categories) {
        // The binary search relies on the order of pages verified above.
        if (!std::binary_search(pages.cbegin(), pages.cend(), categoryFileName(name),
                                titleLessThan))
            return false;
    }
    const QSet<QString> notListed(uncategorized.cbegin(), uncategorized.cend());
    for (const QString &title : pages) {
        if (!isCategoryTitle(title) && !notListed.contains(title) &&
            model.pageCategories.value(title).isEmpty())
            return false;
    }
    return true;
}

bool indexNeedsConfirmation(const PageStore &store, const WikiModel &model)
{
    const QString title = QStringLiteral("index");
    QString text;
    PageEncoding encoding;
    PageStamp stamp;
    const PageRead read = store.read(title, &text, &encoding, &stamp);
    if (read == PageRead::Missing)
        return false;
    // A page that exists but cannot be read may hold anything, so the user is asked.
    if (read != PageRead::Read)
        return true;
    return !text.isEmpty() && !isExactGeneratedIndex(text, model);
}
