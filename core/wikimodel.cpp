/*
 * Keeps the model of the wiki's pages and categories in memory, first built whole from the folder,
 * then patched one title at a time. The full load splits its work between two threads, and the
 * refresh functions bring the same lists and maps to the state that a fresh reading would give
 * them. They find their place by binary search, so the page lists must stay in the order of
 * titleLessThan between calls. Each refresh returns the titles whose categories or presence may
 * have changed, and the same titles drive the update of the uncategorized pages.
 */
#include "core/wikimodel.h"

#include "core/markup.h"
#include "core/pagelimits.h"
#include "core/pagestore.h"
#include "core/titles.h"

#include <QHash>
#include <QTextCodec>

#include <algorithm>
#include <future>
#include <system_error>
#include <thread>
#include <vector>

// A category page that cannot be read lists no page; one that is longer than
// maxCategoryReadSize lists the pages that its start links to (partly is then set).
static QStringList categoryList(const PageStore &store, const QString &title, bool *partly)
{
    QString text;
    *partly = store.stampOf(title).size > maxCategoryReadSize;
    if (*partly)
        store.readStart(title, maxCategoryReadSize, &text);
    else
        store.readText(title, &text);
    QStringList list = extractLinks(lineFeedText(text));
    // The category page comes first in its own list, so a list is never empty, its first entry is
    // the page's title, and a category page counts as categorized by itself.
    list.prepend(title);
    return list;
}

// Gives an empty string when there is nothing to tell; otherwise the notes follow each other,
// separated by a space.
QString modelNotes(const WikiModel &model)
{
    QStringList notes;
    if (model.invalidNames == 1)
        notes << QStringLiteral("1 fichier du dossier a un nom qui n'est pas valide dans "
                                "l'encodage du système : il n'est pas une page du wiki.");
    else if (model.invalidNames > 1)
        notes << QStringLiteral("%1 fichiers du dossier ont un nom qui n'est pas valide dans "
                                "l'encodage du système : ils ne sont pas des pages du wiki.")
                     .arg(model.invalidNames);
    const int partly = model.partlyReadCategories.size();
    if (partly > 0) {
        const QString limit = QString::number(maxCategoryReadSize / 1024);
        // In the singular form, limit is filled into the last literal before the parts are joined,
        // so a title that itself contains %1 is left as it is.
        notes << (partly == 1 ? QStringLiteral("La page « ") + model.partlyReadCategories.first() +
                                    QStringLiteral(" » est trop grande : seules les pages "
                                                   "listées dans ses %1 premiers Ko sont dans "
                                                   "sa catégorie.")
                                        .arg(limit)
                              : QStringLiteral("%1 pages de catégorie sont trop grandes : seules "
                                               "les pages listées dans leurs %2 premiers Ko sont "
                                               "dans leurs catégories.")
                                    .arg(partly)
                                    .arg(limit));
    }
    return notes.join(QLatin1Char(' '));
}

