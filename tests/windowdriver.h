#pragma once

#include "app/editwindow.h"
#include "app/pagetabs.h"
#include "core/wiki.h"
#include "editor/wtextzone.h"

#include <QAction>
#include <QMap>
#include <QPlainTextEdit>
#include <QStringList>
#include <QTabWidget>
#include <QTreeWidget>

// Drives the main window and its page editors as the user sees them: the widgets are found by
// the object names of their forms.

// What the window holds behind its widgets (EditWindow lets this class in).
class EditWindowInspector
{
public:
    static const QStringList &pageFiles(const EditWindow &w) { return w.wiki->model().pageFiles; }
    static const QStringList &uncategorized(const EditWindow &w)
    {
        return w.wiki->model().uncategorizedPages;
    }
    static const QMap<QString, QStringList> &categories(const EditWindow &w)
    {
        return w.wiki->model().categories;
    }
    static const QStringList &openPages(const EditWindow &w) { return w.tabs->titles(); }
    static const QString &wikiDir(const EditWindow &w) { return w.wiki->dir(); }
};

// The child widget of that name; the test stops when there is none.
template <typename T> T *child(const QObject *parent, const char *name)
{
    T *widget = parent->findChild<T *>(QLatin1String(name));
    if (!widget)
        qFatal("no child %s", name);
    return widget;
}

template <typename T> T *child(const QObject &parent, const char *name)
{
    return child<T>(&parent, name);
}

inline QTabWidget *tabs(const QWidget &w)
{
    return w.findChild<QTabWidget *>(QStringLiteral("tabWidget"));
}

inline QTreeWidget *tree(const QWidget &w)
{
    return w.findChild<QTreeWidget *>(QStringLiteral("listView"));
}

// The action of that name, null when there is none.
inline QAction *action(const QWidget &w, const char *name)
{
    return w.findChild<QAction *>(QLatin1String(name));
}

// The titles of the tabs, left to right.
inline QStringList tabTexts(const QWidget &w)
{
    QStringList texts;
    for (int i = 0; i < tabs(w)->count(); ++i)
        texts << tabs(w)->tabText(i);
    return texts;
}

// The title of the current tab.
inline QString currentTab(const QWidget &w)
{
    return tabs(w)->tabText(tabs(w)->currentIndex());
}

// Every title of the page tree, categories as they are shown and their pages indented.
inline QStringList treeLines(const QWidget &w)
{
    QStringList lines;
    for (int i = 0; i < tree(w)->topLevelItemCount(); ++i) {
        QTreeWidgetItem *item = tree(w)->topLevelItem(i);
        lines << item->text(0);
        for (int c = 0; c < item->childCount(); ++c)
            lines << QStringLiteral("  ") + item->child(c)->text(0);
    }
    return lines;
}

// The editor of the tab at index, null when there is none.
inline WTextZone *editor(const QWidget &w, int index)
{
    return qobject_cast<WTextZone *>(tabs(w)->widget(index));
}

// The editor of the current tab, null when there is none.
inline WTextZone *currentZone(const QWidget &w)
{
    return qobject_cast<WTextZone *>(tabs(w)->currentWidget());
}

// The plain text of the editor of the tab at index.
inline QString editorText(const QWidget &w, int index)
{
    return child<QPlainTextEdit>(tabs(w)->widget(index), "plainTextEdit")->toPlainText();
}

// Puts the editor in edit mode and replaces its text, as typing it would.
inline void typeInto(WTextZone *zone, const QString &text)
{
    zone->editMode();
    child<QPlainTextEdit>(zone, "plainTextEdit")->setPlainText(text);
}

// Types a text into the open page of the current tab, in edit mode.
inline WTextZone *editCurrentPage(const QWidget &w, const QString &text)
{
    WTextZone *zone = currentZone(w);
    if (!zone)
        qFatal("no page editor in the current tab");
    typeInto(zone, text);
    return zone;
}

// The status bar says nothing of the user's own action: it is empty, or it holds only what the
// search index says of its background indexing, which may end at any moment on a slow machine.
inline bool saysNothingButIndexing(const QString &message)
{
    return message.isEmpty() || message.startsWith(QLatin1String("Recherche : ")) ||
           message.startsWith(QLatin1String("Indexation pour la recherche : "));
}
