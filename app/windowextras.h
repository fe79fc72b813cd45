#pragma once

#include <QSize>

QT_BEGIN_NAMESPACE
class QRect;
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

// Writes the window's geometry to the settings key windowGeometry.
void saveWindowGeometry(const QWidget *window);

// Shortcuts without a menu entry: Enter (or Return) on an item of the page tree opens it as a
// double click does; Ctrl+W closes the current tab through closeTab(), which asks about
// unsaved text; Ctrl+Q closes the window.
void addWindowShortcuts(EditWindow *window, QTreeWidget *tree, QTabWidget *tabs);
