/*
 * Builds the editing, page and help menus around those the window already has, and the texts of
 * the help dialogs. The constructor finds the window's menus and actions by object name, so these
 * must exist before it runs; it then moves the page and tab actions out of the wiki menu. follow()
 * sets which entries are enabled from the current tab, each time the editing or page menu opens. A
 * chosen entry looks up the current page again and acts through its text, its actions or its
 * buttons, except the zoom, which is shared.
 */
#include "app/menus.h"

#include "app/pagefocus.h"
#include "app/pagetabs.h"
#include "editor/pagezoom.h"
#include "editor/wtextzone.h"

#include <QAbstractButton>
#include <QAction>
#include <QDialog>
#include <QDialogButtonBox>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QTextBrowser>
#include <QVBoxLayout>

namespace {

// Gives the text as the menu shows it: "Rec&hercher" becomes "Rechercher", and "A && B" becomes "A
// & B".
QString withoutMnemonic(QString text)
{
    // A doubled "&" stands for a real one. It is set aside as \x01 while the single ones are
    // removed, else both its halves would go too.
    text.replace(QStringLiteral("&&"), QStringLiteral("\x01"));
    text.remove(QLatin1Char('&'));
    text.replace(QLatin1Char('\x01'), QLatin1Char('&'));
    return text;
}

// Removes the separators that lead, end or follow another: what moved out leaves no gap.
void tidySeparators(QMenu *menu)
{
    // Starting as true makes a leading separator count as one that follows another. With
    // separator, A, separator, separator, B, separator, the loop leaves A, separator, B,
    // separator, and the check after it drops the last one. actions() returns a copy of the list,
    // so removing from the menu does not disturb the loop.
    bool lastWasSeparator = true;
    QAction *last = nullptr;
    for (QAction *action : menu->actions()) {
        if (action->isSeparator() && lastWasSeparator) {
            menu->removeAction(action);
            continue;
        }
        lastWasSeparator = action->isSeparator();
        last = action;
    }
    if (last && last->isSeparator())
        menu->removeAction(last);
}

// The bar owns the menu. A null `before` puts it at the end of the bar, and the object name lets
// findChild() reach it later.
QMenu *addMenu(QMenuBar *bar, QAction *before, const char *name, const QString &title)
{
    auto *menu = new QMenu(title, bar);
    menu->setObjectName(QLatin1String(name));
    bar->insertMenu(before, menu);
    return menu;
}

// A dialog that shows a rich text, with a button to close it.
void showHelp(QWidget *parent, const char *name, const QString &title, const QString &text)
{
    QDialog dialog(parent);
    dialog.setObjectName(QLatin1String(name));
    dialog.setWindowTitle(title);
    auto *browser = new QTextBrowser(&dialog);
    browser->setObjectName(QStringLiteral("helpText"));
    // A click on a link must not make the browser load another document in place of the help.
    browser->setOpenLinks(false);
    browser->setHtml(text);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Close, &dialog);
    // The Close button has the reject role, so it comes out as rejected() and not accepted().
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    auto *layout = new QVBoxLayout(&dialog);
    layout->addWidget(browser);
    layout->addWidget(buttons);
    dialog.resize(560, 480);
    // Blocks until the dialog is closed; the browser, the buttons and the layout are then
    // destroyed with the dialog on the stack.
    dialog.exec();
}

// Both cells are escaped, so callers pass plain text: "<b>Gras</b>" is shown with its tags instead
// of in bold.
QString row(const QString &first, const QString &second)
{
    return QStringLiteral("<tr><td>") + first.toHtmlEscaped() + QStringLiteral("</td><td>") +
           second.toHtmlEscaped() + QStringLiteral("</td></tr>");
}

// The rows go in as they are: they must be HTML already, as row() makes them.
QString table(const QString &rows)
{
    return QStringLiteral("<table cellspacing=\"0\" cellpadding=\"4\" border=\"1\">") + rows +
           QStringLiteral("</table>");
}

} // namespace

