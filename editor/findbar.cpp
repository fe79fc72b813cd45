/*
 * Finds and replaces text in whichever of two widgets is in use, the plain text or the rendered
 * view. editing() makes that choice, and the small helpers after it route the document, the cursor
 * and the selections accordingly. A search goes through find(), which moves the widget's own
 * cursor, while highlight() looks for the matches separately and paints them as extra selections,
 * so the cursor stays where it is. Edits to either text reach highlight() through the refresh
 * timer; typing in the search field, opening the bar and replacing everything call it directly.
 */
#include "editor/findbar.h"

#include <QAction>
#include <QCoreApplication>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStatusTipEvent>
#include <QTextEdit>
#include <QToolButton>

// Each match comes back as a cursor that selects it, and QTextDocument::find() goes on from the
// end of that selection: "aa" in "aaaa" is found at 0 and at 2, not at 1.
QVector<QTextCursor> findMatches(const QTextDocument *document, const QString &text, int limit)
{
    QVector<QTextCursor> matches;
    if (text.isEmpty())
        return matches;
    // QTextCursor takes only a non-const document; the cursor is used for searching here and
    // changes nothing.
    QTextCursor cursor(const_cast<QTextDocument *>(document));
    while (matches.size() < limit) {
        cursor = document->find(text, cursor);
        if (cursor.isNull())
            break;
        matches.append(cursor);
    }
    return matches;
}

namespace {

QToolButton *toolButton(QWidget *parent, const char *name, const QString &text, const QString &tip)
{
    auto *button = new QToolButton(parent);
    button->setObjectName(QLatin1String(name));
    button->setText(text);
    button->setToolTip(tip);
    button->setAutoRaise(true);
    return button;
}

QAction *addKey(QWidget *owner, const char *name, const QString &text, const QKeySequence &key)
{
    auto *action = new QAction(text, owner);
    action->setObjectName(QLatin1String(name));
    action->setShortcut(key);
    // The key works only while the focus is in owner or one of its children, so the same key can
    // serve elsewhere in the window.
    action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    owner->addAction(action);
    return action;
}

} // namespace

FindBar::FindBar(QPlainTextEdit *edit, QTextEdit *view, QWidget *parent)
    : QWidget(parent), edit(edit), view(view), findEdit(new QLineEdit(this)),
      replaceEdit(new QLineEdit(this)), replaceRow(new QWidget(this)), countLabel(new QLabel(this))
{
    setObjectName(QStringLiteral("findBar"));
    findEdit->setObjectName(QStringLiteral("findEdit"));
    findEdit->setPlaceholderText(QStringLiteral("Rechercher dans la page"));
    findEdit->setClearButtonEnabled(true);
    replaceEdit->setObjectName(QStringLiteral("replaceEdit"));
    replaceEdit->setPlaceholderText(QStringLiteral("Remplacer par"));
    countLabel->setObjectName(QStringLiteral("findCount"));

    QToolButton *previous =
        toolButton(this, "findPrevious", QStringLiteral("▲"), QStringLiteral("Précédent (Maj+F3)"));
    QToolButton *next =
        toolButton(this, "findNext", QStringLiteral("▼"), QStringLiteral("Suivant (F3)"));
    QToolButton *closeButton =
        toolButton(this, "findClose", QStringLiteral("✕"), QStringLiteral("Fermer (Échap)"));
    auto *replace = new QPushButton(QStringLiteral("Remplacer"), replaceRow);
    replace->setObjectName(QStringLiteral("replaceOne"));
    auto *replaceEvery = new QPushButton(QStringLiteral("Tout remplacer"), replaceRow);
    replaceEvery->setObjectName(QStringLiteral("replaceAll"));

    auto *findRow = new QHBoxLayout;
    findRow->addWidget(findEdit, 1);
    findRow->addWidget(previous);
    findRow->addWidget(next);
    findRow->addWidget(countLabel);
    findRow->addWidget(closeButton);
    auto *replaceLayout = new QHBoxLayout(replaceRow);
    replaceLayout->setContentsMargins(0, 0, 0, 0);
    replaceLayout->addWidget(replaceEdit, 1);
    replaceLayout->addWidget(replace);
    replaceLayout->addWidget(replaceEvery);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->setSpacing(2);
    layout->addLayout(findRow);
    layout->addWidget(replaceRow);

    // Each start() begins the 150 ms again, so a burst of typing in the page costs one search,
    // after the last change.
    refresh.setSingleShot(true);
    refresh.setInterval(150);
    connect(&refresh, &QTimer::timeout, this, &FindBar::highlight);
    connect(findEdit, &QLineEdit::textChanged, this, [this] {
        highlight();
        // As the user types, the first match from the cursor's place is selected.
        QTextCursor cursor = shownCursor();
        // Going back to the start of the selection lets a longer text match at the same place:
        // with "ca" selected at 10, adding "t" finds "cat" at 10 instead of skipping to a later
        // one.
        cursor.setPosition(cursor.selectionStart());
        setShownCursor(cursor);
        findNext();
    });
    connect(findEdit, &QLineEdit::returnPressed, this, &FindBar::findNext);
    connect(replaceEdit, &QLineEdit::returnPressed, this, &FindBar::replaceOne);
    connect(previous, &QToolButton::clicked, this, &FindBar::findPrevious);
    connect(next, &QToolButton::clicked, this, &FindBar::findNext);
    connect(closeButton, &QToolButton::clicked, this, &FindBar::close);
    connect(replace, &QPushButton::clicked, this, &FindBar::replaceOne);
    connect(replaceEvery, &QPushButton::clicked, this, &FindBar::replaceAll);
    // The filter tells the bar when one of the two widgets is shown, which is how it notices a
    // change of mode.
    for (QWidget *area : {static_cast<QWidget *>(edit), static_cast<QWidget *>(view)})
        area->installEventFilter(this);
    // A hidden bar has nothing to keep up to date, since open() highlights afresh.
    connect(edit, &QPlainTextEdit::textChanged, this, [this] {
        if (isVisible())
            refresh.start();
    });
    connect(view, &QTextEdit::textChanged, this, [this] {
        if (isVisible())
            refresh.start();
    });

    // Owned by the bar itself, so Échap closes it only while the focus is inside the bar.
    QAction *escape = addKey(this, "actionFermer_la_recherche",
                             QStringLiteral("Fermer la recherche"), QKeySequence(Qt::Key_Escape));
    connect(escape, &QAction::triggered, this, &FindBar::close);
    hide();
}

