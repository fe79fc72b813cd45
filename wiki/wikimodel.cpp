#include "wiki/wikimodel.h"

#include "editor/pagefile.h"
#include "wiki/links.h"

#include <QDir>
#include <QSet>

#include <algorithm>

QStringList listPageFiles(const QString &wikiDir)
{
    QStringList files = QDir(wikiDir).entryList(QDir::Files, QDir::NoSort);
    sortTitles(files);
    return files;
}

static QString readCategoryPage(const QString &wikiDir, const QString &title)
{
    QString text;
    readTextFile(pageFilePath(wikiDir, title), &text);
    return text;
}

static QStringList categoryList(const QString &wikiDir, const QString &title)
{
    QStringList list = extractLinks(readCategoryPage(wikiDir, title));
    list.prepend(title);
    return list;
}

WikiModel loadWikiModel(const QString &wikiDir)
{
    WikiModel model;
    model.pageFiles = listPageFiles(wikiDir);

    QSet<QString> categorized;
    for (const QString &title : qAsConst(model.pageFiles)) {
        if (!isCategoryTitle(title))
            continue;
        const QStringList list = categoryList(wikiDir, title);
        const QString name = categoryNameOf(title);
        model.categories.insert(name, list);
        for (const QString &entry : list) {
            categorized.insert(entry);
            model.pageCategories[entry].append(name);
        }
    }

    // pageFiles holds no duplicates, so removing every listed title keeps the others in order.
    model.uncategorizedPages.reserve(model.pageFiles.size());
    for (const QString &title : qAsConst(model.pageFiles)) {
        if (!categorized.contains(title))
            model.uncategorizedPages.append(title);
    }
    return model;
}

static bool titleLessThan(const QString &a, const QString &b)
{
    return QString::compare(a, b, Qt::CaseInsensitive) < 0;
}

void refreshAfterSave(WikiModel &model, const QString &wikiDir, const QString &title)
{
    if (isCategoryTitle(title)) {
        const QString name = categoryNameOf(title);
        const QStringList old = model.categories.value(name);
        for (const QString &entry : old) {
            QStringList &names = model.pageCategories[entry];
            names.removeOne(name);
        }
        const QStringList list = categoryList(wikiDir, title);
        for (const QString &entry : list)
            model.pageCategories[entry].append(name);
        model.categories.insert(name, list);
    } else if (!model.pageCategories.contains(title)) {
        model.pageCategories.insert(title, QStringList());
    }

    if (!model.pageFiles.contains(title)) {
        // Same place as appending and sorting again.
        const auto at = std::upper_bound(model.pageFiles.begin(), model.pageFiles.end(), title,
                                         titleLessThan);
        model.pageFiles.insert(at, title);
    }

    // The uncategorized pages are always pageFiles titles, and pageFiles is sorted, so the
    // sorted result is pageFiles filtered to the titles that no category lists.
    QStringList uncategorized;
    uncategorized.reserve(model.pageFiles.size());
    auto &pageCategories = model.pageCategories;
    for (const QString &page : qAsConst(model.pageFiles)) {
        auto it = pageCategories.find(page);
        if (it == pageCategories.end())
            it = pageCategories.insert(page, QStringList());
        if (it->isEmpty())
            uncategorized.append(page);
    }
    model.uncategorizedPages = uncategorized;
}