// Walks the menus placed directly on the bar and one level of entries in each; what is inside a
// submenu is not listed. An entry without keys is left out, and so is one whose only key is the
// Backtab form skipped below.
QVector<MenuKey> menuKeys(const QMenuBar *bar)
{
    QVector<MenuKey> keys;
    for (const QAction *menuAction : bar->actions()) {
        const QMenu *menu = menuAction->menu();
        if (!menu)
            continue;
        for (const QAction *action : menu->actions()) {
            QStringList sequences;
            for (const QKeySequence &key : action->shortcuts()) {
                // Backtab is how Shift+Tab comes from the keyboard: the same key.
                if (key[0] == int(Qt::CTRL | Qt::SHIFT | Qt::Key_Backtab))
                    continue;
                sequences << key.toString(QKeySequence::PortableText);
            }
            // One row for each entry, however many keys it has: the zoom in entry, with two, gives
            // "Ctrl++, Ctrl+=".
            if (!sequences.isEmpty())
                keys.append({withoutMnemonic(menu->title()), withoutMnemonic(action->text()),
                             sequences.join(QStringLiteral(", "))});
        }
    }
    return keys;
}

// The first table comes from the menus as they are now, so a new entry with keys shows up by
// itself. A row reads "Ctrl+H", then the menu and the entry parted by " > ".
QString keysHelpText(const QMenuBar *bar)
{
    QString rows;
    for (const MenuKey &key : menuKeys(bar))
        rows += row(key.keys, key.menu + QStringLiteral(" > ") + key.entry);
    // These keys belong to no menu entry, so menuKeys() cannot find them: the rows must be kept in
    // step by hand.
    QString others;
    others += row(QStringLiteral("Entrée"),
                  QStringLiteral("dans la liste des pages : ouvrir la page choisie"));
    others += row(QStringLiteral("Suppr"),
                  QStringLiteral("dans la liste des pages : mettre la page choisie à la "
                                 "corbeille"));
    others += row(QStringLiteral("Échap"), QStringLiteral("fermer la recherche dans la page"));
    return QStringLiteral("<p>Les touches des menus :</p>") + table(rows) +
           QStringLiteral("<p>Et ailleurs :</p>") + table(others) +
           QStringLiteral("<p>Les touches de la page (Ctrl+D, Ctrl+S, Ctrl+F, le zoom…) "
                          "agissent sur la page de l'onglet courant. Renommer, supprimer, "
                          "l'historique, imprimer et le PDF agissent sur la page choisie dans "
                          "la liste des pages quand la liste a le clavier, sinon sur la page "
                          "de l'onglet courant.</p>");
}

// The markup in the first column is written as a user would type it; row() escapes it. Only the
// paragraphs around the table are read as HTML.
QString markupHelpText()
{
    QString rows;
    rows += row(QStringLiteral("[[Titre]]"), QStringLiteral("un lien vers la page « Titre »"));
    rows += row(QStringLiteral("[[Titre]]((texte))"),
                QStringLiteral("un lien vers la page « Titre » qui montre « texte »"));
    rows +=
        row(QStringLiteral("----"), QStringLiteral("seul sur sa ligne : une barre horizontale"));
    rows += row(QStringLiteral("##body##"),
                QStringLiteral("seul sur sa ligne : ce qui est au-dessus va dans un encart à "
                               "droite"));
    rows += row(QStringLiteral("<b>Gras</b>, <i>Italique</i>, <u>Souligné</u>"),
                QStringLiteral("du HTML : gras, italique, souligné"));
    rows += row(QStringLiteral("<span style=\"color:red\">couleur</span>"),
                QStringLiteral("du texte en couleur"));
    rows += row(QStringLiteral("une page « category_Nom »"),
                QStringLiteral("la catégorie « Nom » : les pages vers lesquelles elle a un lien "
                               "en font partie"));
    return QStringLiteral(
               "<p>Le texte d'une page est du HTML écrit à la main, avec en plus :</p>") +
           table(rows) +
           QStringLiteral("<p>Chaque retour à la ligne du texte est un retour à la ligne de la "
                          "page. Ctrl+D passe de la page au texte et revient.</p>");
}

