#include "search/searchresultdelegate.h"

#include <QAbstractItemView>
#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QPainter>
#include <QTextDocument>

static void layOut(QTextDocument &document, const QStyleOptionViewItem &option,
                   const QModelIndex &index)
{
    int width = option.rect.width();
    if (const auto *view = qobject_cast<const QAbstractItemView *>(option.widget))
        width = view->viewport()->width();
    const QString snippet = index.data(Qt::UserRole).toString();
    QString html = QStringLiteral("<b>") + index.data(Qt::DisplayRole).toString().toHtmlEscaped() +
                   QStringLiteral("</b>");
    if (!snippet.isEmpty())
        html += QStringLiteral("<br/><small>") + snippet + QStringLiteral("</small>");
    document.setDefaultFont(option.font);
    document.setDocumentMargin(3);
    document.setHtml(html);
    document.setTextWidth(std::max(80, width));
}

void SearchResultDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                                 const QModelIndex &index) const
{
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    QTextDocument document;
    layOut(document, opt, index);

    opt.text.clear();
    QStyle *style = opt.widget ? opt.widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, opt.widget);

    QAbstractTextDocumentLayout::PaintContext context;
    const bool selected = opt.state & QStyle::State_Selected;
    context.palette.setColor(
        QPalette::Text, opt.palette.color(selected ? QPalette::HighlightedText : QPalette::Text));
    painter->save();
    painter->translate(opt.rect.topLeft());
    painter->setClipRect(opt.rect.translated(-opt.rect.topLeft()));
    document.documentLayout()->draw(painter, context);
    painter->restore();
}

QSize SearchResultDelegate::sizeHint(const QStyleOptionViewItem &option,
                                     const QModelIndex &index) const
{
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    QTextDocument document;
    layOut(document, opt, index);
    return QSize(int(document.idealWidth()), int(document.size().height()));
}
