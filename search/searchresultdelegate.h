#pragma once

#include <QStyledItemDelegate>

// Draws a search result: its title in bold, then its excerpt (HTML, matches in bold) in a
// smaller type. The title is the item's text, the excerpt its Qt::UserRole data.
class SearchResultDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
};
