#pragma once

#include <QObject>

QT_BEGIN_NAMESPACE
class QAction;
class QMenu;
class QStatusBar;
class QTabWidget;
class QTextDocument;
class QTreeWidget;
class QWidget;
QT_END_NAMESPACE

class PageTabs;
class WTextZone;
class Wiki;

// « Imprimer… » (Ctrl+P) and « Exporter la page en PDF… », given to the menu (WindowMenus puts
// them in « Page »): the page of the current tab as its view shows it, edits not yet saved
// included; the page chosen in the tree when the tree has the keyboard, shown in its tab first.
// Both are enabled only while a page is open. A PDF file is never written into the wiki's
// folder, where it would be a page.
class PagePrintActions : public QObject
{
    Q_OBJECT

public:
    // Where the page to print is chosen (chosenPage()).
    struct Pages
    {
        QTreeWidget *tree = nullptr;
        PageTabs *tabs = nullptr;
    };

    PagePrintActions(QWidget *window, QMenu *wikiMenu, QTabWidget *tabs, QStatusBar *statusBar,
                     const Wiki *wiki, const Pages &pages);

    void print();
    void exportPdf();

private:
    void follow();
    WTextZone *currentPage() const;
    // The page to print, shown in its tab; null without one.
    WTextZone *chosenPage();
    // The document of the page's view, once the view has rendered it; null when the tab went
    // meanwhile.
    const QTextDocument *renderedDocument(WTextZone *page);

    QWidget *window;
    QTabWidget *tabs;
    QStatusBar *statusBar;
    const Wiki *wiki;
    Pages pages;
    QAction *printAction;
    QAction *pdfAction;
};
