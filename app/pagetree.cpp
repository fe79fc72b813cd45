/*
 * Fills the page tree and brings it up to date with as few changes as possible, because items that
 * stay keep their unfolding and selection. The categories come first, in key order, then the
 * uncategorized pages, sorted by titleLessThan; every search and merge here relies on that layout.
 * After a save, the update touches just the items named by the change and falls back on a full
 * refill when the tree does not match. The general synchronisation walks the whole tree beside the
 * lists and needs no description of what changed.
 */
#include "app/pagetree.h"

#include "app/pageitem.h"
#include "core/titles.h"
#include "core/wikimodel.h"

#include <QScrollBar>
#include <QSet>
#include <QVector>

#include <algorithm>
#include <iterator>

#include <QTreeWidget>
#include <QTreeWidgetItem>

QString itemPageTitle(const QTreeWidgetItem *item)
{
    const QString text = item->text(0);
    return item->childCount() > 0 ? categoryFileName(text) : text;
}

// The children are added in one call, before the category is in a tree.
static QTreeWidgetItem *categoryItem(const QString &name, const QStringList &list)
{
    auto *category = new PageItem(name);
    QList<QTreeWidgetItem *> children;
    children.reserve(list.size());
    for (const QString &title : list)
        children.append(new PageItem(title));
    category->addChildren(children);
    return category;
}

QList<QTreeWidgetItem *> pageTreeItems(const QMap<QString, QStringList> &categories,
                                       const QStringList &uncategorizedPages)
{
    QList<QTreeWidgetItem *> items;
    items.reserve(categories.size() + uncategorizedPages.size());
    for (auto it = categories.cbegin(); it != categories.cend(); ++it)
        items.append(categoryItem(it.key(), *it));
    for (const QString &title : uncategorizedPages)
        items.append(new PageItem(title));
    return items;
}

void fillPageTree(QTreeWidget *tree, const QMap<QString, QStringList> &categories,
                  const QStringList &uncategorizedPages)
{
    tree->clear();
    tree->addTopLevelItems(pageTreeItems(categories, uncategorizedPages));
}

static QTreeWidgetItem *titleItem(const QString &title)
{
    return new PageItem(title);
}

// Makes the children of a category item the entries of its list. Both are sorted after the
// first entry, so walking them side by side keeps every item that stays.
static void updateChildren(QTreeWidgetItem *category, const QStringList &list)
{
    // i counts the children already in place. With children (cat, b, c, d) and the list (cat, b,
    // d), cat and b match, c is deleted because it differs from d and d does not sort before it,
    // then d matches and i ends at 3.
    int i = 0;
    for (const QString &title : list) {
        while (i < category->childCount()) {
            const QString shown = category->child(i)->text(0);
            // A title that sorts before the shown one is missing, so the walk stops to insert it.
            // The first entry is outside the sort order: at i = 0 only equality stops the
            // deletion, and a changed first entry therefore clears all children.
            if (shown == title || (i > 0 && titleLessThan(title, shown)))
                break;
            delete category->takeChild(i);
        }
        if (i < category->childCount() && category->child(i)->text(0) == title)
            ++i;
        else
            category->insertChild(i++, titleItem(title));
    }
    // What remains past the end of the list has left the category.
    while (category->childCount() > i)
        delete category->takeChild(i);
}

// The index of the top-level item showing an uncategorized page, or -1. Those items follow the
// categories, sorted by titleLessThan.
static int uncategorizedItem(QTreeWidget *tree, int first, const QString &title)
{
    // A binary search for the first item not less than title, from first on; for 100,000 pages it
    // reads about 17 titles instead of all of them.
    int low = first;
    int high = tree->topLevelItemCount();
    while (low < high) {
        const int middle = low + (high - low) / 2;
        if (titleLessThan(tree->topLevelItem(middle)->text(0), title))
            low = middle + 1;
        else
            high = middle;
    }
    // low may equal the item count when every title sorts before, hence the bound before the item
    // is read.
    return low < tree->topLevelItemCount() && tree->topLevelItem(low)->text(0) == title ? low : -1;
}