// The two threads write different members of model, which is why no mutex guards it: the helper
// fills categories, partlyReadCategories and pageCategories, this thread pageFiles and
// uncategorizedPages.
WikiModel loadWikiModel(const PageStore &store)
{
    WikiModel model;
    QStringList files = store.titles(&model.invalidNames, &model.leftoverWrites);
    QStringList categoryTitles;
    for (const QString &title : qAsConst(files)) {
        if (isCategoryTitle(title))
            categoryTitles.append(title);
    }
    // The order of pageFiles, in which the category pages count.
    sortTitles(categoryTitles);

    // The categories do not depend on the order of the other pages: a helper thread reads the
    // category pages and builds both maps while this thread sorts the titles.
    QHash<QString, QStringList> listedIn;
    // Tells this thread that listedIn is complete, which happens before the helper ends:
    // pageCategories is still to be built then.
    std::promise<void> listed;
    std::future<void> listedReady = listed.get_future();
    auto buildCategories = [&] {
        std::vector<QStringList> lists;
        lists.reserve(size_t(categoryTitles.size()));
        int entryCount = 0;
        for (const QString &title : qAsConst(categoryTitles)) {
            bool partly = false;
            lists.push_back(categoryList(store, title, &partly));
            entryCount += lists.back().size();
            if (partly)
                model.partlyReadCategories.append(title);
        }
        // Plain QString order, not that of titleLessThan: refreshAfterSave searches this list with
        // the same comparison.
        std::sort(model.partlyReadCategories.begin(), model.partlyReadCategories.end());
        listedIn.reserve(entryCount);
        for (int c = 0; c < categoryTitles.size(); ++c) {
            const QString name = categoryNameOf(categoryTitles.at(c));
            const QStringList &list = lists[size_t(c)];
            model.categories.insert(name, list);
            for (const QString &entry : list)
                listedIn[entry].append(name);
        }
        // From here on both threads read listedIn, so nothing may modify it any more.
        listed.set_value();
        // Inserted in key order at the end, each insertion is quick. The sort compares the first
        // twelve code units inline, and whole keys only when those are equal.
        struct Entry
        {
            // Four UTF-16 units go into each word, the first in the highest bits and zeros after
            // the end of the key, so comparing the words as numbers compares the units in order.
            // The key "ab" gives 0x0061006200000000, 0, 0.
            quint64 head[3];
            QHash<QString, QStringList>::const_iterator it;
        };
        std::vector<Entry> entries;
        entries.reserve(size_t(listedIn.size()));
        for (auto it = listedIn.cbegin(); it != listedIn.cend(); ++it) {
            const QChar *units = it.key().constData();
            const int length = it.key().size();
            Entry entry{{0, 0, 0}, it};
            for (int k = 0; k < 12; ++k)
                entry.head[k / 4] =
                    (entry.head[k / 4] << 16) | (k < length ? units[k].unicode() : 0);
            entries.push_back(entry);
        }
        std::sort(entries.begin(), entries.end(), [](const Entry &a, const Entry &b) {
            for (int w = 0; w < 3; ++w) {
                if (a.head[w] != b.head[w])
                    return a.head[w] < b.head[w];
            }
            const QString &ka = a.it.key();
            const QString &kb = b.it.key();
            // With equal heads, a short key's padding may stand against real null units of the
            // other, so whole keys decide. This also keeps the pointers below from starting past
            // the end of a key.
            if (ka.size() < 12 || kb.size() < 12)
                return ka < kb;
            const QChar *pa = ka.constData();
            const QChar *pb = kb.constData();
            return std::lexicographical_compare(
                pa + 12, pa + ka.size(), pb + 12, pb + kb.size(),
                [](QChar x, QChar y) { return x.unicode() < y.unicode(); });
        });
        for (const Entry &entry : entries)
            model.pageCategories.insert(model.pageCategories.cend(), entry.it.key(),
                                        entry.it.value());
    };
    std::thread helper;
    if (!categoryTitles.isEmpty()) {
        QTextCodec::codecForLocale(); // set up once, before two threads ask for it
        try {
            helper = std::thread(buildCategories);
        } catch (const std::system_error &) {
            // Without a second thread the same work is done here, and the promise is kept before
            // the wait below.
            buildCategories();
        }
    } else {
        // No helper runs in this case, and the wait below would never end without this.
        listed.set_value();
    }
    sortTitles(files);
    model.pageFiles = std::move(files);

    listedReady.wait();
    // pageFiles holds no duplicates, so removing every listed title keeps the others in order.
    model.uncategorizedPages.reserve(model.pageFiles.size());
    for (const QString &title : qAsConst(model.pageFiles)) {
        if (!listedIn.contains(title))
            model.uncategorizedPages.append(title);
    }
    // The helper may still be filling pageCategories, and it uses locals of this function by
    // reference, so it must end before the return.
    if (helper.joinable())
        helper.join();
    return model;
}

// The list must be sorted by titleLessThan. The search gives the first title not less than t, and
// only equality tells that t itself is there.
static bool sortedContains(const QStringList &sorted, const QString &t)
{
    const auto at = std::lower_bound(sorted.cbegin(), sorted.cend(), t, titleLessThan);
    return at != sorted.cend() && *at == t;
}

// The uncategorized pages are pageFiles filtered to the titles that no category lists, in the
// same order: only the touched titles can have joined or left them.
static void updateUncategorized(WikiModel &model, const QStringList &touched)
{
    QStringList &uncategorized = model.uncategorizedPages;
    for (const QString &t : touched) {
        // A category may list a title that has no file; such a title is not shown as
        // uncategorized.
        if (!sortedContains(model.pageFiles, t))
            continue;
        const auto entry = model.pageCategories.constFind(t);
        // An entry whose last category was removed stays in the map with an empty list, which
        // counts the same as no entry.
        const bool listed = entry != model.pageCategories.cend() && !entry->isEmpty();
        const auto at =
            std::lower_bound(uncategorized.cbegin(), uncategorized.cend(), t, titleLessThan);
        const int index = int(at - uncategorized.cbegin());
        const bool shown = at != uncategorized.cend() && *at == t;
        // With A and C uncategorized, an unlisted B gets index 1 and goes between them. A title
        // touched twice changes nothing the second time, since its state is then already right.
        if (!listed && !shown)
            uncategorized.insert(index, t);
        else if (listed && shown)
            uncategorized.removeAt(index);
    }
}

