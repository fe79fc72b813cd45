#include "editor/pageedit.h"

#include "editor/pagedocument.h"

#include <QKeyEvent>
#include <QMimeData>
#include <QTextCursor>

namespace {

bool holdsLineBreak(const QString &text)
{
    for (const QChar c : text) {
        const ushort u = c.unicode();
        if (u == '\n' || u == '\r' || u == QChar::ParagraphSeparator || u == 0xFDD0 || u == 0xFDD1)
            return true;
    }
    return false;
}

} // namespace

PageEdit::PageEdit(QWidget *parent) : QPlainTextEdit(parent) {}

void PageEdit::setPage(PageDocument *document)
{
    page = document;
}

void PageEdit::insert(const QString &text)
{
    QTextCursor cursor = textCursor();
    page->insertText(cursor, text);
    setTextCursor(cursor);
    ensureCursorVisible();
}

// Enter makes a line break of the page's own kind; a typed character that the text document
// takes as a line break stays that character.
void PageEdit::keyPressEvent(QKeyEvent *event)
{
    if (page && !isReadOnly()) {
        if (event->matches(QKeySequence::InsertParagraphSeparator)) {
            insert(QStringLiteral("\n"));
            event->accept();
            return;
        }
        if (holdsLineBreak(event->text()) && event->text() != QLatin1String("\r")) {
            insert(event->text());
            event->accept();
            return;
        }
    }
    QPlainTextEdit::keyPressEvent(event);
}

void PageEdit::insertFromMimeData(const QMimeData *source)
{
    if (page && !isReadOnly() && source->hasText()) {
        insert(source->text());
        return;
    }
    QPlainTextEdit::insertFromMimeData(source);
}
