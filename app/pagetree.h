#pragma once

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

struct WikiChange;

QT_BEGIN_NAMESPACE
class QTreeWidget;
class QTreeWidgetItem;
QT_END_NAMESPACE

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
