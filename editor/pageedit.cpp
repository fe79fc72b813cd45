/*
 * The plain text editor of a page's markup. Typed line breaks, pasted text, attachment markup and
 * spelling corrections go into the text through the PageDocument, which decides how each line
 * break is kept; other keys are left to QPlainTextEdit. Keys that may change the text then refresh
 * the title completion. The context menu relies on the highlighter: it reads the misspelled ranges
 * from the formats left on the block, and works without them when no highlighter or spelling is
 * set.
 */
#include "editor/pageedit.h"

#include "editor/attachmentinsert.h"
#include "editor/markuphighlighter.h"
#include "editor/pagedocument.h"
#include "editor/spelling.h"
#include "editor/titlecompletion.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCompleter>
#include <QContextMenuEvent>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QFontInfo>
#include <QKeyEvent>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextLayout>

namespace {

// The characters tested are those PageDocument takes as line breaks when it inserts text; the two
// lists must stay the same.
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

PageEdit::PageEdit(QWidget *parent) : QPlainTextEdit(parent), completion(new TitleCompletion(this))
{}

void PageEdit::setPage(PageDocument *page)
{
    pageDocument = page;
}

void PageEdit::setHighlighter(MarkupHighlighter *markup)
{
    highlighter = markup;
}

// Needs a page: callers test pageDocument first. textCursor() gives a copy, so the moved cursor is
// set back for the caret to follow the inserted text.
void PageEdit::insert(const QString &text)
{
    QTextCursor cursor = textCursor();
    pageDocument->insertText(cursor, text);
    setTextCursor(cursor);
    ensureCursorVisible();
}

// Enter makes a line break of the page's own kind; a typed character that the text document
// takes as a line break stays that character.
void PageEdit::keyPressEvent(QKeyEvent *event)
{
    // The list of titles takes these keys (QCompleter hands them on to the editor).
    if (completion->isShown()) {
        switch (event->key()) {
        case Qt::Key_Enter:
        case Qt::Key_Return:
        case Qt::Key_Escape:
        case Qt::Key_Tab:
        case Qt::Key_Backtab:
            // An ignored event tells QCompleter that the editor did not use the key, so the
            // completer acts on it itself: it takes the title or closes the list.
            event->ignore();
            return;
        default:
            break;
        }
    }
    if (pageDocument && !isReadOnly()) {
        if (event->matches(QKeySequence::InsertParagraphSeparator)) {
            insert(QStringLiteral("\n"));
            event->accept();
            return;
        }
        // A lone "\r" is the text of the Enter key itself. Combinations with Enter that are not
        // the paragraph shortcut thus go on to QPlainTextEdit.
        if (holdsLineBreak(event->text()) && event->text() != QLatin1String("\r")) {
            insert(event->text());
            event->accept();
            return;
        }
    }
    QPlainTextEdit::keyPressEvent(event);
    // Runs after the base class, so the completion sees the text as the key left it. Arrow keys
    // carry no text and matter only while the list is shown.
    if (!isReadOnly() &&
        (!event->text().isEmpty() || event->key() == Qt::Key_Backspace || completion->isShown()))
        completion->update();
}

bool PageEdit::canInsertFromMimeData(const QMimeData *source) const
{
    return (pageDocument && bringsAttachments(source)) ||
           QPlainTextEdit::canInsertFromMimeData(source);
}

void PageEdit::insertAttached(const Attached &attached)
{
    // Some files may be copied and others fail: the markup goes in first, then the failures are
    // listed.
    if (!attached.markup.isEmpty())
        insert(attached.markup);
    if (!attached.failures.isEmpty())
        QMessageBox::warning(this, QStringLiteral("Fichier non inséré"),
                             QStringLiteral("Ces fichiers n'ont pas pu être copiés dans le "
                                            "wiki :\n") +
                                 attached.failures.join(QLatin1Char('\n')));
}

void PageEdit::attachFiles(const QStringList &paths)
{
    if (!pageDocument || isReadOnly() || paths.isEmpty())
        return;
    // The leading :: picks the free function; without it the call would find this method.
    insertAttached(::attachFiles(pageDocument->door(), paths));
}

void PageEdit::insertFromMimeData(const QMimeData *source)
{
    // Attachments are tried before text, so a source that offers both is attached.
    if (pageDocument && !isReadOnly() && bringsAttachments(source)) {
        insertAttached(attachMimeData(pageDocument->door(), pageDocument->title(), source,
                                      QDateTime::currentDateTime()));
        return;
    }
    if (pageDocument && !isReadOnly() && source->hasText()) {
        insert(source->text());
        return;
    }
    QPlainTextEdit::insertFromMimeData(source);
}

void PageEdit::contextMenuEvent(QContextMenuEvent *event)
{
    QMenu *menu = createContextMenu(event->pos());
    menu->exec(event->globalPos());
    delete menu;
}

QMenu *PageEdit::createContextMenu(const QPoint &pos)
{
    QMenu *menu = createStandardContextMenu(pos);
    if (!highlighter || !highlighter->spelling() || isReadOnly())
        return menu;
    // The misspelled word under the pointer, as the highlighter underlined it.
    const QTextCursor at = cursorForPosition(pos);
    const QTextBlock block = at.block();
    const int column = at.positionInBlock();
    // Ranges count from the start of the block. In a block at position 100, a range with start 5
    // and length 4 matches columns 5 to 9, so a click just after the last letter counts too, and
    // the word starts at document position 105.
    for (const QTextLayout::FormatRange &range : block.layout()->formats()) {
        if (!range.format.boolProperty(MarkupHighlighter::MisspelledProperty) ||
            column < range.start || column > range.start + range.length)
            continue;
        const QString word = block.text().mid(range.start, range.length);
        const int start = block.position() + range.start;
        QList<QAction *> corrections;
        const QStringList suggestions = highlighter->spelling()->suggestions(word);
        for (const QString &suggestion : suggestions.mid(0, 8)) {
            auto *action = new QAction(suggestion, menu);
            connect(action, &QAction::triggered, this, [this, start, word, suggestion] {
                QTextCursor cursor(document());
                cursor.setPosition(start);
                cursor.setPosition(start + word.size(), QTextCursor::KeepAnchor);
                // The position was taken when the menu was built; if the text there is no longer
                // the word, nothing is replaced.
                if (cursor.selectedText() != word)
                    return;
                // Inserting removes the selected word first.
                pageDocument->insertText(cursor, suggestion);
                setTextCursor(cursor);
            });
            corrections << action;
        }
        if (corrections.isEmpty()) {
            auto *none = new QAction(QStringLiteral("Aucune suggestion"), menu);
            none->setEnabled(false);
            corrections << none;
        }
        // A name, a word of the trade: the user's dictionary takes it, and every page that is
        // checked from then on, in every tab, takes it as well spelled.
        auto *add = new QAction(QStringLiteral("Ajouter au dictionnaire"), menu);
        add->setObjectName(QStringLiteral("actionAjouter_au_dictionnaire"));
        connect(add, &QAction::triggered, this, [this, word] {
            if (!highlighter || !highlighter->spelling())
                return;
            highlighter->spelling()->addToPersonal(word);
            highlighter->rehighlight();
        });
        corrections << add;
        // The corrections go above the standard actions; with an empty menu, first is null and Qt
        // appends them.
        QAction *first = menu->actions().value(0);
        menu->insertActions(first, corrections);
        menu->insertSeparator(first);
        break;
    }
    return menu;
}

namespace {

// Compares narrow and wide characters by their measured widths; a font that gives no width is
// refused.
bool hasEqualAdvances(const QFont &font)
{
    const QFontMetricsF metrics(font);
    const qreal narrow = metrics.horizontalAdvance(QLatin1Char('i'));
    return narrow > 0 && narrow == metrics.horizontalAdvance(QLatin1Char('W'))
        && narrow == metrics.horizontalAdvance(QLatin1Char('.'));
}

} // namespace

void PageEdit::setFixedFont(bool fixed)
{
    QFont font = QApplication::font(this);
    if (fixed) {
        font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
        // A system without a fixed-width font of its own: the usual monospace family. What
        // counts is what the reader sees, equal advances; some monospace fonts (Noto Sans Mono)
        // don't declare themselves fixed-pitch.
        if (!hasEqualAdvances(font)) {
            font = QFont(QStringLiteral("monospace"));
            font.setStyleHint(QFont::TypeWriter);
        }
        font.setFixedPitch(true);
    }
    // The size in use is carried over, so switching fonts changes the family only.
    font.setPointSizeF(this->font().pointSizeF());
    setFont(font);
}
