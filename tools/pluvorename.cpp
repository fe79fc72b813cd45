// pluvo-rename: renames a page of a wiki folder and rewrites every link to it, with the code and
// the journal of « Renommer la page… » in the window, without a display.
#include "common/commandline.h"
#include "common/filesizesignal.h"
#include "core/pagestore.h"
#include "core/renamer.h"
#include "core/wiki.h"
#include "core/wikiwrite.h"
#include "search/indexlinks.h"
#include "search/searchindex.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFileInfo>

#include <cstdio>
#include <memory>

namespace {

// Renames one page of a wiki and, unless --no-links is given, the links to it. A rename that was
// interrupted earlier is dealt with first, because the new plan must be made on settled files. The
// plan is then drawn up, applied through the wiki, and reported on standard output. The search
// index serves twice: before the plan to find the linking pages, and after a successful rename to
// take in the changed ones. Every error path in main returns 2.
enum ExitCode
{
    Renamed = 0,
    Error = 2
};

void print(const QString &text)
{
    // The text is converted to the encoding of the locale. The temporary byte array lives until
    // the end of the statement, so the pointer given to fputs stays valid during the call.
    std::fputs((text + QLatin1Char('\n')).toLocal8Bit().constData(), stdout);
}

} // namespace

int main(int argc, char *argv[])
{
    ignoreFileSizeSignal();
    ignoreBrokenPipeSignal();
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("pluvo-rename"));
    QCoreApplication::setApplicationVersion(QStringLiteral(PLUVO_VERSION));

    CommandLine commandLine(QStringLiteral(
        "Renomme une page d'un wiki Pluvo et réécrit tous les liens [[ANCIEN]] de ses pages en "
        "[[NOUVEAU]], comme « Renommer la page… » de Pluvo : tout ou rien. Un journal écrit "
        "avant toute modification permet de terminer ou d'annuler au démarrage suivant un "
        "renommage interrompu (par Pluvo ou par pluvo-rename).\n\n"
        "Code de sortie : 0 quand la page a été renommée, 2 en cas d'erreur (ligne de commande, "
        "dossier ou page absents, titre refusé, page qui ne peut pas être lue en entier ou n'a "
        "pas pu être réécrite : rien n'est alors changé, et le message dit quelle page et "
        "pourquoi)."));
    QCommandLineParser &parser = commandLine.parser;
    const QCommandLineOption noLinksOption(
        QStringLiteral("no-links"),
        QStringLiteral("Renommer le fichier de la page sans réécrire les liens qui pointent "
                       "vers elle."));
    parser.addOption(noLinksOption);
    parser.addPositionalArgument(QStringLiteral("WIKI_DIR"), QStringLiteral("Le dossier du wiki."));
    parser.addPositionalArgument(QStringLiteral("ANCIEN"),
                                 QStringLiteral("Le titre actuel de la page."));
    parser.addPositionalArgument(QStringLiteral("NOUVEAU"),
                                 QStringLiteral("Le nouveau titre de la page."));

    const int exitCode = commandLine.process();
    if (exitCode >= 0)
        return exitCode;

    const QStringList arguments = parser.positionalArguments();
    if (arguments.size() != 3) {
        CommandLine::printError(QStringLiteral("il faut un dossier de wiki, le titre actuel de "
                                               "la page et son nouveau titre (voir --help)."));
        return Error;
    }
    const QString wikiDir = arguments.at(0);
    const QString oldTitle = arguments.at(1);
    const QString newTitle = arguments.at(2);
    // The option is negative, so links are rewritten by default.
    const bool updateLinks = !parser.isSet(noLinksOption);
    const QFileInfo info(wikiDir);
    if (!info.exists()) {
        CommandLine::printError(QStringLiteral("le dossier du wiki ") +
                                CommandLine::quoted(wikiDir) + QStringLiteral(" n'existe pas."));
        return Error;
    }
    if (!info.isDir()) {
        CommandLine::printError(CommandLine::quoted(wikiDir) +
                                QStringLiteral(" n'est pas un dossier."));
        return Error;
    }

    const PageStore store(wikiDir);
    Renamer renamer(store);
    // Every change goes through the wiki's door, under the lock that the windows and the other
    // tools take: a save of a window waits for the rename, or the rename for it.
    Wiki wiki;
    wiki.attach(wikiDir);
    RenameRecovery recovery;
    // The result leaves the lambda through a captured reference and is read on the next line.
    wiki.change([&](WikiWrite &write) { recovery = renamer.recover(write); });
    if (recovery.outcome == RenameRecovery::Outcome::Busy) {
        CommandLine::printError(QStringLiteral("un autre programme renomme une page de ce wiki ; "
                                               "réessayez quand il aura fini."));
        return Error;
    }
    QString told = recovery.message();
    if (!told.isEmpty()) {
        // The first letter is lowered to match the other error messages here, which start in lower
        // case. The emptiness test above it protects at(0).
        told[0] = told.at(0).toLower();
        CommandLine::printError(told);
    }
    // The message has already been printed, so a failed recovery explains itself before the exit.
    // The remaining outcomes let the rename go on.
    if (recovery.outcome == RenameRecovery::Outcome::Failed)
        return Error;

    // The index says which pages link to the page; the pages changed since it was written are
    // read too. Without an index, every page is read.
    SearchIndex index(wikiDir);
    // update() is called only once the index is open for writing. If either step fails, the index
    // is opened for reading, and the result is not tested because the rename does not depend on
    // having an index.
    if (!index.openForWriting() || !index.update().complete)
        index.openForReading();
    // links is built on a pointer to index. Being declared after it, it is also destroyed before
    // it; keep that order.
    IndexLinks links(&index);

    const QString failure = QStringLiteral("renommage de « ") + oldTitle +
                            QStringLiteral(" » en « ") + newTitle +
                            QStringLiteral(" » impossible : ");
    RenamePlan plan;
    QString error;
    // The plan is made outside wiki.change, with no WikiWrite to write through. Only apply() below
    // receives one.
    if (!renamer.plan(oldTitle, newTitle, updateLinks, &links, &plan, &error)) {
        CommandLine::printError(failure + error + QLatin1Char('.'));
        return Error;
    }
    bool applied = false;
    // applied starts as false, so a change that never reaches the lambda counts as a failure.
    // error is filled from inside it in the same way.
    wiki.change([&](WikiWrite &write) { applied = renamer.apply(write, plan, &error); });
    if (!applied) {
        CommandLine::printError(failure + error);
        return Error;
    }
    if (index.isWritable()) {
        QStringList changed = plan.titlesAfter();
        // Both titles are added because the rename affects both: the old one no longer has its
        // page and the new one now does. A title that titlesAfter() already holds is indexed
        // twice.
        changed << oldTitle << newTitle;
        // qAsConst makes the loop use const iterators, which keeps Qt's shared list from being
        // detached and copied.
        for (const QString &title : qAsConst(changed))
            index.indexPage(title);
    }
    print(renameSummary(plan, updateLinks));
    return Renamed;
}
