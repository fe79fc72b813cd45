#pragma once

#include <QDate>
#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>

QT_BEGIN_NAMESPACE
class QAction;
class QMenu;
class QStatusBar;
class QTimer;
class QWidget;
QT_END_NAMESPACE

class PageTabs;
class WelcomeWidget;
class Wiki;
struct WikiNews;

// The daily journal in the window (core/journal.h): « Journal du jour » (Ctrl+Maj+J, and the
// button of the welcome of an open wiki) opens today's page, « Jour précédent » and « Jour
// suivant » (Ctrl+Alt+Page précédente / suivante) the day before or after the page shown.
//
// A day that has no page yet opens in edit mode with the text of the template « Modèle Journal »
// when the wiki has one, its fields filled for that day; the page is written at its first save,
// as any new page. Every day written by this window is then listed by the category page
// « category_Journal », written through the wiki as every page is, once the wiki told its
// views of the day's page; a day removed leaves the list the same way.
class JournalFlow : public QObject
{
    Q_OBJECT

public:
    struct Window
    {
        QWidget *window;
        Wiki *wiki;
        PageTabs *tabs;
        QMenu *wikiMenu;
        // The menu entry that the journal's entries follow.
        QAction *after;
        WelcomeWidget *welcome;
        QStatusBar *statusBar;
    };

    explicit JournalFlow(const Window &window, QObject *parent = nullptr);

public slots:
    void openToday();
    // Opens the day's page: its tab when it has one, else the page, else a new page started
    // from the journal's template.
    void openDay(const QDate &day);
    void previousDay();
    void nextDay();

private:
    void step(int days);
    void follow(const WikiNews &news);
    void updateList();

    Window w;
    QAction *todayAction;
    QAction *previousAction;
    QAction *nextAction;
    // The text each new day's tab was started with, to tell a day left untouched.
    QHash<QString, QString> startTexts;
    // The days to list, or to take off the list, at the next update of the category page.
    QStringList toList;
    QStringList toUnlist;
    QTimer *listing;
};