void FindBar::addShortcuts(QWidget *owner)
{
    QAction *find = addKey(owner, "actionRechercher_dans_la_page",
                           QStringLiteral("Rechercher dans la page"), QKeySequence::Find);
    connect(find, &QAction::triggered, this, [this] { open(false); });
    QAction *replace = addKey(owner, "actionRemplacer", QStringLiteral("Remplacer"),
                              QKeySequence(Qt::CTRL | Qt::Key_H));
    connect(replace, &QAction::triggered, this, [this] { open(true); });
    QAction *next =
        addKey(owner, "actionSuivant", QStringLiteral("Suivant"), QKeySequence(Qt::Key_F3));
    // With nothing to search for yet, F3 opens the bar instead; the previous key does the same.
    connect(next, &QAction::triggered, this, [this] {
        if (findEdit->text().isEmpty())
            open(false);
        else
            findNext();
    });
    QAction *previous = addKey(owner, "actionPrecedent", QStringLiteral("Précédent"),
                               QKeySequence(Qt::SHIFT | Qt::Key_F3));
    connect(previous, &QAction::triggered, this, [this] {
        if (findEdit->text().isEmpty())
            open(false);
        else
            findPrevious();
    });
}

bool FindBar::editing() const
{
    // isHidden() is true only for a widget hidden itself, so the edit still counts as the one in
    // use while its window or a parent is not on screen.
    return edit && !edit->isHidden();
}

// Null once the view is destroyed and the edit is not in use: find() and highlight() test this
// before they touch the document or the cursor.
QAbstractScrollArea *FindBar::shownArea() const
{
    if (editing())
        return edit;
    return view;
}

QTextDocument *FindBar::shownDocument() const
{
    return editing() ? edit->document() : view->document();
}

QTextCursor FindBar::shownCursor() const
{
    return editing() ? edit->textCursor() : view->textCursor();
}

void FindBar::setShownCursor(const QTextCursor &cursor)
{
    if (editing())
        edit->setTextCursor(cursor);
    else
        view->setTextCursor(cursor);
}

QString FindBar::replaceInViewMode()
{
    return QStringLiteral("Remplacer ne fonctionne qu'en mode édition : Ctrl+D pour éditer la "
                          "page.");
}

void FindBar::open(bool replace)
{
    const QString selected = shownCursor().selectedText();
    // find() looks inside one paragraph at a time, so a selection over several could never match;
    // the text searched last is kept then.
    if (!selected.isEmpty() && !selected.contains(QChar::ParagraphSeparator)) {
        // With its signals on, setText() would run the search meant for typing and move the cursor
        // away from the selection.
        findEdit->blockSignals(true);
        findEdit->setText(selected);
        findEdit->blockSignals(false);
    }
    replaceRow->setVisible(replace);
    replaceRow->setEnabled(editing());
    // In view mode the replace row stays greyed: the window's status bar says why.
    if (replace && !editing()) {
        // sendEvent() delivers the event before it returns, so it can live on the stack.
        QStatusTipEvent tip(replaceInViewMode());
        QCoreApplication::sendEvent(window(), &tip);
    }
    // Shown before highlight(), which paints nothing while the bar is hidden.
    show();
    findEdit->setFocus();
    findEdit->selectAll();
    highlight();
}

