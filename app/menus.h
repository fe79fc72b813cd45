#pragma once

#include <QObject>
#include <QString>
#include <QVector>

QT_BEGIN_NAMESPACE
class QAction;
class QMainWindow;
class QMenu;
class QMenuBar;
QT_END_NAMESPACE

class PageFocus;
class PageTabs;
class WTextZone;

// An entry of the menus that has keys, as the help lists it.
struct MenuKey
{
    QString menu;  // the title of its menu, without the "&" of its mnemonic
    QString entry; // its text, without the "&"
    QString keys;  // its keys in portable text ("Ctrl+Shift+H"), parted by ", "
};

// Every entry of the menu bar's menus that has keys, menu after menu, in their order.
QVector<MenuKey> menuKeys(const QMenuBar *bar);

// The keys of the window's menus as a rich-text table, for « Aide > Raccourcis clavier ».
QString keysHelpText(const QMenuBar *bar);

// The page markup as a rich-text table, for « Aide > Mise en forme des pages ».
QString markupHelpText();

// The menus around those of the form: « Édition » and « Page » after « Wiki », « Aide » at the
// end. Each command of the window is an entry with its keys. The page's own keys (Ctrl+D,
// Ctrl+S, undo, find, zoom) stay with the page that has the keyboard: their entries show them
// and, chosen with the mouse, do what they do in the current page. The page actions and the tab
// keys move from « Wiki » to « Page », which keeps « Wiki » to the wiki; « Quitter » ends it.
class WindowMenus : public QObject
{
    Q_OBJECT

public:
    WindowMenus(QMainWindow *window, PageTabs *tabs, PageFocus *focus);

    void showKeysHelp();
    void showMarkupHelp();

private:
    QAction *windowAction(const char *name) const;
    QAction *addPageEntry(QMenu *menu, const char *name, const QString &text,
                          const QList<QKeySequence> &keys, void (WindowMenus::*command)());
    void follow();
    void undo();
    void redo();
    void find();
    void findNext();
    void findPrevious();
    void replace();
    void zoomIn();
    void zoomOut();
    void zoomReset();
    void switchMode();
    void save();
    void triggerPageAction(const char *name);

    QMainWindow *window;
    PageTabs *tabs;
    PageFocus *focus;
    QVector<QAction *> pageEntries;
    QAction *undoAction;
    QAction *redoAction;
    QAction *saveAction;
};
