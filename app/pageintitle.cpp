/*
 * Composes the window title from a base title and the current tab's text, again at each change of
 * tab, page or base.
 */
#include "app/pageintitle.h"

#include "core/wiki.h"

#include <QTabWidget>
#include <QTimer>

QString titleWithPage(const QString &title, const QString &page)
{
    return page.isEmpty() ? title : title + QStringLiteral(" - ") + page;
}

// Takes the window's title as the base once, so it must not name a page yet.
PageInTitle::PageInTitle(QWidget *window, QTabWidget *tabs, Wiki *wiki)
    : QObject(window), window(window), tabs(tabs), title(window->windowTitle())
{
    connect(tabs, &QTabWidget::currentChanged, this, &PageInTitle::update);
    // A rename changes the text of the tab: the tabs follow the wiki first.
    connect(wiki, &Wiki::pagesChanged, this,
            [this] { QTimer::singleShot(0, this, &PageInTitle::update); });
}

void PageInTitle::setTitle(const QString &text)
{
    title = text;
    update();
}

void PageInTitle::update()
{
    const int index = tabs->currentIndex();
    // The index is -1 without tabs.
    window->setWindowTitle(titleWithPage(title, index >= 0 ? tabs->tabText(index) : QString()));
}
