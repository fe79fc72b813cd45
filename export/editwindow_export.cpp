// The HTML export: slots of the main window.
#include "app/editwindow.h"
#include "ui_editwindow.h"

#include "export/exportdialog.h"
#include "export/htmlexport.h"

#include <QFileDialog>
#include <QMessageBox>
#include <QProgressDialog>

static ExportOptions optionsOf(const exportDialog &dialog)
{
    ExportOptions options;
    options.categoriesLinks = dialog.categoriesLinks();
    options.nameTitle = dialog.nameTitle();
    options.wikiName = dialog.wikiName();
    options.nameTop = dialog.nameTop();
    options.indexLink = dialog.indexLink();
    options.linksPage = dialog.linksPage();
    return options;
}

// Picks the destination, then leaves the options and the writing to the overload that takes a
// folder. Choosing the wiki's own folder needs a further answer first.
void EditWindow::exportWiki()
{
    const QString folder = QFileDialog::getExistingDirectory(
        this, QStringLiteral("Choisir un dossier pour exporter le wiki"), QString(),
        QFileDialog::ShowDirsOnly);
    // An empty path means that the folder dialog was cancelled.
    if (folder.isEmpty())
        return;
    if (!isSameFolder(folder, wikiDir)) {
        exportWiki(folder);
        return;
    }
    const QMessageBox::StandardButton answer = QMessageBox::question(
        this, QStringLiteral("Collision"),
        QStringLiteral("Le dossier d'export que vous avez choisi est le même que celui "
                       "d'édition et cela pourrait poser des problèmes par la suite.\n"
                       "Voulez-vous changer de dossier d'export ?"),
        QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, QMessageBox::NoButton);
    // Yes starts over with a new folder choice, No exports into the wiki's folder after all, and
    // Cancel or closing the box ends here with nothing written.
    if (answer == QMessageBox::Yes)
        exportWiki();
    else if (answer == QMessageBox::No)
        exportWiki(wikiDir);
}

// Cancelling the options dialog returns before any page is written.
void EditWindow::exportWiki(QString destination)
{
    exportDialog dialog(this);
    if (dialog.exec() == QDialog::Rejected)
        return;
    const ExportOptions options = optionsOf(dialog);

    QProgressDialog progress(QStringLiteral("Pages exportées :"), QStringLiteral(""), 0,
                             pageFiles.size(), this);
    progress.setValue(0);
    // Removes the button: the progress callback returns nothing, so it could not tell the export
    // to stop.
    progress.setCancelButton(nullptr);
    progress.setWindowTitle(QStringLiteral("Pluvo - Export"));

    // Failures are gathered and reported together at the end. The callback's count runs against
    // pageFiles.size(), the maximum given to the progress dialog.
    const QVector<ExportFailure> failures =
        exportWikiPages(wikiDir, pageFiles, pageCategories, destination, options,
                        [&progress](int done) { progress.setValue(done); });

    // An empty list means that every page was written.
    if (failures.isEmpty()) {
        QMessageBox::information(this, QStringLiteral("Exporté !"),
                                 QStringLiteral("Exportation terminée !"), QMessageBox::Ok,
                                 QMessageBox::NoButton);
    } else {
        QMessageBox::warning(this, QStringLiteral("Exportation incomplète"),
                             exportFailureReport(failures, pageFiles.size()), QMessageBox::Ok,
                             QMessageBox::NoButton);
    }
}
