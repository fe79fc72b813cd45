#pragma once

#include <QWidget>

QT_BEGIN_NAMESPACE
class QPushButton;
class QStackedWidget;
class QTabWidget;
QT_END_NAMESPACE

// What the tab area shows while no wiki is open: a word of welcome and the three ways to begin,
// « Ouvrir un wiki… », « Créer un wiki… » and « Découvrir l'exemple ». Once a wiki is open, the
// tabs show in its place, and while no page is open they show a word of welcome of their own
// with the button « Journal du jour ».
class WelcomeWidget : public QWidget
{
    Q_OBJECT

public:
    explicit WelcomeWidget(QWidget *parent = nullptr);

    // Puts a stack in the place of `tabs` in its parent's layout or splitter, with `tabs` and a
    // new welcome in it; the welcome is shown.
    static WelcomeWidget *installAround(QTabWidget *tabs);

    // Shows the welcome, or the tabs.
    void setShown(bool shown);
    // Whether a wiki is open: the tabs then show the welcome of the wiki while they hold none.
    void setWikiOpen(bool open);

signals:
    void openRequested();
    void createRequested();
    void exampleRequested();
    void journalRequested();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void placeWikiWelcome();

    QStackedWidget *stack = nullptr;
    QTabWidget *tabs = nullptr;
    // The welcome of an open wiki, over the tabs while there is none.
    QWidget *wikiWelcome = nullptr;
    bool wikiOpen = false;
};
