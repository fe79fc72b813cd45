// pluvo-sync: synchronises a wiki folder with its remote repository from the command line, as
// Wiki > Synchroniser does (for timers and scripts), or lists the versions of a page.
#include "app/session.h"
#include "common/commandline.h"
#include "common/filesizesignal.h"
#include "history/gitrepository.h"
#include "history/syncremote.h"
#include "history/wikisync.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDateTime>
#include <QFileInfo>
#include <QSettings>

#include <cstdio>

namespace {

// Synchronises a wiki with its remote repository, or prints the history of one page. Both modes
// share the argument checks and the opening of the repository, then part: --history returns from
// listVersions before any remote address is looked for. A synchronisation first settles the
// address and the author, each from several sources in a fixed order of preference, and hands them
// to syncWiki. The result is printed page by page, and the exit code separates a clean run from
// one with conflict copies and from an error.
enum ExitCode
{
    InStep = 0,
    Conflicts = 1,
    Error = 2
};

void printLine(const QString &text)
{
    std::fputs((text + QLatin1Char('\n')).toLocal8Bit().constData(), stdout);
}

// The wiki's settings in Pluvo's store, for what the command line does not say.
QString wikiSetting(const QString &wikiDir, const QString &key)
{
    // The organisation and application are named explicitly because this program calls itself
    // pluvo-sync: a default QSettings would open a different store from the window's.
    QSettings settings(QStringLiteral("Halvek"), QStringLiteral("Pluvo"));
    // A missing key gives an empty string, which the callers read as not set.
    return settings.value(Session::wikiKey(wikiDir, key)).toString();
}

// Prints one line per version, with tabs between date, shortened commit, author, machine and
// change, so that scripts can split it. A title without any version is treated as an error, so a
// mistyped title does not pass for an empty history.
int listVersions(GitRepository &repository, const QString &title)
{
    QString error;
    const QVector<PageVersion> versions = repository.versions(title, &error);
    // The error text is tested before the list: a failed reading may also give an empty list and
    // would otherwise be told as a page without versions.
    if (!error.isEmpty()) {
        CommandLine::printError(error + QLatin1Char('.'));
        return Error;
    }
    if (versions.isEmpty()) {
        CommandLine::printError(QStringLiteral("la page « ") + title +
                                QStringLiteral(" » n'a aucune version dans l'historique."));
        return Error;
    }
    for (const PageVersion &version : versions) {
        // The offset is stored in minutes and Qt expects seconds: 120 becomes 7200, or UTC+2. The
        // date is thus shown in the local time of the version, not in that of the machine running
        // the command.
        const QDateTime when = QDateTime::fromSecsSinceEpoch(version.time, Qt::OffsetFromUTC,
                                                             version.offsetMinutes * 60);
        // A negative number brings its own sign, so only the plus has to be added: 120 gives "+120
        // octets", -35 gives "-35 octets" and 0 gives "+0 octets". A deletion shows a word in
        // place of a size.
        QString change = version.deleted
                             ? QStringLiteral("supprimée")
                             : QStringLiteral("%1%2 octets")
                                   .arg(version.sizeChange >= 0 ? QStringLiteral("+") : QString())
                                   .arg(version.sizeChange);
        // A version can bear another title than the one asked for; it is then shown, so the line
        // is not taken for the current title.
        if (version.title != title)
            change += QStringLiteral(" (titre : « ") + version.title + QStringLiteral(" »)");
        // The dash stands for an unknown machine, so that no column is empty for tools that merge
        // neighbouring tabs.
        printLine(when.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) + QLatin1Char('\t') +
                  QString::fromLatin1(version.commit.left(10)) + QLatin1Char('\t') +
                  version.author + QLatin1Char('\t') +
                  (version.machine.isEmpty() ? QStringLiteral("-") : version.machine) +
                  QLatin1Char('\t') + change);
    }
    // InStep serves here simply as the success code, 0.
    return InStep;
}

} // namespace

