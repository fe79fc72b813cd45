/*
 * Paints list items as small HTML documents and measures them from the same layouts. Painting and
 * measuring both complete the style option first, then ask for the document of that width, font
 * and text, which is built on first use and kept in a hash. The hash owns the documents, so a
 * returned pointer holds only until a later call empties it.
 */
#include "search/searchresultdelegate.h"

#include <QAbstractItemView>
#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QPainter>
#include <QTextDocument>

namespace {
// Results laid out and kept: a few lists of results at a few widths.
const int documentsKept = 200;
} // namespace

SearchResultDelegate::SearchResultDelegate(QObject *parent) : QStyledItemDelegate(parent) {}

SearchResultDelegate::~SearchResultDelegate() = default;

QTextDocument *SearchResultDelegate::document(const QStyleOptionViewItem &option,
                                              const QModelIndex &index) const
{
    int width = option.rect.width();
    // The viewport's width replaces the rectangle's, so that measuring and painting lay the text
    // out at one width and share one document.
    if (const auto *view = qobject_cast<const QAbstractItemView *>(option.widget))
        width = view->viewport()->width();
    width = std::max(80, width);
    const QString snippet = index.data(Qt::UserRole).toString();
    QString html = QStringLiteral("<b>") + index.data(Qt::DisplayRole).toString().toHtmlEscaped() +
                   QStringLiteral("</b>");
    if (!snippet.isEmpty())
        html += QStringLiteral("<br/>") + snippet;
    const QString key =
        QString::number(width) + QLatin1Char('\n') + option.font.key() + QLatin1Char('\n') + html;
    std::shared_ptr<QTextDocument> &document = documents[key];
    if (!document) {
        // The new empty entry is already counted, so the 201st key empties the hash. The reference
        // above dies with it: the call starts over and finds a size of 1.
        if (documents.size() > documentsKept) {
            documents.clear();
            return this->document(option, index);
        }
        document = std::make_shared<QTextDocument>();
        document->setDefaultFont(option.font);
        document->setDocumentMargin(3);
        document->setHtml(html);
        document->setTextWidth(width);
    }
    return document.get();
}

void SearchResultDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                                 const QModelIndex &index) const
{
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    QTextDocument *text = document(opt, index);

    // Without its text, the style draws only the rest of the item, such as the selection; the
    // document goes on top.
    opt.text.clear();
    QStyle *style = opt.widget ? opt.widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, opt.widget);

    QAbstractTextDocumentLayout::PaintContext context;
    const bool selected = opt.state & QStyle::State_Selected;
    context.palette.setColor(
        QPalette::Text, opt.palette.color(selected ? QPalette::HighlightedText : QPalette::Text));
    painter->save();
    painter->translate(opt.rect.topLeft());
    // The origin is now the item's corner, so the clip moves too: an item at (0, 120) is clipped
    // from (0, 0).
    painter->setClipRect(opt.rect.translated(-opt.rect.topLeft()));
    text->documentLayout()->draw(painter, context);
    painter->restore();
}

QSize SearchResultDelegate::sizeHint(const QStyleOptionViewItem &option,
                                     const QModelIndex &index) const
{
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    const QTextDocument *text = document(opt, index);
    return QSize(int(text->idealWidth()), int(text->size().height()));
}
