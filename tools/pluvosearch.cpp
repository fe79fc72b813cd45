// pluvo-search: searches a wiki folder from the command line, with the index the window uses
// (brought up to date first), without a display.
#include "common/commandline.h"
#include "common/filesizesignal.h"
#include "core/wikimodel.h"
#include "search/searchindex.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <cstdio>

namespace {

// Answers a text query, or a request for the pages that link to a title, from the search index of
// a wiki. main first brings the index as up to date as it can and falls back on its older content
// when it cannot. Both kinds of request then end in printTitles, which writes one title per line
// and picks the exit code. The suggestion for a misspelt query goes to standard error, so standard
// output can be piped as a plain list of titles.
enum ExitCode
{
    Found = 0,
    NothingFound = 1,
    Error = 2,
    // Files of the folder are no pages (names not valid in the locale): the search is not whole.
    NotWhole = 3
};

// Prints the titles, then says the files of the folder that are no pages, as the window and
// the export do.
int printTitles(const QStringList &titles, const SearchIndex &index)
{
    // The titles are written before the invalid names are looked at, so a run that ends with
    // NotWhole still gives its results.
    for (const QString &title : titles) {
        std::fputs(title.toLocal8Bit().constData(), stdout);
        std::fputc('\n', stdout);
    }
    // Only the count is filled in: this model exists so that modelNotes can word the message, and
    // it holds no pages.
    WikiModel model;
    model.invalidNames = index.invalidNames();
    // This outcome wins over the two others: five titles found beside one invalid name give 3, not
    // 0.
    if (model.invalidNames > 0) {
        CommandLine::printError(modelNotes(model));
        return NotWhole;
    }
    return titles.isEmpty() ? NothingFound : Found;
}

} // namespace

