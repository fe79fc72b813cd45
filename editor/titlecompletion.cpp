/*
 * Offers page titles in a popup while a link target is typed, and writes the chosen one into the
 * text. On each update, the text before the cursor gives the typed part, the cached titles are
 * searched with it, and the matches fill the popup's model. Choosing a title works out the typed
 * part again from the cursor, since no position is kept between the two. The title cache is one
 * static object shared by all editors.
 */
#include "editor/titlecompletion.h"

#include "core/markup.h"
#include "core/titlefinder.h"
#include "editor/pagedocument.h"
#include "editor/pageedit.h"

#include <QAbstractItemView>
#include <QCompleter>
#include <QDateTime>
#include <QFileInfo>
#include <QScrollBar>
#include <QStringListModel>
#include <QTextBlock>

namespace {

// The linkable titles of a wiki, kept while its folder stays as it was.
struct WikiTitles
{
    QString dir;
    QDateTime changed;
    QStringList titles;
    TitleFinder finder;
};

// Returns a reference to the static cache, which a later call for another wiki overwrites, so use
// it before calling again. A folder without a valid modification time is read anew on each call.
const WikiTitles &titlesOf(const PageStore &store)
{
    static WikiTitles cache;
    // Taken before the titles are read, so a page added during the reading leaves an older time
    // here and causes another reading next time.
    const QDateTime changed = QFileInfo(store.dir()).lastModified();
    if (cache.dir != store.dir() || cache.changed != changed || !changed.isValid()) {
        QStringList titles;
        for (const QString &title : store.titles()) {
            if (isLinkableTitle(title))
                titles << title;
        }
        cache.dir = store.dir();
        cache.changed = changed;
        cache.finder = TitleFinder(titles);
        cache.titles = titles;
    }
    return cache;
}

// The longest link target that is still completed.
const int maxTyped = 200;

} // namespace

TitleCompletion::TitleCompletion(PageEdit *edit)
    : QObject(edit), edit(edit), popup(new QCompleter(this)), model(new QStringListModel(this))
{
    popup->setObjectName(QStringLiteral("titleCompleter"));
    popup->setModel(model);
    // The model already holds just the matches; the completer's own prefix filter would drop those
    // found by ignoring accents.
    popup->setCompletionMode(QCompleter::UnfilteredPopupCompletion);
    popup->setWidget(edit);
    popup->setMaxVisibleItems(10);
    connect(popup, qOverload<const QString &>(&QCompleter::activated), this,
            &TitleCompletion::insert);
}

bool TitleCompletion::isShown() const
{
    return popup->popup()->isVisible();
}

void TitleCompletion::hide()
{
    popup->popup()->hide();
}

// Looks only at the current block, left of the cursor. For "voir [[Pa" with the cursor at column
// 9, open is 5, typed is "Pa" and start is the block's position plus 7. Use the outputs only when
// the result is true, since typed may be filled before a refusal.
bool TitleCompletion::typedPart(QString *typed, int *start) const
{
    const QTextCursor cursor = edit->textCursor();
    if (cursor.hasSelection())
        return false;
    const int column = cursor.positionInBlock();
    const QString before = cursor.block().text().left(column);
    const int open = before.lastIndexOf(QLatin1String("[["));
    if (open < 0 || column - open - 2 > maxTyped)
        return false;
    *typed = before.mid(open + 2);
    // A bracket after the opening means the link is already closed before the cursor, as in
    // "[[Page]] et".
    if (typed->contains(QLatin1Char(']')))
        return false;
    *start = cursor.block().position() + open + 2;
    return true;
}

void TitleCompletion::update()
{
    QString typed;
    int start = 0;
    PageDocument *page = edit->page();
    if (!page || page->store().dir().isEmpty() || !typedPart(&typed, &start)) {
        hide();
        return;
    }
    const WikiTitles &wiki = titlesOf(page->store());
    const QStringList found = typed.trimmed().isEmpty() ? wiki.titles.mid(0, maxTitles)
                                                        : wiki.finder.find(typed, maxTitles);
    if (found.isEmpty()) {
        hide();
        return;
    }
    model->setStringList(found);
    QRect place = edit->cursorRect();
    // The completer takes the popup's width from this rectangle, and the cursor's own is far too
    // narrow. The scroll bar's width is added so that it does not cover the titles.
    place.setWidth(popup->popup()->sizeHintForColumn(0) +
                   popup->popup()->verticalScrollBar()->sizeHint().width());
    popup->complete(place);
    // Makes the first title current, so that one can be accepted without moving through the list.
    popup->popup()->setCurrentIndex(popup->completionModel()->index(0, 0));
}

// Does nothing if the cursor no longer ends an open link. With the cursor before the brackets in
// "[[Pa]]", choosing "Paris" gives "[[Paris]]": the existing brackets are kept and the cursor
// steps over them. Without them, they are inserted with the title.
void TitleCompletion::insert(const QString &title)
{
    QString typed;
    int start = 0;
    if (!typedPart(&typed, &start))
        return;
    QTextCursor cursor = edit->textCursor();
    const int end = cursor.position();
    const QString after = cursor.block().text().mid(cursor.positionInBlock(), 2);
    cursor.setPosition(start);
    cursor.setPosition(end, QTextCursor::KeepAnchor);
    edit->page()->insertText(cursor,
                             after == QLatin1String("]]") ? title : title + QLatin1String("]]"));
    if (after == QLatin1String("]]"))
        cursor.movePosition(QTextCursor::NextCharacter, QTextCursor::MoveAnchor, 2);
    edit->setTextCursor(cursor);
}