// The order of the steps sets the order on screen: the editing and page menus are each inserted
// before the view menu, so the one added first stays on the left.
WindowMenus::WindowMenus(QMainWindow *window, PageTabs *tabs, PageFocus *focus)
    : QObject(window), window(window), tabs(tabs), focus(focus)
{
    QMenuBar *bar = window->menuBar();
    // Both menus are looked up once and used below without a test, so the window must have built
    // them under these names.
    auto *wikiMenu = window->findChild<QMenu *>(QStringLiteral("menuWiki"));
    auto *viewMenu = window->findChild<QMenu *>(QStringLiteral("menuAffichage"));

    // Alt+T: Alt+D is the welcome's « Découvrir l'exemple ».
    QMenu *editMenu =
        addMenu(bar, viewMenu->menuAction(), "menuEdition", QStringLiteral("Édi&tion"));
    undoAction = addPageEntry(editMenu, "actionAnnuler", QStringLiteral("&Annuler"),
                              {QKeySequence(Qt::CTRL | Qt::Key_Z)}, &WindowMenus::undo);
    redoAction = addPageEntry(editMenu, "actionRetablir", QStringLiteral("&Rétablir"),
                              {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z)}, &WindowMenus::redo);
    editMenu->addSeparator();
    addPageEntry(editMenu, "actionRechercher", QStringLiteral("Rec&hercher dans la page…"),
                 {QKeySequence(Qt::CTRL | Qt::Key_F)}, &WindowMenus::find);
    addPageEntry(editMenu, "actionOccurrence_suivante", QStringLiteral("Occurrence &suivante"),
                 {QKeySequence(Qt::Key_F3)}, &WindowMenus::findNext);
    addPageEntry(editMenu, "actionOccurrence_precedente", QStringLiteral("Occurrence &précédente"),
                 {QKeySequence(Qt::SHIFT | Qt::Key_F3)}, &WindowMenus::findPrevious);
    addPageEntry(editMenu, "actionRemplacer_dans_la_page", QStringLiteral("R&emplacer…"),
                 {QKeySequence(Qt::CTRL | Qt::Key_H)}, &WindowMenus::replace);
    editMenu->addSeparator();
    addPageEntry(editMenu, "actionZoom_avant", QStringLiteral("&Zoom avant"),
                 {QKeySequence(Qt::CTRL | Qt::Key_Plus), QKeySequence(Qt::CTRL | Qt::Key_Equal)},
                 &WindowMenus::zoomIn);
    addPageEntry(editMenu, "actionZoom_arriere", QStringLiteral("Zoom a&rrière"),
                 {QKeySequence(Qt::CTRL | Qt::Key_Minus)}, &WindowMenus::zoomOut);
    addPageEntry(editMenu, "actionTaille_normale_du_texte", QStringLiteral("Taille &normale"),
                 {QKeySequence(Qt::CTRL | Qt::Key_0)}, &WindowMenus::zoomReset);

    QMenu *pageMenu = addMenu(bar, viewMenu->menuAction(), "menuPage", QStringLiteral("&Page"));
    addPageEntry(pageMenu, "actionModifier_ou_voir_la_page",
                 QStringLiteral("&Modifier ou voir la page"), {QKeySequence(Qt::CTRL | Qt::Key_D)},
                 &WindowMenus::switchMode);
    saveAction = addPageEntry(pageMenu, "actionEnregistrer", QStringLiteral("&Enregistrer"),
                              {QKeySequence(Qt::CTRL | Qt::Key_S)}, &WindowMenus::save);
    // The entries of the page, from « Wiki » or from the window's keys, in this order.
    const QList<QList<const char *>> pageGroups{
        {"actionInserer_une_image_un_fichier"},
        {"actionRenommer_la_page", "actionSupprimer_la_page", "actionAnnuler_le_renommage",
         "actionHistorique_de_la_page"},
        {"actionImprimer", "actionExporter_la_page_en_PDF"},
        {"actionOnglet_suivant", "actionOnglet_precedent", "actionFermer_l_onglet"}};
    // Each group starts with a separator, even when none of its actions is found; tidySeparators()
    // removes the spare ones afterwards.
    for (const QList<const char *> &group : pageGroups) {
        pageMenu->addSeparator();
        for (const char *name : group) {
            // An action that the window does not have is skipped, and the others keep their order.
            if (QAction *action = windowAction(name)) {
                // An action can be in several menus at once, so adding it to the page menu would
                // not take it out of this one. Its keys and connections stay with it.
                wikiMenu->removeAction(action);
                pageMenu->addAction(action);
            }
        }
    }
    // Both menus are tidied once all the moves are done, as taking actions out can leave
    // separators side by side in the wiki menu.
    tidySeparators(wikiMenu);
    tidySeparators(pageMenu);
    if (QAction *quit = windowAction("actionQuitter")) {
        wikiMenu->addSeparator();
        // addAction() moves an action that the menu already holds to the end, so it does not
        // appear twice.
        wikiMenu->addAction(quit);
    }

    QMenu *helpMenu = addMenu(bar, nullptr, "menuAide", QStringLiteral("A&ide"));
    QAction *keys = helpMenu->addAction(QStringLiteral("&Raccourcis clavier"));
    keys->setObjectName(QStringLiteral("actionRaccourcis_clavier"));
    keys->setShortcut(QKeySequence(Qt::Key_F1));
    // Unlike the page entries, this one does hold its key: F1 opens the help wherever the keyboard
    // is in the window.
    keys->setShortcutContext(Qt::WindowShortcut);
    connect(keys, &QAction::triggered, this, &WindowMenus::showKeysHelp);
    QAction *markup = helpMenu->addAction(QStringLiteral("&Mise en forme des pages"));
    markup->setObjectName(QStringLiteral("actionMise_en_forme_des_pages"));
    connect(markup, &QAction::triggered, this, &WindowMenus::showMarkupHelp);

    // Between two openings the entries may lag behind the page, which is why the commands test the
    // page again. The call below sets the first state.
    connect(editMenu, &QMenu::aboutToShow, this, &WindowMenus::follow);
    connect(pageMenu, &QMenu::aboutToShow, this, &WindowMenus::follow);
    follow();
}