void updatePageTree(QTreeWidget *tree, const QMap<QString, QStringList> &categories,
                    const QStringList &uncategorizedPages, const WikiChange &change)
{
    const int categoryCount = categories.size();
    // The maps describe the state after the save, so a new category is not yet in the tree. A tree
    // with fewer items than there were categories before cannot match, and is refilled.
    const int before = categoryCount - (change.newCategory ? 1 : 0);
    if (tree->topLevelItemCount() < before) {
        fillPageTree(tree, categories, uncategorizedPages);
        return;
    }
    const int vertical = tree->verticalScrollBar()->value();
    const int horizontal = tree->horizontalScrollBar()->value();

    if (change.categorySaved) {
        const auto found = categories.constFind(change.category);
        if (found != categories.cend()) {
            const int index = int(std::distance(categories.cbegin(), found));
            QTreeWidgetItem *item = nullptr;
            if (change.newCategory) {
                item = titleItem(change.category);
                // The new item goes in without children; updateChildren() below adds them. From
                // here on the uncategorized pages start at categoryCount, as the searches below
                // expect.
                tree->insertTopLevelItem(index, item);
            } else {
                item = tree->topLevelItem(index);
                // Another name at this index means the tree and the map disagree, so patching
                // would change the wrong category.
                if (item->text(0) != change.category) {
                    fillPageTree(tree, categories, uncategorizedPages);
                    return;
                }
            }
            updateChildren(item, *found);
        }
    }

    // Leaving titles first, then the joining ones in their order, each at its final place.
    QVector<QPair<int, QString>> joining;
    // Insertions are deferred, so a title touched twice would otherwise be listed, and inserted,
    // twice.
    QSet<QString> seen;
    for (const QString &title : change.touched) {
        if (seen.contains(title))
            continue;
        seen.insert(title);
        const int item = uncategorizedItem(tree, categoryCount, title);
        const auto at = std::lower_bound(uncategorizedPages.cbegin(), uncategorizedPages.cend(),
                                         title, titleLessThan);
        const bool shown = at != uncategorizedPages.cend() && *at == title;
        if (item >= 0 && !shown)
            delete tree->takeTopLevelItem(item);
        else if (item < 0 && shown)
            joining.append({int(at - uncategorizedPages.cbegin()), title});
    }
    // An index in the final list is right only when all smaller ones are filled. If a and d are
    // shown and the list is (a, b, c, d), b goes in at 1 and then c at 2; the reverse order would
    // put c after d.
    std::sort(joining.begin(), joining.end());
    for (const auto &page : qAsConst(joining))
        tree->insertTopLevelItem(categoryCount + page.first, titleItem(page.second));

    // The count is a cheap last check that the patched tree fits the lists.
    if (tree->topLevelItemCount() != categoryCount + uncategorizedPages.size()) {
        fillPageTree(tree, categories, uncategorizedPages);
        return;
    }
    tree->verticalScrollBar()->setValue(vertical);
    tree->horizontalScrollBar()->setValue(horizontal);
}

void syncPageTree(QTreeWidget *tree, const QMap<QString, QStringList> &categories,
                  const QStringList &uncategorizedPages,
                  const QHash<QString, QString> &renamedCategories)
{
    const int vertical = tree->verticalScrollBar()->value();
    const int horizontal = tree->horizontalScrollBar()->value();

    // The category items come first, in key order; each has at least its own page as a child.
    QSet<QString> unfold;
    for (int i = 0; i < tree->topLevelItemCount(); ++i) {
        const QTreeWidgetItem *item = tree->topLevelItem(i);
        if (item->childCount() == 0)
            break;
        // Stored under the new name, because a renamed category gets a new item below.
        if (item->isExpanded())
            unfold.insert(renamedCategories.value(item->text(0), item->text(0)));
    }
    int i = 0;
    // A category is told by its children, so the walk stops at the first uncategorized page even
    // if its title looks like a key.
    const auto isCategory = [tree](int index) {
        return index < tree->topLevelItemCount() && tree->topLevelItem(index)->childCount() > 0;
    };
    for (auto it = categories.cbegin(); it != categories.cend(); ++it) {
        // The map is sorted by the same < as this test, so an item below the key is in no later
        // key either. With items A and C and keys A and B, A stays, B is inserted before C, and C
        // goes in the loop after this one.
        while (isCategory(i) && tree->topLevelItem(i)->text(0) < it.key())
            delete tree->takeTopLevelItem(i);
        if (isCategory(i) && tree->topLevelItem(i)->text(0) == it.key()) {
            updateChildren(tree->topLevelItem(i), *it);
        } else {
            QTreeWidgetItem *item = categoryItem(it.key(), *it);
            tree->insertTopLevelItem(i, item);
            // Must follow the insertion: an item without a tree has no view to be unfolded in.
            item->setExpanded(unfold.contains(it.key()));
        }
        ++i;
    }
    while (isCategory(i))
        delete tree->takeTopLevelItem(i);

    // Then the uncategorized pages, both sorted by titleLessThan.
    int j = 0;
    while (j < uncategorizedPages.size()) {
        // Once the tree is used up, the remaining pages go in with one call instead of one by one.
        if (i >= tree->topLevelItemCount()) {
            QList<QTreeWidgetItem *> rest;
            rest.reserve(uncategorizedPages.size() - j);
            for (; j < uncategorizedPages.size(); ++j)
                rest.append(titleItem(uncategorizedPages.at(j)));
            tree->addTopLevelItems(rest);
            break;
        }
        const QString shown = tree->topLevelItem(i)->text(0);
        const QString &title = uncategorizedPages.at(j);
        if (shown == title) {
            ++i;
            ++j;
        } else if (titleLessThan(shown, title)) {
            // The shown title sorts before the next wanted one, so it is no longer in the list; j
            // stays, and the next item is compared with the same title.
            delete tree->takeTopLevelItem(i);
        } else {
            tree->insertTopLevelItem(i++, titleItem(title));
            ++j;
        }
    }
    // Taken from the end, so that no later item has to move.
    while (tree->topLevelItemCount() > i)
        delete tree->takeTopLevelItem(tree->topLevelItemCount() - 1);

    tree->verticalScrollBar()->setValue(vertical);
    tree->horizontalScrollBar()->setValue(horizontal);
}
