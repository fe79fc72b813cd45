#include "export/exportflow.h"

#include "core/attachments.h"
#include "core/wiki.h"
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

ExportOutcome exportWikiInteractively(QWidget *parent, const Wiki &wiki)
{
    const QString folder = QFileDialog::getExistingDirectory(
        parent, QStringLiteral("Choisir un dossier pour exporter le wiki"), QString(),
        QFileDialog::ShowDirsOnly);
    if (folder.isEmpty())
        return ExportOutcome();
    if (!isSameFolder(folder, wiki.dir()))
        return exportWikiTo(parent, wiki, folder);
    const QMessageBox::StandardButton answer = QMessageBox::question(
        parent, QStringLiteral("Collision"),
        QStringLiteral("Le dossier d'export que vous avez choisi est le même que celui "
                       "d'édition et cela pourrait poser des problèmes par la suite.\n"
                       "Voulez-vous changer de dossier d'export ?"),
        QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, QMessageBox::NoButton);
    if (answer == QMessageBox::Yes)
        return exportWikiInteractively(parent, wiki);
    if (answer == QMessageBox::No)
        return exportWikiTo(parent, wiki, wiki.dir());
    return ExportOutcome();
}

ExportOutcome exportWikiTo(QWidget *parent, const Wiki &wiki, const QString &destination)
{
    exportDialog dialog(parent);
    if (dialog.exec() == QDialog::Rejected)
        return ExportOutcome();
    const ExportOptions options = optionsOf(dialog);
    const WikiModel &model = wiki.model();

    QProgressDialog progress(QStringLiteral("Pages exportées :"), QStringLiteral(""), 0,
                             model.pageFiles.size(), parent);
    progress.setValue(0);
    progress.setCancelButton(nullptr);
    progress.setWindowTitle(QStringLiteral("Pluvo - Export"));

    const QVector<ExportFailure> failures =
        exportWikiPages(wiki.store(), model.pageFiles, model.pageCategories, destination, options,
                        [&progress](int done) { progress.setValue(done); });

    // The pictures and files of the pages go beside them, where their relative links lead.
    QStringList fileFailures;
    copyAttachments(wiki.dir(), destination, &fileFailures);

    QString notes = modelNotes(model);
    if (!fileFailures.isEmpty())
        notes += (notes.isEmpty() ? QString() : QStringLiteral("\n\n")) +
                 QStringLiteral("Fichiers des pages non copiés :\n") +
                 fileFailures.join(QLatin1Char('\n'));
    if (failures.isEmpty() && model.invalidNames == 0 && fileFailures.isEmpty()) {
        QMessageBox::information(parent, QStringLiteral("Exporté !"),
                                 notes.isEmpty()
                                     ? QStringLiteral("Exportation terminée !")
                                     : QStringLiteral("Exportation terminée !\n\n") + notes,
                                 QMessageBox::Ok, QMessageBox::NoButton);
    } else {
        QString report =
            failures.isEmpty() ? QString() : exportFailureReport(failures, model.pageFiles.size());
        if (!notes.isEmpty())
            report += (report.isEmpty() ? QString() : QStringLiteral("\n\n")) + notes;
        QMessageBox::warning(parent, QStringLiteral("Exportation incomplète"), report,
                             QMessageBox::Ok, QMessageBox::NoButton);
    }
    ExportOutcome outcome;
    outcome.ran = true;
    outcome.failed = failures.size();
    outcome.exported = model.pageFiles.size() - outcome.failed;
    outcome.destination = destination;
    return outcome;
}
