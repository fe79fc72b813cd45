// The generated index page: a slot of the main window.
#include "app/editwindow.h"
#include "ui_editwindow.h"

#include "editor/pagefile.h"
#include "export/indexpage.h"

#include <QMessageBox>

// Builds the index from the window's lists of categories and pages, writes it as an ordinary page,
// then shows it.
void EditWindow::generateIndex()
{
    const QString title = QStringLiteral("index");
    // The question is asked only when the check demands it, and any answer but Yes leaves the page
    // alone.
    if (indexNeedsConfirmation(wikiDir) &&
        QMessageBox::question(
            this, QStringLiteral("Remplacer la page « index » ?"),
            QStringLiteral("La page « index » existe déjà et n'a pas été générée par Pluvo : "
                           "elle a peut-être été écrite à la main.\nVoulez-vous la remplacer "
                           "par l'index généré ?"),
            QMessageBox::Yes | QMessageBox::No, QMessageBox::No) != QMessageBox::Yes)
        return;
    const QString text = indexPageText(categories.keys(), uncategorizedPages, pageFiles);
    QString error;
    const bool written = writePage(wikiDir, title, text, &error);
    if (!written) {
        QMessageBox::warning(this, QStringLiteral("Enregistrement impossible"),
                             QStringLiteral("La page « index » n'a pas pu être enregistrée : ") +
                                 error + QStringLiteral("."));
    }
    // closeTab acts on the current tab, so this order relies on openPage having made the index tab
    // current. Opening it again then reads the page anew instead of keeping a tab with the earlier
    // text.
    openPage(title);
    closeTab(ui->tabWidget->currentIndex());
    openPage(title);
    // A page that could not be written is not a page of the folder.
    if (written)
        pageSaved(title);
}
