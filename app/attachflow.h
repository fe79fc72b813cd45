#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrl>

QT_BEGIN_NAMESPACE
class QAction;
class QMenu;
class QTabWidget;
class QWidget;
QT_END_NAMESPACE

class PageTabs;
class Wiki;

// « Insérer une image / un fichier… », in the Wiki menu: the files chosen are copied into the
// wiki's folder of files and their markup goes into the current page, in edit mode
// (editor/attachmentinsert.h), as a paste or a drop of the same files would.
class AttachFlow : public QObject
{
    Q_OBJECT

public:
    struct Window
    {
        QWidget *window;
        PageTabs *tabs;
        QTabWidget *tabWidget;
        QMenu *wikiMenu;
        // The entry of the menu that the command follows (the last entry when null).
        QAction *after;
    };

    explicit AttachFlow(const Window &window, QObject *parent = nullptr);

    QAction *command() const { return action; }

public slots:
    // Asks for the files, then puts them into the current page.
    void insertFiles();

private:
    Window w;
    QAction *action;
};

// The file of the wiki's folder of files that a link clicked in a page names
// ("fichiers/rapport.pdf"), or a null string when the link names none: it is then a page.
QString linkedWikiFile(const QString &wikiDir, const QUrl &url);

// Opens the file that a clicked link names with the desktop's program for it; false when the
// link names no file of the wiki's folder of files.
bool openLinkedWikiFile(const QString &wikiDir, const QUrl &url);

// The files of the wiki's folder of files that the page titled title refers to and no other
// page does, for the question of its deletion. None when a page cannot be read (it might use
// them).
QStringList filesOnlyUsedBy(const Wiki &wiki, const QString &title);

// Puts the files of the folder of files into the user's trash through the wiki's door; one
// French line for each file that could not be.
QStringList trashWikiFiles(Wiki *wiki, const QStringList &names);
