#pragma once

#include <QHash>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

struct WikiChange;

QT_BEGIN_NAMESPACE
class QTreeWidget;
class QTreeWidgetItem;
QT_END_NAMESPACE

// The title of the page an item of the tree stands for: its text, or for a category (an item
// with children) its category page.
QString itemPageTitle(const QTreeWidgetItem *item);

// The top-level items of the page tree: one per category, in key order, holding the entries
// of its list, then one per uncategorized page.
QList<QTreeWidgetItem *> pageTreeItems(const QMap<QString, QStringList> &categories,
                                       const QStringList &uncategorizedPages);

// Replaces the content of the tree with those items.
void fillPageTree(QTreeWidget *tree, const QMap<QString, QStringList> &categories,
                  const QStringList &uncategorizedPages);

// Brings a tree filled from the model before a save to what fillPageTree would show after it,
// touching only the items that changed: unfolded categories, the selection and the scroll
// position stay.
void updatePageTree(QTreeWidget *tree, const QMap<QString, QStringList> &categories,
                    const QStringList &uncategorizedPages, const WikiChange &change);

// Brings the tree to what fillPageTree would show, whatever changed, keeping the items that stay
// with their unfolded state, the selection and the scroll position. A category renamed (old
// name -> new name in renamedCategories) stays unfolded under its new name.
void syncPageTree(QTreeWidget *tree, const QMap<QString, QStringList> &categories,
                  const QStringList &uncategorizedPages,
                  const QHash<QString, QString> &renamedCategories = {});