int main(int argc, char *argv[])
{
    ignoreFileSizeSignal();
    ignoreBrokenPipeSignal();
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("pluvo-search"));
    QCoreApplication::setApplicationVersion(QStringLiteral(PLUVO_VERSION));

    // Qt's catalogue and the French texts of the command line come before any option.
    CommandLine commandLine(QStringLiteral(
        "Cherche dans le texte de toutes les pages d'un wiki Pluvo et affiche les titres des "
        "pages trouvées, la meilleure d'abord, un par ligne.\nL'index est celui de la fenêtre "
        "de Pluvo (dans le cache de l'utilisateur), mis à jour avant la recherche.\n\n"
        "Les pages qui contiennent un des mots sont trouvées, les plus pertinentes d'abord (pour "
        "trois mots ou moins, celles qui les contiennent tous) ; \"phrase exacte\", +mot pour "
        "l'exiger, -mot pour exclure, mot* pour un préfixe, OU (ou OR) entre deux possibilités. "
        "Majuscules, accents, pluriels et petits mots (le, de, une...) ne comptent pas. Quand "
        "un mot ne se trouve dans aucune page, « Vouliez-vous dire : ... » propose les mots "
        "du wiki les plus proches, que --suggest cherche. Les options viennent avant le dossier "
        "du wiki : après lui, tout est requête.\n\n"
        "Code de sortie : 0 quand des pages ont été trouvées, 1 quand aucune ne l'a été, 2 en "
        "cas d'erreur (ligne de commande, dossier absent, index inutilisable), 3 quand des "
        "fichiers du dossier ont un nom qui n'est pas valide dans l'encodage du système : ils "
        "ne sont pas des pages et n'ont pas été cherchés."));
    QCommandLineParser &parser = commandLine.parser;
    const QCommandLineOption limitOption(
        QStringLiteral("limit"), QStringLiteral("Afficher au plus N pages (par défaut : toutes)."),
        QStringLiteral("N"));
    const QCommandLineOption linksToOption(
        QStringLiteral("links-to"),
        QStringLiteral("Afficher les pages dont le texte pointe vers la page TITRE, au lieu "
                       "de chercher."),
        QStringLiteral("TITRE"));
    const QCommandLineOption suggestOption(
        QStringLiteral("suggest"),
        QStringLiteral("Quand un mot de la requête ne se trouve dans aucune page, chercher "
                       "plutôt la requête proposée par « Vouliez-vous dire »."));
    parser.addOptions({limitOption, linksToOption, suggestOption});
    // "pluvo-search WIKI mot -exclu": after the folder, everything is the query.
    parser.setOptionsAfterPositionalArgumentsMode(QCommandLineParser::ParseAsPositionalArguments);
    parser.addPositionalArgument(QStringLiteral("WIKI_DIR"), QStringLiteral("Le dossier du wiki."));
    parser.addPositionalArgument(QStringLiteral("REQUETE"),
                                 QStringLiteral("Les mots à chercher (sans --links-to)."),
                                 QStringLiteral("[REQUETE...]"));

    // The parsing happens here, so the options and the mode for what follows the folder have to be
    // set above.
    const int exitCode = commandLine.process();
    if (exitCode >= 0)
        return exitCode;

    const bool linksTo = parser.isSet(linksToOption);
    const QStringList arguments = parser.positionalArguments();
    // --links-to takes the folder alone, since its title is the value of the option. A search
    // needs the folder and at least one word: "WIKI mot -exclu" gives three arguments and passes.
    if (arguments.isEmpty() || (linksTo && arguments.size() != 1) ||
        (!linksTo && arguments.size() < 2)) {
        CommandLine::printError(
            linksTo ? QStringLiteral("il faut un dossier de wiki et rien d'autre avec "
                                     "--links-to (voir --help).")
                    : QStringLiteral("il faut un dossier de wiki et une requête "
                                     "(voir --help)."));
        return Error;
    }
    // One billion fits in a 32-bit int and is far above any likely number of pages, so it serves
    // as no limit without a special case below.
    int limit = 1000000000;
    if (parser.isSet(limitOption)) {
        bool ok = false;
        // toInt sets ok to false for text that is no number, such as "12x", and for a value too
        // large for an int. Zero and negative numbers do convert, which is why the sign is tested
        // as well.
        limit = parser.value(limitOption).toInt(&ok);
        if (!ok || limit <= 0) {
            CommandLine::printError(
                QStringLiteral("--limit attend un nombre entier positif (voir --help)."));
            return Error;
        }
    }

    const QString wikiDir = arguments.at(0);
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

    // The index is read first: it is written only when a page changed.
    SearchIndex index(wikiDir);
    // needsUpdate() is asked only of an index that could be opened. An index that is missing or
    // unreadable therefore takes the same path as one that is out of date.
    if (!index.openForReading() || index.needsUpdate()) {
        if (index.openForWriting()) {
            const IndexUpdate update = index.update();
            if (!update.complete) {
                // What the index held before (or got before a full disk) is searched.
                const QString reason = index.errorString();
                // The reason was copied before this call because opening the index again may
                // replace the error text. Failing here ends the run, as no content is left to
                // search.
                if (!index.openForReading()) {
                    CommandLine::printError(QStringLiteral("mise à jour de l'index impossible : ") +
                                            reason + QLatin1Char('.'));
                    return Error;
                }
                // This is only a warning: the search goes on, and the exit code depends on what it
                // finds.
                CommandLine::printError(QStringLiteral("index de recherche non mis à jour : ") +
                                        reason + QLatin1Char('.'));
            }
        } else {
            // When the window is writing the index, what it holds so far is searched; when the
            // index cannot be written, what it held before, with a warning.
            const bool locked = index.isLocked();
            // The lock state and the reason both describe the failed opening for writing, so they
            // are read before the index is opened again.
            const QString reason = index.errorString();
            if (!index.openForReading()) {
                CommandLine::printError(QStringLiteral("index de recherche inutilisable (") +
                                        CommandLine::quoted(index.folder()) +
                                        QStringLiteral(") : ") + reason + QLatin1Char('.'));
                return Error;
            }
            // A locked index is being written by another program, which is no fault to report. Any
            // other cause means the results may be out of date, and the user is told.
            if (!locked)
                CommandLine::printError(QStringLiteral("index de recherche non mis à jour : ") +
                                        reason + QLatin1Char('.'));
        }
    }

    if (linksTo) {
        // The whole list is fetched and then cut to the limit here, whereas search() below
        // receives the limit as an argument.
        QStringList titles = index.linksTo(parser.value(linksToOption));
        if (titles.size() > limit)
            titles = titles.mid(0, limit);
        return printTitles(titles, index);
    }

    // The shell has already split the words, so they are put back together with single spaces: the
    // arguments WIKI, chat and -noir give the query "chat -noir".
    QString query = arguments.mid(1).join(QLatin1Char(' '));
    // The suggestion comes from the index, so it is asked for after the update, when the words of
    // recently changed pages are known.
    const QString suggestion = index.suggestion(query);
    if (!suggestion.isEmpty()) {
        // With --suggest the proposed query replaces the typed one and is announced. Without it
        // the proposal is only displayed, and the search uses what was typed.
        if (parser.isSet(suggestOption)) {
            std::fputs(qPrintable(QStringLiteral("Recherche de : ") + suggestion + '\n'), stderr);
            query = suggestion;
        } else {
            std::fputs(qPrintable(QStringLiteral("Vouliez-vous dire : ") + suggestion + '\n'),
                       stderr);
        }
    }
    QStringList titles;
    const QVector<SearchHit> hits = index.search(query, limit, false);
    // An empty result can mean no match or a failed search, and only the error text tells them
    // apart. Without this test a failure would end as NothingFound.
    if (hits.isEmpty() && !index.errorString().isEmpty()) {
        CommandLine::printError(index.errorString() + QLatin1Char('.'));
        return Error;
    }
    // The hits are copied in the order search() gave them, so the printed list keeps its ranking.
    for (const SearchHit &hit : hits)
        titles.append(hit.title);
    return printTitles(titles, index);
}
