#pragma once

#include <QWidget>

QT_BEGIN_NAMESPACE
class QPushButton;
class QStackedWidget;
class QTabWidget;
QT_END_NAMESPACE

// What the tab area shows while no wiki is open: a word of welcome and the three ways to begin,
// « Ouvrir un wiki… », « Créer un wiki… » and « Découvrir l'exemple ».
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

signals:
    void openRequested();
    void createRequested();
    void exampleRequested();

private:
    QStackedWidget *stack = nullptr;
    QWidget *tabs = nullptr;
};
