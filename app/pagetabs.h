#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QUrl>

QT_BEGIN_NAMESPACE
class QTabWidget;
QT_END_NAMESPACE

class Wiki;
struct WikiNews;
class WTextZone;

// The open pages: one tab of the tab widget for each, holding its editor. It alone opens and
// closes them, and asks before text would be lost. The text of a tab is its page's title.
class PageTabs : public QObject
{
    Q_OBJECT

public:
    PageTabs(QTabWidget *tabWidget, Wiki *wiki, QObject *parent = nullptr);

    // The titles of the pages that have a tab, in the order they were opened (not the order of
    // the tabs on screen).
    const QStringList &titles() const { return openPages; }
    int count() const;
    WTextZone *editor(int index) const;
    WTextZone *currentEditor() const;
    // The title of the current tab's page, empty without tabs.
    QString currentTitle() const;
    // The index of the page's tab, -1 when it has none.
    int indexOf(const QString &title) const;

    // Opens the page in a new last tab and makes it current, or makes its tab current when it
    // has one already. Does nothing for an empty title.
    void open(const QString &title);
    // Closes the tab at index: shown while its editor asks whether to save, then the tab that
    // was current before is current again. False when the tab stays (its text could not be
    // saved) or there is no such tab.
    bool close(int index);
    // Closes every tab, from the current one; false as soon as one stays open.
    bool closeAll();
    // Asks about every tab with unsaved text, from left to right, showing each. False when one
    // could not be saved; title then names it.
    bool confirmCloseAll(QString *title);
    // Asks about every tab with unsaved text and closes them all, whatever the answers: the
    // window is going. Saves made now are not reported (no pageSaved).
    void closeAllAtExit();
    // Closes every tab without a question, unsaved text or not: the window ends on a signal
    // of the system, after the recovery copies of the unsaved texts were written.
    void closeAllWithoutQuestions();
    // Reads the page again in its tab when it has one, holds no unsaved text and its file
    // changed since the tab read or wrote it.
    void reload(const QString &title);
    // The tab of the page oldTitle now shows the page newTitle (a renamed page): its text and its
    // place in titles() follow; a tab without unsaved text reads the page again, one with
    // unsaved text keeps it, to be saved under the new title.
    void retitle(const QString &oldTitle, const QString &newTitle);
    // The tabs follow the changes of the wiki: pages written elsewhere are read again in tabs
    // without unsaved text, renamed pages keep their tab under the new title, and the tab of a
    // page that went closes when it holds no unsaved text (else its text is kept, unsaved).
    void follow(const WikiNews &news);

signals:
    // An editor was opened for a page; an editor is about to go, its question answered.
    void editorOpened(WTextZone *editor);
    void editorClosing(WTextZone *editor);
    // A link was clicked in a page; a page was written by its tab.
    void linkClicked(QUrl url);
    void pageSaved(QString title);
    // A tab's save waits for another writer of the wiki.
    void saveWaiting(QString title);

private:
    QPointer<QTabWidget> tabWidget;
    Wiki *wiki;
    QStringList openPages;
};
