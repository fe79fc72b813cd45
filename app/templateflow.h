#pragma once

#include <QObject>
#include <QString>

QT_BEGIN_NAMESPACE
class QAction;
class QMenu;
class QWidget;
QT_END_NAMESPACE

class PageTabs;
class Wiki;

// Opens the page titled title in a tab, in edit mode, holding text as an edit not saved yet
// (nothing when text is empty): the page is written at its first save, as a new page is.
void openStartedPage(PageTabs *tabs, const QString &title, const QString &text);

// « Nouvelle page depuis un modèle… », next to « Nouvelle page » in the Wiki menu: the user
// chooses a template (a page of the category « Modèles ») and a title, and the new page opens
// with the template's text, its fields filled (core/pagetemplate.h). Nothing is written before
// the page's first save, which goes through the wiki as every save does.
class TemplateFlow : public QObject
{
    Q_OBJECT

public:
    struct Window
    {
        QWidget *window;
        Wiki *wiki;
        PageTabs *tabs;
        QMenu *wikiMenu;
        // The menu's « Nouvelle page », which the command follows.
        QAction *newPage;
    };

    explicit TemplateFlow(const Window &window, QObject *parent = nullptr);

    // Its entry of the Wiki menu.
    QAction *command() const { return action; }

public slots:
    // Asks for the template and the title, then opens the new page.
    void createFromTemplate();
    // Opens the new page titled title from the template, without a question; false when the
    // template could not be read (said in a message box).
    bool startFromTemplate(const QString &templateTitle, const QString &title);

private:
    QString titleRefusal(const QString &title) const;

    Window w;
    QAction *action;
};