// Searches everything below the window, so a name has to be unique there. Returns null when there
// is no such action.
QAction *WindowMenus::windowAction(const char *name) const
{
    return window->findChild<QAction *>(QLatin1String(name));
}

// The keys belong to the page (its buttons, its text, its find bar), which acts on them when it
// has the keyboard; the entry only shows them, and runs the command when chosen in the menu. An
// entry that held the keys for the whole window would take them from the page.
QAction *WindowMenus::addPageEntry(QMenu *menu, const char *name, const QString &text,
                                   const QList<QKeySequence> &keys, void (WindowMenus::*command)())
{
    QAction *action = menu->addAction(text);
    action->setObjectName(QLatin1String(name));
    action->setShortcuts(keys);
    action->setShortcutContext(Qt::WidgetShortcut);
    connect(action, &QAction::triggered, this, command);
    // Kept so that follow() can switch all the page entries together.
    pageEntries.append(action);
    return action;
}

// Sets every page entry by whether there is a page, then narrows undo, redo and save; this order
// matters, as the loop covers those three too. A page in view mode leaves find enabled and save
// disabled; with no tab, all are disabled.
void WindowMenus::follow()
{
    WTextZone *page = tabs->currentEditor();
    for (QAction *action : qAsConst(pageEntries))
        action->setEnabled(page != nullptr);
    // The page is tested first because isEditing() uses its argument without a test.
    const bool editing = page && isEditing(page);
    const QTextDocument *text =
        page ? page->findChild<QPlainTextEdit *>(QStringLiteral("plainTextEdit"))->document()
             : nullptr;
    undoAction->setEnabled(editing && text && text->isUndoAvailable());
    redoAction->setEnabled(editing && text && text->isRedoAvailable());
    saveAction->setEnabled(editing);
}

