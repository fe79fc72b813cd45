/*
 * Builds a two-level tree, categories with their titles first, then uncategorized pages, and swaps
 * it into the widget in one call.
 */
#include "wiki/pagetree.h"

#include <QTreeWidget>
#include <QTreeWidgetItem>

QList<QTreeWidgetItem *> pageTreeItems(const QMap<QString, QStringList> &categories,
                                       const QStringList &uncategorizedPages)
{
    QList<QTreeWidgetItem *> items;
    items.reserve(categories.size() + uncategorizedPages.size());
    // QMap iterates in key order, and a title listed under two categories gets an item in both.
    for (auto it = categories.cbegin(); it != categories.cend(); ++it) {
        auto *category = new QTreeWidgetItem(QStringList(it.key()));
        QList<QTreeWidgetItem *> children;
        children.reserve(it->size());
        for (const QString &title : *it)
            children.append(new QTreeWidgetItem(QStringList(title)));
        category->addChildren(children);
        items.append(category);
    }
    for (const QString &title : uncategorizedPages)
        items.append(new QTreeWidgetItem(QStringList(title)));
    // These items have no parent yet, so the caller owns them until a tree takes them.
    return items;
}

void fillPageTree(QTreeWidget *tree, const QMap<QString, QStringList> &categories,
                  const QStringList &uncategorizedPages)
{
    // Deletes the old items, invalidating pointers to them.
    tree->clear();
    tree->addTopLevelItems(pageTreeItems(categories, uncategorizedPages));
}
