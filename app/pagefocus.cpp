#include "app/pagefocus.h"

#include "app/pagetabs.h"
#include "app/pagetree.h"
#include "core/pagestore.h"
#include "core/titles.h"
#include "core/wiki.h"
#include "editor/pagedocument.h"
#include "editor/wtextzone.h"

#include <QAbstractButton>
#include <QPlainTextEdit>
#include <QStatusBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTextDocument>
#include <QTreeWidget>

QString chosenPage(const QTreeWidget *tree, const PageTabs *tabs)
{
    if (tree && tree->hasFocus() && tree->currentItem())
        return itemPageTitle(tree->currentItem());
    return tabs ? tabs->currentTitle() : QString();
}

bool isEditing(const WTextZone *editor)
{
    const auto *text = editor->findChild<QPlainTextEdit *>(QStringLiteral("plainTextEdit"));
    return text && !text->isHidden();
}

QWidget *keyboardPlace(const WTextZone *editor)
{
    if (!editor)
        return nullptr;
    if (isEditing(editor))
        return editor->findChild<QPlainTextEdit *>(QStringLiteral("plainTextEdit"));
    return editor->findChild<QWidget *>(QStringLiteral("formatedDisplay"));
}

void giveKeyboardTo(const WTextZone *editor)
{
    // A hidden part would take the keys and show nothing of them.
    QWidget *place = keyboardPlace(editor);
    if (place && place->isEnabled() && place->isVisibleTo(place->window()))
        place->setFocus(Qt::OtherFocusReason);
}

PageFocus::PageFocus(QTabWidget *tabWidget, PageTabs *tabs, const Wiki *wiki, QStatusBar *statusBar,
                     QObject *parent)
    : QObject(parent), tabWidget(tabWidget), tabs(tabs), wiki(wiki), statusBar(statusBar)
{
    connect(tabWidget, &QTabWidget::currentChanged, this, &PageFocus::focusCurrentPage);
    // A click on the current tab changes nothing, and the keyboard goes to its page all the same.
    connect(tabWidget->tabBar(), &QTabBar::tabBarClicked, this, [this](int index) {
        if (index >= 0 && index == this->tabWidget->currentIndex())
            focusCurrentPage();
    });
    connect(tabs, &PageTabs::editorOpened, this, &PageFocus::watch);
}

QString PageFocus::emptyPageHint()
{
    return QStringLiteral("Page vide : Ctrl+D pour l'écrire");
}

// The buttons of the modes (and Ctrl+D, their key) switch the page: the keyboard goes with it,
// once the editor has switched.
void PageFocus::watch(WTextZone *editor)
{
    for (const char *name : {"editButton", "viewButton"}) {
        if (auto *button = editor->findChild<QAbstractButton *>(QLatin1String(name)))
            connect(button, &QAbstractButton::clicked, this, &PageFocus::focusCurrentPage);
    }
    // Text put in the page (typed, restored) makes the hint untrue.
    connect(
        editor->document()->textDocument(), &QTextDocument::contentsChanged, this, [this, editor] {
            if (editor == tabs->currentEditor() && statusBar->currentMessage() == emptyPageHint())
                statusBar->clearMessage();
        });
}

void PageFocus::focusCurrentPage()
{
    WTextZone *editor = tabs->currentEditor();
    if (!editor) {
        hinted.clear();
        return;
    }
    giveKeyboardTo(editor);
    hintEmptyPage(editor);
}

void PageFocus::hintEmptyPage(WTextZone *editor)
{
    const QString &title = editor->title();
    if (title.isEmpty())
        return; // still being opened
    const PageDocument *page = editor->document();
    // (A page without a file counts as unsaved, so that closing it asks: its text tells.)
    const bool empty = wiki && wiki->isOpen() && namesPageFile(title) && !isEditing(editor) &&
                       page->isWhole() && !page->isReadOnly() &&
                       !wiki->store().stampOf(title).exists && page->text().isEmpty();
    if (empty && editor != hinted)
        statusBar->showMessage(emptyPageHint());
    else if (!empty && statusBar->currentMessage() == emptyPageHint())
        statusBar->clearMessage();
    hinted = editor;
}
