// pluvo-sync, the command line of the sync and the history: its French help, what it prints,
// its exit codes (0 in step, 1 with conflict copies, 2 on an error) and --history.

#include "childprocess.h"
#include "gitwikis.h"
#include "testfiles.h"
#include "testsettings.h"

#include <QtTest>

namespace {

// PLUVO_SYNC_BIN has to be a string literal, as QStringLiteral accepts nothing else.
ProcessRun pluvoSync(const QStringList &arguments)
{
    return runProcess(QStringLiteral(PLUVO_SYNC_BIN), arguments);
}

} // namespace

// The tests share one scratch folder and stay apart by the names they use in it, such as
// "codes-a", "origin-wiki" or "lone". A new test needs names of its own, or it would find the
// pages and repositories of another.
class TestPluvoSync : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void help();
    void exitCodes();
    void remoteOfTheRepository();
    void remoteRemembered();
    void history();
    void errors_data();
    void errors();

private:
    // Lives as long as the test object, so remotes and wikis stay on disk until the last test has
    // run, then go with it.
    QTemporaryDir scratch;
};

// QtTest runs this before the other tests and gives up on them if it fails. The settings are
// switched before any command is started, and the folder is checked because the paths used below
// are built from it.
void TestPluvoSync::initTestCase()
{
    useTestSettings();
    QVERIFY(scratch.isValid());
}

void TestPluvoSync::help()
{
    const ProcessRun run = pluvoSync({QStringLiteral("--help")});
    QVERIFY2(run.finished && run.exitCode == 0, qPrintable(run.diagnostics()));
    const QString text = run.outText();
    QVERIFY2(text.startsWith(QStringLiteral("Utilisation : pluvo-sync [options] WIKI_DIR\n")),
             qPrintable(text));
    // These pieces may stand anywhere in the help. Each is checked by itself, so a failure prints
    // the one that is missing.
    for (const QString &part :
         {QStringLiteral("--remote <URL>"), QStringLiteral("--history <TITRE>"),
          QStringLiteral("Code de sortie : 0 quand le wiki est synchronisé, 1 quand il l'est "
                         "avec des copies de conflit, 2 en cas d'erreur"),
          QStringLiteral("(conflit AAAA-MM-JJ machine)")})
        QVERIFY2(text.contains(part), qPrintable(part));
}

// Two folders play two machines that share one remote. The steps build on each other: a sends the
// page, b receives it, then both change it and b meets the conflict. Codes 0 and 1 are covered
// here, code 2 in errors().
void TestPluvoSync::exitCodes()
{
    const QString remote = makeRemote(scratch.path(), QStringLiteral("codes.git"));
    const QString a = scratch.path() + QStringLiteral("/codes-a");
    const QString b = scratch.path() + QStringLiteral("/codes-b");
    QDir().mkpath(a);
    QDir().mkpath(b);
    putPages(a, {{"Page", "un\ndeux\ntrois\n"}});
    ProcessRun run = pluvoSync({QStringLiteral("--remote"), remote, a});
    QVERIFY2(run.finished && run.exitCode == 0, qPrintable(run.diagnostics()));
    QCOMPARE(run.outText(),
             QStringLiteral("envoyée : Page\nSynchronisé : aucune page reçue, 1 envoyée\n"));
    // b is still an empty folder: its first sync must bring the page in and send nothing back.
    run = pluvoSync({QStringLiteral("--remote"), remote, b});
    QCOMPARE(run.exitCode, 0);
    QCOMPARE(run.outText(),
             QStringLiteral("reçue : Page\nSynchronisé : 1 page reçue, aucune envoyée\n"));

    // Both sides change the same line, "deux", from the same earlier text. a has to sync before b
    // does, so that its version is already on the remote when b arrives with another one.
    putPages(a, {{"Page", "un\ndeux (a)\ntrois\n"}});
    QCOMPARE(pluvoSync({QStringLiteral("--remote"), remote, a}).exitCode, 0);
    putPages(b, {{"Page", "un\ndeux (b)\ntrois\n"}});
    run = pluvoSync({QStringLiteral("--remote"), remote, b});
    // Code 1 still means that the sync was completed. It tells a script that conflict copies are
    // waiting for someone to look at them.
    QVERIFY2(run.finished && run.exitCode == 1, qPrintable(run.diagnostics()));
    const QStringList lines = run.outText().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QVERIFY2(lines.contains(QStringLiteral("envoyée : Page")), qPrintable(run.outText()));
    // The name of the copy holds the day and the machine, which change from run to run, so a
    // pattern checks its form where the other lines are compared as they are.
    QVERIFY2(!lines
                  .filter(QRegularExpression(
                      QStringLiteral("^conflit : Page \\(conflit \\d{4}-\\d\\d-\\d\\d .+\\)$")))
                  .isEmpty(),
             qPrintable(run.outText()));
    // One page came in, a's version. The 2 sent fit Page with b's text and the conflict copy
    // beside it.
    QVERIFY(lines.last().startsWith(
        QStringLiteral("Synchronisé : 1 page reçue, 2 envoyées ; 1 conflit")));
    // The local text keeps the page's own title: a conflict must not replace what the user of b
    // wrote.
    QCOMPARE(readFile(b + QStringLiteral("/Page")), QByteArray("un\ndeux (b)\ntrois\n"));
}

