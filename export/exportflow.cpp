/*
 * Leads the user through an HTML export: folder, options, writing with a progress dialog, then a
 * closing box that sums up the result. exportWikiInteractively settles the destination and passes
 * it to exportWikiTo, which does the work. Page failures and attachment failures are collected
 * along the way and reported together at the end. The returned outcome tells the caller whether an
 * export ran at all and how many pages it wrote.
 */
#include "export/exportflow.h"

#include "core/attachments.h"
#include "core/fileerror.h"
#include "core/frenchcount.h"
#include "core/wiki.h"
#include "export/exportdialog.h"
#include "export/htmlexport.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QProgressDialog>
#include <QPushButton>
#include <QUrl>

#include <cerrno>

namespace {

// The destination folder, made with its parents when it is missing.
bool makeDestination(const QString &destination, QString *error)
{
    // A symbolic link to a folder passes too, as QFileInfo follows links here.
    const QFileInfo folder(destination);
    if (folder.isDir())
        return true;
    // Something else, such as a plain file, already has this name, and mkpath could not make a
    // folder there.
    if (folder.exists())
        return failWith(error, QStringLiteral("ce n'est pas un dossier"));
    // Cleared so that a value left by an earlier call is not reported as the cause when mkpath
    // fails without setting errno.
    errno = 0;
    if (QDir().mkpath(destination))
        return true;
    return failWith(error, QStringLiteral("le dossier n'a pas pu être créé (") +
                               fileErrorText(errno, QStringLiteral("erreur inconnue")) +
                               QLatin1Char(')'));
}

// The end of an export: its box, and the folder opened by the file manager when asked.
void showEnd(QWidget *parent, QMessageBox::Icon icon, const QString &title, const QString &text,
             const QString &details, const QString &destination, bool openable)
{
    QMessageBox box(icon, title, text, QMessageBox::Ok, parent);
    box.setObjectName(QStringLiteral("exportEndBox"));
    box.setInformativeText(details);
    // Stays null when the folder is not offered, and the test after exec() relies on that.
    QPushButton *open = nullptr;
    if (openable) {
        open = box.addButton(QStringLiteral("&Ouvrir le dossier"), QMessageBox::ActionRole);
        open->setObjectName(QStringLiteral("openFolderButton"));
    }
    box.setDefaultButton(QMessageBox::Ok);
    box.exec();
    // A button added by hand has no standard code to compare with the result of exec(), so the
    // clicked button itself is compared. The path is made absolute because a file URL needs one.
    if (open && box.clickedButton() == open)
        QDesktopServices::openUrl(QUrl::fromLocalFile(QDir(destination).absolutePath()));
}

} // namespace

// With 3 exported, 1 failed and "/tmp/out" this gives "3 pages exportées dans /tmp/out, 1 en
// échec". There is no final full stop; the caller adds it.
QString exportedMessage(int exported, int failed, const QString &destination)
{
    QString message = frenchCounted(exported, QStringLiteral("page exportée"),
                                    QStringLiteral("pages exportées")) +
                      QStringLiteral(" dans ") + QDir::toNativeSeparators(destination);
    if (failed > 0)
        message += QStringLiteral(", ") + frenchCount(failed) + QStringLiteral(" en échec");
    return message;
}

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

// A default outcome, with ran false, is returned when the user backs out at the folder choice or
// at the collision question.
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
    // Asks for a folder again by calling itself, so choosing the wiki's folder once more brings
    // the same question back.
    if (answer == QMessageBox::Yes)
        return exportWikiInteractively(parent, wiki);
    if (answer == QMessageBox::No)
        return exportWikiTo(parent, wiki, wiki.dir());
    return ExportOutcome();
}

ExportOutcome exportWikiTo(QWidget *parent, const Wiki &wiki, const QString &destination)
{
    exportDialog dialog(parent);
    // Comes before makeDestination, so cancelling the options leaves no new folder behind.
    if (dialog.exec() == QDialog::Rejected)
        return ExportOutcome();
    const ExportOptions options = optionsOf(dialog);
    const WikiModel &model = wiki.model();
    QString error;
    if (!makeDestination(destination, &error)) {
        QMessageBox::warning(parent, QStringLiteral("Exportation impossible"),
                             QStringLiteral("L'export n'a pas pu se faire dans « ") +
                                 QDir::toNativeSeparators(destination) + QStringLiteral(" » : ") +
                                 error + QLatin1Char('.'));
        return ExportOutcome();
    }

    QProgressDialog progress(QStringLiteral("Pages exportées :"), QStringLiteral(""), 0,
                             model.pageFiles.size(), parent);
    progress.setValue(0);
    // The export cannot be interrupted: there is no button, and the callback passes a count
    // without returning an answer.
    progress.setCancelButton(nullptr);
    progress.setWindowTitle(QStringLiteral("Pluvo - Export"));

    const QVector<ExportFailure> failures =
        exportWikiPages(wiki.store(), model.pageFiles, model.pageCategories, destination, options,
                        [&progress](int done) { progress.setValue(done); });

    // The pictures and files of the pages go beside them, where their relative links lead.
    QStringList fileFailures;
    // Runs even if pages failed. Its own failures go to a separate list and do not change the page
    // counts.
    copyAttachments(wiki.dir(), destination, &fileFailures);

    // Starts with the model's own remarks; the files that were not copied follow after a blank
    // line, or come first if there were no remarks.
    QString notes = modelNotes(model);
    if (!fileFailures.isEmpty())
        notes += (notes.isEmpty() ? QString() : QStringLiteral("\n\n")) +
                 QStringLiteral("Fichiers des pages non copiés :\n") +
                 fileFailures.join(QLatin1Char('\n'));
    // Counts one failure per page: 10 page files with 2 failures give 8 exported.
    const int exported = model.pageFiles.size() - failures.size();
    QString details = exportedMessage(exported, failures.size(), destination) + QLatin1Char('.');
    // Full success also requires that no page name was invalid and every attachment was copied.
    // Other notes do not spoil it and are added to the details.
    if (failures.isEmpty() && model.invalidNames == 0 && fileFailures.isEmpty()) {
        if (!notes.isEmpty())
            details += QStringLiteral("\n\n") + notes;
        showEnd(parent, QMessageBox::Information, QStringLiteral("Exporté !"),
                QStringLiteral("Exportation terminée !"), details, destination, exported > 0);
    } else {
        // Stays empty when all pages were written and something else went wrong; the notes then
        // open the report without a leading blank line.
        QString report =
            failures.isEmpty() ? QString() : exportFailureReport(failures, model.pageFiles.size());
        if (!notes.isEmpty())
            report += (report.isEmpty() ? QString() : QStringLiteral("\n\n")) + notes;
        // The folder can be opened after a partial failure too, as long as at least one page is in
        // it.
        showEnd(parent, QMessageBox::Warning, QStringLiteral("Exportation incomplète"), report,
                details, destination, exported > 0);
    }
    ExportOutcome outcome;
    // Set even if every page failed, so callers have to look at failed as well. That number covers
    // pages, not attachments.
    outcome.ran = true;
    outcome.failed = failures.size();
    outcome.exported = exported;
    outcome.destination = destination;
    return outcome;
}
