/*
 * Turns a template into an unsaved new page. The menu command runs createFromTemplate(), which
 * asks until titleRefusal() accepts the title or the user cancels. startFromTemplate() then reads
 * the template, fills its fields and hands the text to openStartedPage(), which puts it in a tab.
 */
#include "app/templateflow.h"

#include "app/pagetabs.h"
#include "app/templatedialog.h"
#include "core/pagetemplate.h"
#include "core/titles.h"
#include "core/wiki.h"
#include "editor/wtextzone.h"

#include <QAction>
#include <QDateTime>
#include <QMenu>
#include <QMessageBox>

void openStartedPage(PageTabs *tabs, const QString &title, const QString &text)
{
    tabs->open(title);
    WTextZone *editor = tabs->editor(tabs->indexOf(title));
    if (!editor)
        return;
    // Edit mode is asked for here only when there is no text to restore or restoreText() reports
    // failure.
    if (text.isEmpty() || !editor->restoreText(text))
        editor->editMode();
}

TemplateFlow::TemplateFlow(const Window &window, QObject *parent) : QObject(parent), w(window)
{
    action = new QAction(QStringLiteral("Nouvelle page depuis un &modèle…"), w.window);
    action->setObjectName(QStringLiteral("actionNouvelle_page_depuis_un_modele"));
    action->setEnabled(false);
    connect(action, &QAction::triggered, this, &TemplateFlow::createFromTemplate);
    const QList<QAction *> entries = w.wikiMenu->actions();
    const int at = entries.indexOf(w.newPage);
    // Inserting before a null action appends. With five entries and « Nouvelle page » at index 2,
    // the command goes before entry 3; if it is last, or missing (-1), the command goes to the
    // end.
    w.wikiMenu->insertAction(at >= 0 && at + 1 < entries.size() ? entries.at(at + 1) : nullptr,
                             action);
    connect(w.wiki, &Wiki::wikiOpened, action, [this] { action->setEnabled(true); });
}

// Returns the reason as a fragment that createFromTemplate() sets inside its own sentence, or an
// empty string when the title can be used.
QString TemplateFlow::titleRefusal(const QString &title) const
{
    const QString refusal = newPageTitleRefusal(title);
    if (!refusal.isEmpty())
        return refusal;
    const PageStore &store = w.wiki->store();
    // The open tabs count too, since a page started here has no file before its first save.
    if (store.stampOf(title).exists || !store.symbolicLinkTarget(title).isNull() ||
        w.wiki->model().pageFiles.contains(title) || w.tabs->indexOf(title) >= 0)
        return QStringLiteral("une page de ce titre existe déjà");
    return QString();
}

void TemplateFlow::createFromTemplate()
{
    const QStringList templates = templateTitles(w.wiki->model());
    if (templates.isEmpty()) {
        QMessageBox::information(
            w.window, QStringLiteral("Aucun modèle"),
            QStringLiteral("Ce wiki n'a pas encore de modèle. Un modèle est une page que la "
                           "catégorie « Modèles » liste (la page « ") +
                templateCategoryTitle() +
                QStringLiteral(" ») ; dans la nouvelle page, {{titre}}, {{date}}, {{jour}} et "
                               "{{heure}} y sont remplacés par le titre, la date, le jour et "
                               "l'heure."));
        return;
    }
    QString title;
    QString chosen;
    for (;;) {
        // A new dialog is made on each round with the last title and template, so a refused title
        // can be corrected without starting again.
        TemplateDialog dialog(templates, chosen, title, w.window);
        if (dialog.exec() != QDialog::Accepted)
            return;
        title = dialog.title();
        chosen = dialog.chosenTemplate();
        if (title.isEmpty() || chosen.isEmpty())
            return;
        const QString refusal = titleRefusal(title);
        if (refusal.isEmpty())
            break;
        QMessageBox::warning(w.window, QStringLiteral("Titre refusé"),
                             QStringLiteral("La page « ") + title +
                                 QStringLiteral(" » ne peut pas être créée : ") + refusal +
                                 QStringLiteral("."));
    }
    startFromTemplate(chosen, title);
}

bool TemplateFlow::startFromTemplate(const QString &templateTitle, const QString &title)
{
    QString text;
    QString error;
    // The template is read before any tab is opened, so a failed read leaves the tabs as they
    // were. The title is not checked here: createFromTemplate() does that before calling.
    if (!w.wiki->store().readText(templateTitle, &text, &error)) {
        QMessageBox::warning(w.window, QStringLiteral("Modèle illisible"),
                             QStringLiteral("Le modèle « ") + templateTitle +
                                 QStringLiteral(" » n'a pas pu être lu : ") + error +
                                 QStringLiteral("."));
        return false;
    }
    // The clock is read once, so the date and the time belong to the same moment even around
    // midnight.
    const QDateTime now = QDateTime::currentDateTime();
    openStartedPage(w.tabs, title, fillTemplate(text, {title, now.date(), now.time()}));
    return true;
}
