// pluvo-export: exports a wiki folder to HTML without a display, for scripts and cron jobs.
// Its files are those of the main window's export with the same options.
#include "common/commandline.h"
#include "common/filesizesignal.h"
#include "core/attachments.h"
#include "core/fileerror.h"
#include "core/frenchcount.h"
#include "core/pagestore.h"
#include "core/wikimodel.h"
#include "export/htmlexport.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <cerrno>
#include <cstdio>
#include <unistd.h>

namespace {

// Exports the pages of a wiki folder as HTML, copies the files they use, and turns the outcome
// into an exit code. The checks in main go from harmless to lasting: the source is examined first,
// then whether both folders are the same, and only then is the destination created and probed. The
// page model is loaded once the folders have passed. From there on nothing stops the run early:
// page failures and file failures are gathered in lists, told afterwards, and weighed together at
// the end.
enum ExitCode
{
    Success = 0,
    Failure = 1,
    UsageError = 2
};

// Why a folder cannot be listed, or an empty string when it can.
QString unreadableFolderReason(const QString &path)
{
    // Only an existing path that is no folder is answered here, with a precise text. A path that
    // does not exist goes on to canList, and the reason it gives is the one shown.
    const QFileInfo info(path);
    if (info.exists() && !info.isDir())
        return QStringLiteral("ce n'est pas un dossier");
    QString reason;
    if (!PageStore(path).canList(&reason))
        return reason;
    return QString();
}

// Creates the destination when missing and checks that files can be created in it.
QString unwritableFolderReason(const QString &path)
{
    const QFileInfo info(path);
    if (info.exists() && !info.isDir())
        return QStringLiteral("ce n'est pas un dossier");
    if (!info.exists()) {
        // errno keeps its value until something sets it, so it is cleared first: otherwise an
        // error left by an earlier call could be given as the reason for this one.
        errno = 0;
        // mkpath also creates the missing parents. The folder stays in place if a later step
        // fails.
        if (!QDir().mkpath(path))
            return QStringLiteral("impossible de le créer : ") +
                   fileErrorText(errno, QStringLiteral("erreur inconnue"));
    }
    // Creating a real file tests what permission bits alone do not tell, such as a file system
    // mounted read-only. Qt replaces the X's to get an unused name and removes the file when probe
    // goes out of scope, so the check leaves nothing behind.
    QTemporaryFile probe(path + QStringLiteral("/.pluvo-export-XXXXXX"));
    errno = 0;
    if (!probe.open())
        return QStringLiteral("impossible d'y écrire : ") +
               fileErrorText(errno, probe.errorString());
    return QString();
}

// A bar on standard error, redrawn only when it changes.
class ProgressBar
{
public:
    // total may be 0; show() then treats the work as complete instead of dividing by it.
    explicit ProgressBar(int total) : total(total) {}

    void show(int done)
    {
        // The product is computed in 64 bits because done * 1000 overflows a 32-bit int beyond
        // about 2.1 million pages. The division rounds down: 1 page of 3 gives 333.
        const int permille = total > 0 ? int(qint64(done) * 1000 / total) : 1000;
        // The comparison is in thousandths, so with 5000 pages the line is redrawn once every 5
        // pages, and the count it shows stays still in between.
        if (permille == shown)
            return;
        shown = permille;
        const int width = 30;
        // 333 thousandths give 333 * 30 / 1000 = 9 filled cells and 21 dashes, shown as 33 %. As
        // long as done stays between 0 and total, filled stays between 0 and width and the second
        // length is never negative.
        const int filled = permille * width / 1000;
        const QByteArray bar = QByteArray(filled, '#') + QByteArray(width - filled, '-');
        // The carriage return goes back to the start of the line and no newline follows, so each
        // drawing covers the previous one.
        std::fprintf(stderr, "\r[%s] %3d %% (%d/%d)", bar.constData(), permille / 10, done, total);
        std::fflush(stderr);
    }