// Without --remote, the remote "origin" of the repository is used.
void TestPluvoSync::remoteOfTheRepository()
{
    const QString remote = makeRemote(scratch.path(), QStringLiteral("origin.git"));
    const QString dir = scratch.path() + QStringLiteral("/origin-wiki");
    QDir().mkpath(dir);
    // The branch is named outright because git's default depends on the user's configuration, and
    // the check at the end reads master.
    git(dir, {"init", "-q", "-b", "master"});
    git(dir, {"remote", "add", "origin", remote});
    putPages(dir, {{"Page", "texte\n"}});
    const ProcessRun run = pluvoSync({dir});
    QVERIFY2(run.finished && run.exitCode == 0, qPrintable(run.diagnostics()));
    // Asks the remote itself for the page, so the test does not rest on what pluvo-sync reports.
    QCOMPARE(git(remote, {"show", "master:Page"}), QByteArray("texte\n"));
}

// The first --remote becomes the branch's upstream in the repository's own configuration
// (« origin »), where git looks for it: later syncs without --remote use it, git status knows
// where the branch stands, and another --remote says what it changes.
void TestPluvoSync::remoteRemembered()
{
    const QString remote = makeRemote(scratch.path(), QStringLiteral("remembered.git"));
    const QString moved = makeRemote(scratch.path(), QStringLiteral("moved.git"));
    const QString dir = scratch.path() + QStringLiteral("/remembered");
    QDir().mkpath(dir);
    putPages(dir, {{"Page", "un\n"}});
    // The one call that names this remote. What it leaves in the repository's configuration is
    // checked next, then relied on by the sync without --remote.
    ProcessRun run = pluvoSync({QStringLiteral("--remote"), remote, dir});
    QVERIFY2(run.finished && run.exitCode == 0, qPrintable(run.diagnostics()));
    // git config ends its answer with a newline, hence the one added to the address.
    QCOMPARE(git(dir, {"config", "remote.origin.url"}), remote.toUtf8() + '\n');
    QCOMPARE(git(dir, {"config", "branch.master.remote"}), QByteArray("origin\n"));
    QCOMPARE(git(dir, {"config", "branch.master.merge"}), QByteArray("refs/heads/master\n"));
    // The exact match says two things: no "ahead" or "behind" after the branch names, so both ends
    // are level, and no line below, so no page is left uncommitted.
    QCOMPARE(git(dir, {"status", "-sb", "--porcelain"}), QByteArray("## master...origin/master\n"));

    putPages(dir, {{"Page", "deux\n"}});
    run = pluvoSync({dir});
    QVERIFY2(run.finished && run.exitCode == 0, qPrintable(run.diagnostics()));
    QCOMPARE(git(remote, {"show", "master:Page"}), QByteArray("deux\n"));
    QCOMPARE(git(dir, {"status", "-sb", "--porcelain"}), QByteArray("## master...origin/master\n"));
    // git itself agrees.
    QCOMPARE(git(dir, {"pull", "-q"}), QByteArray());

    // The same history moved to another place: the new address replaces the old one, said.
    git(remote, {"push", "-q", "--mirror", moved});
    // The mirror push has already given the new place the same commits, so this sync changes the
    // address without having two unrelated histories to join.
    run = pluvoSync({QStringLiteral("--remote"), moved, dir});
    QVERIFY2(run.finished && run.exitCode == 0, qPrintable(run.diagnostics()));
    // The change of address must be the first thing printed, ahead of the result of the sync, and
    // must quote both addresses.
    QVERIFY2(run.outText().startsWith(QStringLiteral("dépôt distant : le dépôt distant « origin » "
                                                     "passe de « ") +
                                      remote + QStringLiteral(" » à « ") + moved +
                                      QStringLiteral(" »\n")),
             qPrintable(run.outText()));
    QCOMPARE(git(dir, {"config", "remote.origin.url"}), moved.toUtf8() + '\n');
    // A new text shows where the later sync goes: "trois" reaches the new place, while the old one
    // stays at "deux" and so is no longer written to.
    putPages(dir, {{"Page", "trois\n"}});
    run = pluvoSync({dir});
    QVERIFY2(run.finished && run.exitCode == 0, qPrintable(run.diagnostics()));
    QCOMPARE(git(moved, {"show", "master:Page"}), QByteArray("trois\n"));
    QCOMPARE(git(remote, {"show", "master:Page"}), QByteArray("deux\n"));
}