// Does nothing in view mode. isEditing() is true only when the text widget exists, so it can be
// used here directly; the keyboard then goes back to the text.
void WindowMenus::undo()
{
    WTextZone *page = tabs->currentEditor();
    if (page && isEditing(page)) {
        page->findChild<QPlainTextEdit *>(QStringLiteral("plainTextEdit"))->undo();
        focus->focusCurrentPage();
    }
}

// Keeps to the same conditions as undo().
void WindowMenus::redo()
{
    WTextZone *page = tabs->currentEditor();
    if (page && isEditing(page)) {
        page->findChild<QPlainTextEdit *>(QStringLiteral("plainTextEdit"))->redo();
        focus->focusCurrentPage();
    }
}

// The command of the page's own key, on the current page.
void WindowMenus::triggerPageAction(const char *name)
{
    WTextZone *page = tabs->currentEditor();
    if (!page)
        return;
    // The search starts at the current page, so it finds that page's own action and not the same
    // one in another tab. An unknown name does nothing.
    if (auto *action = page->findChild<QAction *>(QLatin1String(name)))
        action->trigger();
}

void WindowMenus::find()
{
    // This is the name of the page's action; the menu entry has another, "actionRechercher".
    triggerPageAction("actionRechercher_dans_la_page");
}

void WindowMenus::findNext()
{
    triggerPageAction("actionSuivant");
}

void WindowMenus::findPrevious()
{
    triggerPageAction("actionPrecedent");
}

void WindowMenus::replace()
{
    triggerPageAction("actionRemplacer");
}

// The step belongs to the single PageZoom instance and not to a page, so the current page is not
// looked up. Zooming in and out move it by one, and 0 is the normal size.
void WindowMenus::zoomIn()
{
    PageZoom::instance()->setStep(PageZoom::instance()->step() + 1);
}

void WindowMenus::zoomOut()
{
    PageZoom::instance()->setStep(PageZoom::instance()->step() - 1);
}

void WindowMenus::zoomReset()
{
    PageZoom::instance()->setStep(0);
}

// What Ctrl+D does: the button of the other mode.
void WindowMenus::switchMode()
{
    WTextZone *page = tabs->currentEditor();
    if (!page)
        return;
    // The button to press is that of the mode the page is not in: "viewButton" while editing,
    // "editButton" otherwise.
    auto *button = page->findChild<QAbstractButton *>(
        isEditing(page) ? QStringLiteral("viewButton") : QStringLiteral("editButton"));
    // A click, rather than a direct change of mode, also runs what else is connected to the
    // button, such as PageFocus giving the keyboard to the new mode.
    if (button && button->isEnabled())
        button->click();
}

// Saves in edit mode only, the same condition that enables the entry in follow().
void WindowMenus::save()
{
    WTextZone *page = tabs->currentEditor();
    if (page && isEditing(page))
        page->saveText();
}

// The text is built again at each opening, so it lists the keys the menus have at that time.
void WindowMenus::showKeysHelp()
{
    showHelp(window, "keysHelp", QStringLiteral("Raccourcis clavier"),
             keysHelpText(window->menuBar()));
}

void WindowMenus::showMarkupHelp()
{
    showHelp(window, "markupHelp", QStringLiteral("Mise en forme des pages"), markupHelpText());
}
