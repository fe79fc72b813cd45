#include "wiki/wikimodel.h"

#include "editor/pagefile.h"
#include "wiki/links.h"

#include <QDir>
#include <QFile>
#include <QSet>

#ifdef Q_OS_UNIX
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#endif

#include <algorithm>

#ifdef Q_OS_UNIX
// What QDir::Files lets through (plain files and links to them, no hidden names), without
// QDir's stat of every entry: on a large wiki the listing is most of the opening time.
static QStringList plainFileNames(const QString &wikiDir)
{
    QStringList files;
    const QByteArray path = QFile::encodeName(wikiDir.isEmpty() ? QStringLiteral(".") : wikiDir);
    DIR *dir = opendir(path.constData());
    if (!dir)
        return files;
    while (const dirent *entry = readdir(dir)) {
        const char *name = entry->d_name;
        if (name[0] == '.')
            continue;
        bool plain = entry->d_type == DT_REG;
        if (entry->d_type == DT_LNK || entry->d_type == DT_UNKNOWN) {
            struct stat info;
            plain = fstatat(dirfd(dir), name, &info, 0) == 0 && S_ISREG(info.st_mode);
        }
        if (plain)
            files.append(QFile::decodeName(name));
    }
    closedir(dir);
    return files;
}
#else
static QStringList plainFileNames(const QString &wikiDir)
{
    return QDir(wikiDir).entryList(QDir::Files, QDir::NoSort);
}
#endif

QStringList listPageFiles(const QString &wikiDir)
{
    QStringList files = plainFileNames(wikiDir);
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

// The titles of a list sorted ignoring case that equal t ignoring case.
static std::pair<QStringList::const_iterator, QStringList::const_iterator>
sameTitleRange(const QStringList &sorted, const QString &t)
{
    return std::equal_range(sorted.cbegin(), sorted.cend(), t, titleLessThan);
}

static bool sortedContains(const QStringList &sorted, const QString &t)
{
    const auto range = sameTitleRange(sorted, t);
    return std::find(range.first, range.second, t) != range.second;
}

// pageFiles filtered to the titles whose category list is empty, creating missing entries.
static void recomputeUncategorized(WikiModel &model)
{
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
    model.everyPageHasEntry = true;
}

// Updates the uncategorized pages for the touched titles only. False when a touched title
// shares its spelling ignoring case with another page, whose relative order only the full
// computation keeps.
static bool updateUncategorized(WikiModel &model, const QStringList &touched)
{
    QSet<QString> done;
    for (const QString &t : touched) {
        if (done.contains(t))
            continue;
        done.insert(t);
        const auto files = sameTitleRange(model.pageFiles, t);
        if (std::find(files.first, files.second, t) == files.second)
            continue;
        if (files.second - files.first > 1)
            return false;
        auto entry = model.pageCategories.find(t);
        if (entry == model.pageCategories.end())
            entry = model.pageCategories.insert(t, QStringList());
        const auto range = sameTitleRange(model.uncategorizedPages, t);
        const bool listed = range.first != range.second;
        if (entry->isEmpty() && !listed)
            model.uncategorizedPages.insert(range.first - model.uncategorizedPages.cbegin(), t);
        else if (!entry->isEmpty() && listed)
            model.uncategorizedPages.removeAt(range.first - model.uncategorizedPages.cbegin());
    }
    return true;
}

void refreshAfterSave(WikiModel &model, const QString &wikiDir, const QString &title)
{
    QStringList touched{title};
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
        touched += old;
        touched += list;
    } else if (!model.pageCategories.contains(title)) {
        model.pageCategories.insert(title, QStringList());
    }

    if (!sortedContains(model.pageFiles, title)) {
        // Same place as appending and sorting again.
        const auto at = std::upper_bound(model.pageFiles.cbegin(), model.pageFiles.cend(), title,
                                         titleLessThan);
        model.pageFiles.insert(at - model.pageFiles.cbegin(), title);
    }

    // The uncategorized pages are always pageFiles titles and pageFiles is sorted, so the sorted
    // result is pageFiles filtered to the titles that no category lists.
    if (!model.everyPageHasEntry || !updateUncategorized(model, touched))
        recomputeUncategorized(model);
}
