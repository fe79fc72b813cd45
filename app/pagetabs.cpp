/*
 * Keeps one tab for each open page and passes the signals of the editors on to the rest of the
 * window. The titles live in two places, the tab texts and openPages, and whatever opens, renames
 * or closes a single tab changes both. The tab widget is held by a guarded pointer, so the basic
 * queries answer with nothing once it is gone. Changes of the wiki come in through follow(), which
 * reloads, retitles or closes the tabs concerned.
 */
#include "app/pagetabs.h"

#include "core/wiki.h"
#include "editor/pagedocument.h"
#include "editor/wtextzone.h"

#include <QTabWidget>

PageTabs::PageTabs(QTabWidget *tabWidget, Wiki *wiki, QObject *parent)
    : QObject(parent), tabWidget(tabWidget), wiki(wiki)
{}

int PageTabs::count() const
{
    return tabWidget ? tabWidget->count() : 0;
}

WTextZone *PageTabs::editor(int index) const
{
    return tabWidget ? qobject_cast<WTextZone *>(tabWidget->widget(index)) : nullptr;
}

WTextZone *PageTabs::currentEditor() const
{
    return tabWidget ? qobject_cast<WTextZone *>(tabWidget->currentWidget()) : nullptr;
}

QString PageTabs::currentTitle() const
{
    if (!tabWidget || tabWidget->currentIndex() < 0)
        return QString();
    return tabWidget->tabText(tabWidget->currentIndex());
}

int PageTabs::indexOf(const QString &title) const
{
    for (int i = 0; i < count(); ++i) {
        if (tabWidget->tabText(i) == title)
            return i;
    }
    return -1;
}

void PageTabs::open(const QString &title)
{
    if (title.isEmpty() || !tabWidget)
        return;
    if (openPages.contains(title, Qt::CaseSensitive)) {
        const int index = indexOf(title);
        if (index >= 0)
            tabWidget->setCurrentIndex(index);
        return;
    }

    // The title is listed before addTab(), which emits currentChanged for a first tab, so that a
    // slot called then already finds it in titles().
    openPages.append(title);
    auto *editor = new WTextZone();
    tabWidget->addTab(editor, title);
    editor->setWiki(wiki);
    editor->setTitle(title);
    tabWidget->setCurrentIndex(tabWidget->indexOf(editor));
    connect(editor, &WTextZone::linkClicked, this, &PageTabs::linkClicked);
    connect(editor, &WTextZone::pageSaved, this, &PageTabs::pageSaved);
    connect(editor, &WTextZone::saveWaiting, this, &PageTabs::saveWaiting);
    // Emitted last, when the editor has its wiki and title and its signals are connected.
    emit editorOpened(editor);
}

bool PageTabs::close(int index)
{
    if (!tabWidget || index < 0 || index >= tabWidget->count())
        return false;
    const int current = tabWidget->currentIndex();
    // confirmClose() may ask a question, so its page is brought to the front first.
    tabWidget->setCurrentIndex(index);
    WTextZone *editor = currentEditor();
    if (editor && !editor->confirmClose())
        return false; // its text could not be saved: the tab stays open, shown
    if (editor)
        emit editorClosing(editor);
    // The title is read from the tab, so this must come before the widget, and the tab with it, is
    // deleted.
    openPages.removeOne(tabWidget->tabText(index));
    delete tabWidget->currentWidget();
    // Tabs to the right of the closed one move down by one: with tab 3 current, closing tab 1
    // makes it tab 2. When the current tab itself closes, the same index now names its right
    // neighbour; if it was the last tab, the widget's own choice stands.
    const int next = index < current ? current - 1 : current;
    if (next >= 0 && next < tabWidget->count())
        tabWidget->setCurrentIndex(next);
    return true;
}

bool PageTabs::closeAll()
{
    while (count() > 0) {
        if (!close(tabWidget->currentIndex()))
            return false;
    }
    return true;
}

bool PageTabs::confirmCloseAll(QString *title)
{
    for (int i = 0; i < count(); ++i) {
        WTextZone *page = editor(i);
        if (!page || !page->hasUnsavedText())
            continue;
        tabWidget->setCurrentIndex(i);
        if (!page->confirmClose()) {
            *title = tabWidget->tabText(i);
            return false;
        }
    }
    return true;
}

void PageTabs::closeAllAtExit()
{
    while (count() > 0) {
        QWidget *page = tabWidget->widget(0);
        // Cut before confirmClose(), so that a save made there emits no pageSaved from here.
        disconnect(page, nullptr, this, nullptr);
        if (auto *zone = qobject_cast<WTextZone *>(page)) {
            zone->confirmClose();
            emit editorClosing(zone);
        }
        delete page;
    }
}

void PageTabs::closeAllWithoutQuestions()
{
    while (count() > 0) {
        QWidget *page = tabWidget->widget(0);
        disconnect(page, nullptr, this, nullptr);
        delete page;
    }
    openPages.clear();
}

void PageTabs::reload(const QString &title)
{
    const int index = indexOf(title);
    WTextZone *page = index >= 0 ? editor(index) : nullptr;
    if (page && !page->hasUnsavedText())
        page->reloadIfChangedOnDisk();
}

void PageTabs::retitle(const QString &oldTitle, const QString &newTitle)
{
    const int index = indexOf(oldTitle);
    const int listed = openPages.indexOf(oldTitle);
    // Both places must know the old title, else neither is changed.
    if (index < 0 || listed < 0)
        return;
    openPages[listed] = newTitle;
    tabWidget->setTabText(index, newTitle);
    if (WTextZone *page = editor(index))
        page->followRename(newTitle);
}

void PageTabs::follow(const WikiNews &news)
{
    for (const PageChange &change : news.changes) {
        switch (change.kind) {
        case PageChange::Kind::Written:
            reload(change.title);
            break;
        case PageChange::Kind::Moved:
            // A tab that already shows the new title is left alone, since retitling would give two
            // tabs the same title.
            if (indexOf(change.title) < 0)
                retitle(change.oldTitle, change.title);
            break;
        case PageChange::Kind::Removed: {
            const int index = indexOf(change.title);
            WTextZone *page = index >= 0 ? editor(index) : nullptr;
            // The file may exist again by the time the news is handled; the tab then stays.
            if (!page || wiki->store().stampOf(change.title).exists)
                break;
            if (page->hasUnsavedText()) {
                page->reloadIfChangedOnDisk(); // the tab holds the only copy of its text now
            } else {
                // Nothing typed is lost: the text was the file's, which went.
                page->document()->setDiscarded(true);
                close(index);
            }
            break;
        }
        }
    }
}
