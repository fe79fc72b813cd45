#pragma once

#include <QSize>

QT_BEGIN_NAMESPACE
class QRect;
class QSplitter;
class QTabWidget;
class QTreeWidget;
class QWidget;
QT_END_NAMESPACE

class EditWindow;

// What users of desktop programs expect of the main window beyond its menus.

// The size of a first run for a screen whose free area is `available`: most of the screen, at
// least the form's size when the screen has room for it, never larger than the screen.
QSize comfortableWindowSize(const QRect &available);

// Puts the window back where the settings key windowGeometry left it (size, position, maximized
// or full screen); on a first run, or when the key holds nothing usable, sizes it with
// comfortableWindowSize() for its screen.
void restoreWindowGeometry(QWidget *window);

// Writes the window's geometry to the settings key windowGeometry. A window that was never on
// screen has no place of its own: the key keeps the last one.
void saveWindowGeometry(const QWidget *window);

// Puts the line between the page tree and the tabs where the settings key panelsSplitter left
// it. The tabs take whatever the window gains or loses in width.
void restorePanelsSplitter(QSplitter *splitter);

// Writes the place of that line to the settings key panelsSplitter, unless the window was never
// on screen.
void savePanelsSplitter(const QSplitter *splitter);

// The window's keys: Enter (or Return) on an item of the page tree opens it as a double click
// does; Ctrl+W closes the current tab through closeTab(), which asks about unsaved text;
// Ctrl+Tab and Ctrl+Page Down show the next tab, Ctrl+Shift+Tab and Ctrl+Page Up the previous
// one, round from the last to the first, with the keyboard in its page; Ctrl+Q closes the
// window. The menus take the last four as entries (WindowMenus).
void addWindowShortcuts(EditWindow *window, QTreeWidget *tree, QTabWidget *tabs);