// The versions are committed straight through GitRepository and no remote is set up, so the test
// also shows that --history works from the local repository alone.
void TestPluvoSync::history()
{
    const QString dir = scratch.path() + QStringLiteral("/history");
    QDir().mkpath(dir);
    GitRepository repository;
    QString error;
    QVERIFY(repository.open(dir, true, &error));
    // Two versions of known size: "un\n" is 3 bytes and "un deux\n" is 8. The listing must then
    // show +3 for the first, which starts from nothing, and +5 for the second.
    for (const QByteArray &text : {QByteArray("un\n"), QByteArray("un deux\n")}) {
        putPages(dir, {{"Page", text}});
        QVERIFY(repository.commitPages({"Page"}, machineAuthor(QStringLiteral("portable")),
                                       QStringLiteral("v"), &error));
    }
    ProcessRun run = pluvoSync({QStringLiteral("--history"), QStringLiteral("Page"), dir});
    QVERIFY2(run.finished && run.exitCode == 0, qPrintable(run.diagnostics()));
    const QStringList lines = run.outText().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), 2);
    // The columns are separated by tabs: date and time, ten hexadecimal digits, the author's name,
    // the machine given to machineAuthor above, then the rest. The time and the digits vary, so
    // their form is checked and not their value.
    const QRegularExpression line(QStringLiteral(
        "^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d\\t[0-9a-f]{10}\\tCamille\\tportable\\t"));
    QVERIFY2(line.match(lines.at(0)).hasMatch(), qPrintable(lines.at(0)));
    // The newest version comes first, so +5 is on the first line and +3 on the second.
    QVERIFY(lines.at(0).endsWith(QStringLiteral("\t+5 octets")));
    QVERIFY(lines.at(1).endsWith(QStringLiteral("\t+3 octets")));

    // A page without any version is an error with code 2, not an empty list with code 0.
    run = pluvoSync({QStringLiteral("--history"), QStringLiteral("Inconnue"), dir});
    QCOMPARE(run.exitCode, 2);
    QCOMPARE(run.errText(), QStringLiteral("pluvo-sync : la page « Inconnue » n'a aucune version "
                                           "dans l'historique.\n"));
}

// The messages are beginnings, which errors() matches with startsWith, so what follows them is
// left open.
void TestPluvoSync::errors_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("message");
    // A path that is not created, so the folder really is missing.
    const QString missing = scratch.path() + QStringLiteral("/absent");
    QTest::newRow("no folder") << QStringList{}
                               << "pluvo-sync : il faut un dossier de wiki, et un seul";
    QTest::newRow("missing folder")
        << QStringList{missing} << "pluvo-sync : le dossier du wiki « " + missing;
    QTest::newRow("unknown option") << QStringList{QStringLiteral("--oups"), scratch.path()}
                                    << "pluvo-sync : option inconnue « oups »";
    // This folder does exist, which lets the two rows below get past the check of the folder and
    // fail on the remote. "no remote" comes before the row that passes --remote for the same
    // folder, so it meets a folder where no remote has been given yet.
    const QString lone = scratch.path() + QStringLiteral("/lone");
    QDir().mkpath(lone);
    QTest::newRow("no remote") << QStringList{lone} << "pluvo-sync : aucun dépôt distant";
    QTest::newRow("unreachable remote")
        << QStringList{QStringLiteral("--remote"), QStringLiteral("/nulle/part.git"), lone}
        << "pluvo-sync : synchronisation inachevée : le dossier du dépôt distant « "
           "/nulle/part.git » n'existe pas";
}

// Looks at the code and at standard error: a wrong argument and a remote that cannot be reached
// both give 2, and the message tells them apart.
void TestPluvoSync::errors()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, message);
    const ProcessRun run = pluvoSync(arguments);
    QVERIFY2(run.finished && run.exitCode == 2, qPrintable(run.diagnostics()));
    QVERIFY2(run.errText().startsWith(message), qPrintable(run.diagnostics()));
}

// Runs the tests on a QCoreApplication, so they need no display.
QTEST_GUILESS_MAIN(TestPluvoSync)
#include "tst_pluvosync.moc"