    // The drawings leave the cursor on the bar's line; without this newline the next message would
    // be glued to it.
    void finish() { std::fputc('\n', stderr); }

private:
    int total;
    // -1 is no possible progress value, so the first call draws even when it shows 0 %.
    int shown = -1;
};

} // namespace

int main(int argc, char *argv[])
{
    // Both calls come before Qt starts and before anything is written, so they hold for the whole
    // run.
    ignoreFileSizeSignal();
    ignoreBrokenPipeSignal();
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("pluvo-export"));
    QCoreApplication::setApplicationVersion(QStringLiteral(PLUVO_VERSION));

    // Qt's catalogue and the French texts of the command line come before any option.
    CommandLine commandLine(QStringLiteral(
        "Exporte un wiki Pluvo en pages HTML liées entre elles, une par page du wiki, sans "
        "affichage.\nLes fichiers sont ceux de « Exporter en HTML » de Pluvo avec les mêmes "
        "options.\n\nCode de sortie : 0 quand toutes les pages ont été exportées, 1 en cas "
        "d'échec (le message donne le chemin et la raison), 2 pour une ligne de commande "
        "incorrecte."));
    QCommandLineParser &parser = commandLine.parser;
    const QCommandLineOption nameOption(QStringLiteral("name"),
                                        QStringLiteral("Nom du wiki (vide par défaut)."),
                                        QStringLiteral("NOM"));
    const QCommandLineOption noNameInTitleOption(
        QStringLiteral("no-name-in-title"),
        QStringLiteral("Ne pas afficher le nom du wiki dans le titre des pages."));
    const QCommandLineOption noCategoriesOption(
        QStringLiteral("no-categories"),
        QStringLiteral("Ne pas afficher de lien vers les catégories des pages."));
    const QCommandLineOption noHeadingOption(
        QStringLiteral("no-heading"),
        QStringLiteral("Ne pas afficher le nom du wiki en haut des pages."));
    const QCommandLineOption noHeadingLinkOption(
        QStringLiteral("no-heading-link"),
        QStringLiteral("Le nom du wiki en haut des pages n'est pas un lien."));
    const QCommandLineOption linksPageOption(
        QStringLiteral("links-page"),
        QStringLiteral("Page vers laquelle pointe le nom du wiki en haut des pages "
                       "(par défaut : index)."),
        QStringLiteral("PAGE"), QStringLiteral("index"));
    const QCommandLineOption forceOption(
        QStringLiteral("force"),
        QStringLiteral("Exporter même si DEST_DIR est le dossier du wiki lui-même (les "
                       "fichiers HTML sont alors écrits à côté des pages)."));
    parser.addOptions({nameOption, noNameInTitleOption, noCategoriesOption, noHeadingOption,
                       noHeadingLinkOption, linksPageOption, forceOption});
    parser.addPositionalArgument(QStringLiteral("WIKI_DIR"),
                                 QStringLiteral("Le dossier du wiki à exporter."));
    parser.addPositionalArgument(
        QStringLiteral("DEST_DIR"),
        QStringLiteral("Le dossier où écrire les fichiers HTML, créé s'il n'existe pas."));

    // A negative value means that the run goes on. Zero or more is already the exit code of the
    // process.
    const int exitCode = commandLine.process();
    if (exitCode >= 0)
        return exitCode;
    const QStringList arguments = parser.positionalArguments();
    if (arguments.size() != 2) {
        CommandLine::printError(QStringLiteral("il faut un dossier de wiki et un dossier d'export "
                                               "(voir --help)."));
        return UsageError;
    }
    const QString wikiDir = arguments.at(0);
    const QString destination = arguments.at(1);

    ExportOptions options;
    options.wikiName = parser.value(nameOption);
    // The switches are negative and the fields positive, hence the inversions: with no switch
    // given, these four fields are true.
    options.nameTitle = !parser.isSet(noNameInTitleOption);
    options.categoriesLinks = !parser.isSet(noCategoriesOption);
    options.nameTop = !parser.isSet(noHeadingOption);
    options.indexLink = !parser.isSet(noHeadingLinkOption);
    options.linksPage = parser.value(linksPageOption);

    // In both folder checks an empty reason means that the folder can be used.
    QString reason = unreadableFolderReason(wikiDir);
    if (!reason.isEmpty()) {
        CommandLine::printError(QStringLiteral("dossier du wiki ") + CommandLine::quoted(wikiDir) +
                                QStringLiteral(" : ") + reason + QLatin1Char('.'));
        return Failure;
    }
    // This comes before the destination is probed, so a refused export creates nothing. With
    // --force the folders are not compared at all.
    if (!parser.isSet(forceOption) && isSameFolder(wikiDir, destination)) {
        CommandLine::printError(
            QStringLiteral("le dossier d'export ") + CommandLine::quoted(destination) +
            QStringLiteral(" est le dossier du wiki lui-même : les fichiers HTML "
                           "seraient écrits à côté des pages. Ajoutez --force pour "
                           "exporter quand même."));
        return Failure;
    }
    reason = unwritableFolderReason(destination);
    if (!reason.isEmpty()) {
        CommandLine::printError(QStringLiteral("dossier d'export ") +
                                CommandLine::quoted(destination) + QStringLiteral(" : ") + reason +
                                QLatin1Char('.'));
        return Failure;
    }

    const PageStore store(wikiDir);
    const WikiModel model = loadWikiModel(store);
    const int pageCount = model.pageFiles.size();
    // When standard error goes to a file or a pipe, as under cron, neither the bar nor the final
    // count is written.
    const bool terminal = isatty(STDERR_FILENO);
    ProgressBar bar(pageCount);
    ExportProgress progress;
    // The lambda keeps a reference to bar, which lives in main and so outlasts the export. Without
    // a terminal, progress stays an empty function.
    if (terminal)
        progress = [&bar](int done) { bar.show(done); };
    const QVector<ExportFailure> failures = exportWikiPages(
        store, model.pageFiles, model.pageCategories, destination, options, progress);
    if (terminal && pageCount > 0)
        bar.finish();

    // The pictures and files of the pages go beside them, where their relative links lead.
    QStringList fileFailures;
    // The copy is made even when pages have failed, so that the pages that were written still find
    // their files.
    copyAttachments(wikiDir, destination, &fileFailures);
    for (const QString &failure : fileFailures)
        CommandLine::printError(QStringLiteral("fichier des pages non copié : ") + failure +
                                QLatin1Char('.'));

    for (const ExportFailure &failure : failures) {
        // Any stage other than Reading is told as a failure to write.
        const QString what = failure.stage == ExportFailure::Reading
                                 ? QStringLiteral("lecture de ")
                                 : QStringLiteral("écriture de ");
        CommandLine::printError(what + CommandLine::quoted(failure.path) +
                                QStringLiteral(" impossible : ") + failure.reason +
                                QLatin1Char('.'));
    }
    const QString notes = modelNotes(model);
    if (!notes.isEmpty())
        CommandLine::printError(notes);
    // The count comes after the message of each page, so it closes the list instead of being
    // buried above it.
    if (!failures.isEmpty()) {
        CommandLine::printError(exportFailureCount(failures.size(), pageCount) + QLatin1Char('.'));
        return Failure;
    }
    if (!fileFailures.isEmpty())
        return Failure;
    // Files that are no pages were not exported: the export is not whole.
    if (model.invalidNames > 0)
        return Failure;
    if (terminal)
        CommandLine::printError(frenchCounted(pageCount, QStringLiteral("page exportée"),
                                              QStringLiteral("pages exportées")) +
                                QStringLiteral(" dans ") + CommandLine::quoted(destination) +
                                QLatin1Char('.'));
    return Success;
}
