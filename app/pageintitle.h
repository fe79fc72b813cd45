#pragma once

#include <QObject>
#include <QString>

QT_BEGIN_NAMESPACE
class QTabWidget;
class QWidget;
QT_END_NAMESPACE

class Wiki;

// "Pluvo - Jardin - Tomates": the window's own title, then the page of the current tab; the
// title alone when no page is shown.
QString titleWithPage(const QString &title, const QString &page);

// Keeps the page of the current tab in the window's title, after the title the window gives
// (setTitle()), as the tabs change and as pages are renamed.
class PageInTitle : public QObject
{
    Q_OBJECT

public:
    PageInTitle(QWidget *window, QTabWidget *tabs, Wiki *wiki);

    // The window's own title (without a page).
    void setTitle(const QString &title);

private:
    void update();

    QWidget *window;
    QTabWidget *tabs;
    QString title;
};
