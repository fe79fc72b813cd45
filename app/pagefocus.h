#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

QT_BEGIN_NAMESPACE
class QStatusBar;
class QTabWidget;
class QTreeWidget;
class QWidget;
QT_END_NAMESPACE

class PageTabs;
class Wiki;
class WTextZone;

// The page that the page actions (rename, delete, history, print, PDF) act on: the page chosen
// in the tree while the tree has the keyboard, else the page of the current tab.
QString chosenPage(const QTreeWidget *tree, const PageTabs *tabs);

// Whether the editor shows its text to edit (edit mode) rather than its view.
bool isEditing(const WTextZone *editor);

// The part of an editor that takes the keyboard: its text in edit mode, its view otherwise.
QWidget *keyboardPlace(const WTextZone *editor);

// Gives the keyboard to the editor's keyboardPlace() when it is the page shown.
void giveKeyboardTo(const WTextZone *editor);

// The keyboard follows the page: whenever another tab becomes current, a page opens or closes,
// or the current page changes mode, the keys go to the current page (keyboardPlace), so that
// typed text, the find bar and the zoom act on it at once. A page that has no file yet says in
// the status bar how to write it.
class PageFocus : public QObject
{
    Q_OBJECT

public:
    PageFocus(QTabWidget *tabWidget, PageTabs *tabs, const Wiki *wiki, QStatusBar *statusBar,
              QObject *parent = nullptr);

    // The status message of a page that has no file yet, in view mode.
    static QString emptyPageHint();

    // Gives the keyboard to the current page, and tells how to write it when it is empty.
    void focusCurrentPage();

private:
    void watch(WTextZone *editor);
    void hintEmptyPage(WTextZone *editor);

    QTabWidget *tabWidget;
    PageTabs *tabs;
    const Wiki *wiki;
    QStatusBar *statusBar;
    // The page whose hint was shown last: a page says it once each time it becomes current.
    QPointer<WTextZone> hinted;
};
