/*
 * Keeps a tree item's title in its own member and serves the first column's text, edit value and
 * tooltip from it.
 */
#include "app/pageitem.h"

PageItem::PageItem(const QString &title) : title(title) {}

QVariant PageItem::data(int column, int role) const
{
    if (column == 0 && (role == Qt::DisplayRole || role == Qt::EditRole || role == Qt::ToolTipRole))
        return title;
    return QTreeWidgetItem::data(column, role);
}

void PageItem::setData(int column, int role, const QVariant &value)
{
    if (column == 0 && (role == Qt::DisplayRole || role == Qt::EditRole))
        title = value.toString();
    // Still called for the title, so the tree learns of the change.
    QTreeWidgetItem::setData(column, role, value);
}
