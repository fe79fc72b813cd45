#pragma once

#include <QHash>
#include <QStyledItemDelegate>

#include <memory>

QT_BEGIN_NAMESPACE
class QTextDocument;
QT_END_NAMESPACE

// Draws a search result: its title in bold, then its excerpt (HTML, matches in bold) in the
// list's own font. The title is the item's text, the excerpt its Qt::UserRole data.
class SearchResultDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    explicit SearchResultDelegate(QObject *parent = nullptr);
    ~SearchResultDelegate() override;

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

    // The result laid out as it is drawn.
    QTextDocument *document(const QStyleOptionViewItem &option, const QModelIndex &index) const;

private:
    // The results laid out lately, by width, font and text: the list asks for the size of
    // every result each time one of them changes.
    mutable QHash<QString, std::shared_ptr<QTextDocument>> documents;
};