int main(int argc, char *argv[])
{
    ignoreFileSizeSignal();
    ignoreBrokenPipeSignal();
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("pluvo-sync"));
    QCoreApplication::setApplicationVersion(QStringLiteral(PLUVO_VERSION));

    CommandLine commandLine(QStringLiteral(
        "Synchronise un wiki Pluvo avec son dépôt distant, comme « Wiki > Synchroniser » : "
        "enregistre les modifications locales dans l'historique, reçoit celles du dépôt "
        "distant, les fusionne page par page et envoie le résultat. Affiche les pages reçues, "
        "les pages envoyées et les copies de conflit créées.\n"
        "Une page modifiée des deux côtés au même endroit garde le texte de cette machine ; "
        "l'autre texte devient la page « Titre (conflit AAAA-MM-JJ machine) ».\n"
        "La première adresse donnée devient le dépôt distant que suit la branche dans la "
        "configuration du dépôt git du wiki (normalement « origin »), comme git push et git pull "
        "l'attendent ; une autre adresse donnée plus tard la remplace, et pluvo-sync le dit. "
        "Sans --remote, l'adresse est celle du dépôt distant que suit la branche, sinon celle "
        "que Pluvo garde pour ce wiki, sinon celle du dépôt distant « origin ». Les clés SSH "
        "viennent de l'agent ou de ~/.ssh (sans phrase de "
        "passe) ; un hôte absent de ~/.ssh/known_hosts est refusé.\n\n"
        "Code de sortie : 0 quand le wiki est synchronisé, 1 quand il l'est avec des copies de "
        "conflit, 2 en cas d'erreur (le message dit laquelle et que faire)."));
    QCommandLineParser &parser = commandLine.parser;
    const QCommandLineOption remoteOption(
        QStringLiteral("remote"),
        QStringLiteral("L'adresse du dépôt distant : un chemin, file://, ssh://, "
                       "utilisateur@hôte:chemin ou https://."),
        QStringLiteral("URL"));
    const QCommandLineOption historyOption(
        QStringLiteral("history"),
        QStringLiteral("Afficher les versions de la page TITRE (date, version, auteur, "
                       "machine, taille), la plus récente d'abord, au lieu de synchroniser."),
        QStringLiteral("TITRE"));
    parser.addOptions({remoteOption, historyOption});
    parser.addPositionalArgument(QStringLiteral("WIKI_DIR"), QStringLiteral("Le dossier du wiki."));

    const int exitCode = commandLine.process();
    if (exitCode >= 0)
        return exitCode;
    const QStringList arguments = parser.positionalArguments();
    if (arguments.size() != 1) {
        CommandLine::printError(QStringLiteral("il faut un dossier de wiki, et un seul (voir "
                                               "--help)."));
        return Error;
    }
    const QString wikiDir = arguments.first();
    if (!QFileInfo(wikiDir).isDir()) {
        CommandLine::printError(QStringLiteral("le dossier du wiki ") +
                                CommandLine::quoted(wikiDir) + QStringLiteral(" n'existe pas."));
        return Error;
    }

    GitRepository repository;
    QString error;
    const bool history = parser.isSet(historyOption);
    // The second argument is true for a synchronisation and false for --history, so the two modes
    // do not open the repository in the same way.
    if (!repository.open(wikiDir, !history, &error)) {
        CommandLine::printError(error + QLatin1Char('.'));
        return Error;
    }
    if (history)
        return listVersions(repository, parser.value(historyOption));

    SyncOptions options;
    // Each source below is consulted only while the address is still empty, so the first one that
    // answers wins. An empty value given to --remote counts as not given.
    options.url = parser.value(remoteOption);
    if (options.url.isEmpty())
        options.url = SyncRemote::upstreamUrl(wikiDir);
    if (options.url.isEmpty())
        options.url = wikiSetting(wikiDir, Session::syncRemote);
    if (options.url.isEmpty())
        options.url = GitRepository::remoteUrl(wikiDir, QStringLiteral("origin"));
    if (options.url.isEmpty()) {
        CommandLine::printError(QStringLiteral("aucun dépôt distant : donnez-le avec --remote "
                                               "(voir --help)."));
        return Error;
    }
    // The author from git is the base, and the settings of the wiki replace it field by field: a
    // name set alone keeps the e-mail address from git.
    options.author = GitRepository::defaultAuthor(wikiDir);
    const QString name = wikiSetting(wikiDir, Session::authorName);
    const QString email = wikiSetting(wikiDir, Session::authorEmail);
    if (!name.isEmpty())
        options.author.name = name;
    if (!email.isEmpty())
        options.author.email = email;

    // The lists of the result are printed before ok is tested, so a synchronisation that stops
    // halfway still tells which pages it reports as received, sent or copied.
    const SyncResult result = syncWiki(repository, options);
    if (!result.remoteChange.isEmpty())
        printLine(QStringLiteral("dépôt distant : ") + result.remoteChange);
    for (const QString &title : result.received)
        printLine(QStringLiteral("reçue : ") + title);
    for (const QString &title : result.sent)
        printLine(QStringLiteral("envoyée : ") + title);
    for (const QString &title : result.conflictCopies)
        printLine(QStringLiteral("conflit : ") + title);
    // An error outranks conflicts: a failed run that also made conflict copies returns 2, not 1.
    if (!result.ok) {
        CommandLine::printError(QStringLiteral("synchronisation inachevée : ") + result.error +
                                QLatin1Char('.'));
        return Error;
    }
    printLine(result.summary());
    return result.conflictCopies.isEmpty() ? InStep : Conflicts;
}