// For a category page, the old list is undone before the new one is applied. If K listed A and B
// and now lists B and C, A loses K, B loses and regains it, C gains it, and all of them are
// touched.
WikiChange refreshAfterSave(WikiModel &model, const PageStore &store, const QString &title)
{
    WikiChange change;
    change.touched.append(title);
    if (isCategoryTitle(title)) {
        const QString name = categoryNameOf(title);
        const auto found = model.categories.constFind(name);
        change.category = name;
        change.categorySaved = true;
        change.newCategory = found == model.categories.cend();
        // A copy, because the map's list is replaced below while touched still needs the old one.
        const QStringList old = change.newCategory ? QStringList() : *found;
        for (const QString &entry : old)
            model.pageCategories[entry].removeOne(name);
        bool partly = false;
        const QStringList list = categoryList(store, title, &partly);
        const auto at = std::lower_bound(model.partlyReadCategories.begin(),
                                         model.partlyReadCategories.end(), title);
        const bool listed = at != model.partlyReadCategories.end() && *at == title;
        if (partly && !listed)
            model.partlyReadCategories.insert(at, title);
        else if (!partly && listed)
            model.partlyReadCategories.erase(at);
        for (const QString &entry : list)
            model.pageCategories[entry].append(name);
        model.categories.insert(name, list);
        change.touched += old;
        change.touched += list;
    }
    // An ordinary page needs an entry in pageCategories: everyPageHasEntry below stands for it.

    if (!sortedContains(model.pageFiles, title)) {
        const auto at = std::lower_bound(model.pageFiles.cbegin(), model.pageFiles.cend(), title,
                                         titleLessThan);
        model.pageFiles.insert(int(at - model.pageFiles.cbegin()), title);
    }

    // Comes after the changes to pageFiles and pageCategories, since it decides from both.
    updateUncategorized(model, change.touched);
    model.everyPageHasEntry = true;
    return change;
}

// A title that the model does not hold is harmless, as each step looks before it erases.
// Categories that list the removed page go on listing it, so it is categorized at once if its file
// comes back.
WikiChange refreshAfterRemoval(WikiModel &model, const QString &title)
{
    WikiChange change;
    change.touched.append(title);
    const auto at =
        std::lower_bound(model.pageFiles.begin(), model.pageFiles.end(), title, titleLessThan);
    if (at != model.pageFiles.end() && *at == title)
        model.pageFiles.erase(at);
    // Done here because updateUncategorized skips titles that are no longer in pageFiles.
    const auto shown = std::lower_bound(model.uncategorizedPages.begin(),
                                        model.uncategorizedPages.end(), title, titleLessThan);
    if (shown != model.uncategorizedPages.end() && *shown == title)
        model.uncategorizedPages.erase(shown);
    if (isCategoryTitle(title)) {
        const QString name = categoryNameOf(title);
        const auto found = model.categories.find(name);
        if (found != model.categories.end()) {
            change.category = name;
            for (const QString &entry : qAsConst(*found))
                model.pageCategories[entry].removeOne(name);
            // The list must be taken before the erase destroys it; pages that only this category
            // listed then become uncategorized below.
            change.touched += *found;
            model.categories.erase(found);
        }
        model.partlyReadCategories.removeOne(title);
    }
    updateUncategorized(model, change.touched);
    return change;
}

void refreshAfterRename(WikiModel &model, const PageStore &store, const QString &oldTitle,
                        const QString &newTitle, const QStringList &rewritten)
{
    refreshAfterRemoval(model, oldTitle);
    refreshAfterSave(model, store, newTitle);
    // A rewritten category page still has its former list in the model until it is read again
    // here. The new title was read just above, so it is skipped.
    for (const QString &title : rewritten) {
        if (title != newTitle)
            refreshAfterSave(model, store, title);
    }
}