bool FindBar::find(bool backward)
{
    const QString text = findEdit->text();
    if (text.isEmpty() || !shownArea())
        return false;
    QTextDocument *document = shownDocument();
    const QTextDocument::FindFlags flags =
        backward ? QTextDocument::FindBackward : QTextDocument::FindFlags();
    // The search starts after the selected match, or before it when going backward, so repeated
    // calls walk from match to match.
    QTextCursor found = document->find(text, shownCursor(), flags);
    if (found.isNull()) {
        // Nothing further on: one more search from the opposite end of the document. A lone match
        // is thus found again and still counts as success.
        QTextCursor round(document);
        if (backward)
            round.movePosition(QTextCursor::End);
        found = document->find(text, round, flags);
    }
    if (found.isNull())
        return false;
    setShownCursor(found);
    return true;
}

bool FindBar::findNext()
{
    return find(false);
}

bool FindBar::findPrevious()
{
    return find(true);
}

void FindBar::replaceOne()
{
    if (!editing() || edit->isReadOnly() || findEdit->text().isEmpty())
        return;
    QTextCursor cursor = edit->textCursor();
    // The selection is replaced only when it is the searched text, whatever its case. Otherwise
    // this call just selects the next match, and a second call replaces it.
    if (cursor.selectedText().compare(findEdit->text(), Qt::CaseInsensitive) == 0) {
        cursor.insertText(replaceEdit->text());
        // textCursor() gave a copy, so it is set back: it stands after the replacement, and
        // findNext() goes on from there.
        edit->setTextCursor(cursor);
    }
    findNext();
}

int FindBar::replaceAll()
{
    const QString text = findEdit->text();
    if (!editing() || edit->isReadOnly() || text.isEmpty())
        return 0;
    QTextDocument *document = edit->document();
    QTextCursor edits(document);
    // The edit block belongs to the document, so it also gathers the changes made through the
    // other cursor, found.
    edits.beginEditBlock();
    int count = 0;
    QTextCursor found(document);
    for (;;) {
        found = document->find(text, found);
        if (found.isNull())
            break;
        // The cursor is left after the inserted text, which is therefore not searched again:
        // replacing "a" by "aa" in "aba" gives "aabaa" and a count of 2. Unlike find(), the loop
        // does not go round the page, or it might never end.
        found.insertText(replaceEdit->text());
        ++count;
    }
    edits.endEditBlock();
    highlight();
    return count;
}

void FindBar::close()
{
    // A refresh still waiting at this point does no harm: highlight() finds the bar hidden and
    // paints nothing.
    hide();
    clearHighlights();
    if (QAbstractScrollArea *area = shownArea())
        area->setFocus();
}

bool FindBar::eventFilter(QObject *watched, QEvent *event)
{
    // The other mode's text is shown: its matches are highlighted.
    if (event->type() == QEvent::Show && isVisible() &&
        (watched == edit.data() || watched == view.data())) {
        replaceRow->setEnabled(editing());
        refresh.start();
    }
    // The event is only observed, and goes on to the widget as usual.
    return QWidget::eventFilter(watched, event);
}

// Both widgets are cleared, not just the one in use, because the mode may have changed since the
// last highlighting.
void FindBar::clearHighlights()
{
    if (edit)
        edit->setExtraSelections({});
    if (view)
        view->setExtraSelections({});
    highlightCount = 0;
    countLabel->clear();
}

void FindBar::highlight()
{
    clearHighlights();
    if (!isVisible() || !shownArea())
        return;
    // One match more than is painted tells a full page from an overfull one without counting the
    // rest: 1000 matches show "1000 résultats", 1001 or more show "Plus de 1000 résultats".
    const QVector<QTextCursor> matches =
        findMatches(shownDocument(), findEdit->text(), maxHighlights + 1);
    QTextCharFormat format;
    format.setBackground(QColor(0xff, 0xe0, 0x66));
    // The yellow is the same in every palette, so the text on it is set to black, or a dark
    // palette's light text would be lost.
    format.setForeground(Qt::black);
    QList<QTextEdit::ExtraSelection> selections;
    for (int i = 0; i < matches.size() && i < maxHighlights; ++i)
        selections.append({matches.at(i), format});
    if (editing())
        edit->setExtraSelections(selections);
    else
        view->setExtraSelections(selections);
    highlightCount = selections.size();
    if (findEdit->text().isEmpty())
        countLabel->clear();
    else if (matches.isEmpty())
        countLabel->setText(QStringLiteral("Aucun résultat"));
    else if (matches.size() > maxHighlights)
        countLabel->setText(QStringLiteral("Plus de %1 résultats").arg(maxHighlights));
    else if (matches.size() == 1)
        countLabel->setText(QStringLiteral("1 résultat"));
    else
        countLabel->setText(QStringLiteral("%1 résultats").arg(matches.size()));
}
