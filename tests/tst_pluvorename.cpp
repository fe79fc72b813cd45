// pluvo-rename: the rename of the window from the command line, with its journal, its French
// messages and its exit codes.
#include "childprocess.h"
#include "core/pagestore.h"
#include "core/renamer.h"
#include "otheruser.h"
#include "testfiles.h"
#include "unfinishedrename.h"
#include "unreadablepages.h"

#include <QtTest>

#include <csignal>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using Files = QMap<QString, QByteArray>;

// Five pages, three of which link to "Ancien". "Autre" holds no link, so an update of the links
// must leave it as it is, and its title serves as one that is already taken. The messages and
// snapshots expected below are worked out from these bytes, so a page or link added here changes
// them too.
const Files wiki{{"A1", "Voir [[Ancien]].\n"},
                 {"A2", "[[Ancien]]((libellé)) et [[Ancien]]\n"},
                 {"A3", "[[Ancien]]\n"},
                 {"Ancien", "La page.\n"},
                 {"Autre", "Aucun lien.\n"}};

// Builds what the folder must hold once "Ancien" has become "Nouveau". The renamed page keeps its
// bytes under the new key. With linksUpdated false the other pages still say [[Ancien]], which is
// what --no-links has to leave behind.
Files renamedWiki(bool linksUpdated)
{
    Files after = wiki;
    after.insert("Nouveau", after.take("Ancien"));
    if (linksUpdated) {
        // Works on a copy, so wiki itself stays intact for the other tests. The replacement stops
        // at the closing brackets: [[Ancien]]((libellé)) in A2 becomes [[Nouveau]]((libellé)) and
        // keeps its label.
        for (QByteArray &bytes : after)
            bytes.replace("[[Ancien]]", "[[Nouveau]]");
    }
    return after;
}

// Adds pages to the folder and creates its missing parents. Files already there under other names
// stay, so a test that compares whole snapshots has to start from a fresh folder.
void makeWiki(const QString &dir, const Files &files = wiki)
{
    QDir().mkpath(dir);
    for (auto it = files.cbegin(); it != files.cend(); ++it)
        writeFile(dir + QLatin1Char('/') + it.key(), it.value());
}

// Maps each listed name to its bytes. Comparing two of these maps catches a page that is missing,
// added or altered at once, where checking a single page would miss damage to its neighbours.
Files snapshot(const QString &dir)
{
    Files files;
    for (const QString &name : entries(dir))
        files.insert(name, readFile(dir + QLatin1Char('/') + name));
    return files;
}

ProcessRun pluvoRename(const QStringList &arguments, QStringList wrapper = {})
{
    if (wrapper.isEmpty())
        return runProcess(PLUVO_RENAME_BIN, arguments);
    const QString program = wrapper.takeFirst();
    return runProcess(program, wrapper << PLUVO_RENAME_BIN << arguments);
}

} // namespace

// No wiki is shared between the slots: a test that needs one makes it in its own temporary folder,
// so the tests can run alone or in another order. QtTest calls a slot ending in _data before its
// namesake, which then runs once per row.
class TestPluvoRename : public QObject
{
    Q_OBJECT

private slots:
    void help();
    void renames_data();
    void renames();
    void errors_data();
    void errors();
    void unwritablePageUndoesEverything();
    void unreadablePageRefusesTheRename_data();
    void unreadablePageRefusesTheRename();
    void finishesAnInterruptedRenameFirst();
    void waitsForARunningRename();
};

// The first lines must match to the letter, blank line included, while the option and the exit
// codes may stand anywhere in the text. The rest of the help can be reworded without touching this
// test.
void TestPluvoRename::help()
{
    const ProcessRun run = pluvoRename({"--help"});
    QVERIFY2(run.finished && run.exitCode == 0, qPrintable(run.diagnostics()));
    const QString out = run.outText();
    QVERIFY2(out.startsWith("Utilisation : pluvo-rename [options] WIKI_DIR ANCIEN NOUVEAU\n\n"
                            "Renomme une page d'un wiki Pluvo"),
             qPrintable(out));
    QVERIFY(out.contains("--no-links"));
    QVERIFY(out.contains("Code de sortie : 0 quand la page a été renommée, 2 en cas d'erreur"));
}

void TestPluvoRename::renames_data()
{
    QTest::addColumn<bool>("updateLinks");
    QTest::addColumn<QString>("said");
    // The message counts links by occurrence and pages once: A1 has 1, A2 has 2 and A3 has 1,
    // which makes 4 links in 3 pages.
    QTest::newRow("links updated") << true
                                   << "La page « Ancien » a été renommée « Nouveau » : 4 liens "
                                      "mis à jour dans 3 pages.\n";
    QTest::newRow("--no-links") << false
                                << "La page « Ancien » a été renommée « Nouveau » ; les liens "
                                   "vers elle n'ont pas été mis à jour.\n";
}

// The flag decides the arguments, the message and the expected files together, so what the program
// says is checked against what it did. Standard error must stay empty, since a plain rename has
// nothing to report there.
void TestPluvoRename::renames()
{
    QFETCH(bool, updateLinks);
    QFETCH(QString, said);
    QTemporaryDir root;
    const QString dir = root.path() + "/wiki";
    makeWiki(dir);
    QStringList arguments{dir, "Ancien", "Nouveau"};
    if (!updateLinks)
        arguments.prepend("--no-links");
    const ProcessRun run = pluvoRename(arguments);
    QVERIFY2(run.finished && run.exitCode == 0, qPrintable(run.diagnostics()));
    QCOMPARE(run.outText(), said);
    QCOMPARE(run.errText(), QString());
    QCOMPARE(snapshot(dir), renamedWiki(updateLinks));
}

// Each row gives the whole text of standard error. The temporary folder does not exist yet when
// the rows are made, so both columns carry "%W" and errors() fills it in.
void TestPluvoRename::errors_data()
{
    QTest::addColumn<QStringList>("arguments"); // "%W" is the wiki folder
    QTest::addColumn<QString>("said");
    QTest::newRow("two arguments") << QStringList{"%W", "Ancien"}
                                   << "pluvo-rename : il faut un dossier de wiki, le titre actuel "
                                      "de la page et son nouveau titre (voir --help).\n";
    QTest::newRow("unknown option") << QStringList{"--liens", "%W", "Ancien", "Nouveau"}
                                    << "pluvo-rename : option inconnue « liens » (voir --help).\n";
    QTest::newRow("no such folder") << QStringList{"%W/absent", "Ancien", "Nouveau"}
                                    << "pluvo-rename : le dossier du wiki « %W/absent » n'existe "
                                       "pas.\n";
    // A1 is a page made by makeWiki: the path exists, which must give another message than the
    // absent folder of the row above.
    QTest::newRow("a file for a folder") << QStringList{"%W/A1", "Ancien", "Nouveau"}
                                         << "pluvo-rename : « %W/A1 » n'est pas un dossier.\n";
    QTest::newRow("no such page") << QStringList{"%W", "Absente", "Nouveau"}
                                  << "pluvo-rename : renommage de « Absente » en « Nouveau » "
                                     "impossible : la page « Absente » n'a pas de fichier dans "
                                     "le dossier du wiki.\n";
    QTest::newRow("title taken") << QStringList{"%W", "Ancien", "Autre"}
                                 << "pluvo-rename : renommage de « Ancien » en « Autre » "
                                    "impossible : une page de ce titre existe déjà.\n";
    // A title is used as a file name. This one would give a hidden file, and "a/b" in the next row
    // would point into a subfolder; each has its own reason in the message.
    QTest::newRow("hidden title") << QStringList{"%W", "Ancien", ".cache"}
                                  << "pluvo-rename : renommage de « Ancien » en « .cache » "
                                     "impossible : un titre ne peut pas commencer par un point "
                                     "(le fichier serait caché).\n";
    QTest::newRow("title with a slash") << QStringList{"%W", "Ancien", "a/b"}
                                        << "pluvo-rename : renommage de « Ancien » en « a/b » "
                                           "impossible : ce titre ne désigne pas un fichier du "
                                           "dossier du wiki.\n";
}

// Bad arguments and refused renames end alike: code 2, the message on standard error, nothing on
// standard output and the wiki byte for byte as it was.
void TestPluvoRename::errors()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, said);
    QTemporaryDir root;
    const QString dir = root.path() + "/wiki";
    makeWiki(dir);
    // The same folder goes into the arguments and the message, so "%W/absent" names one path in
    // both.
    for (QString &argument : arguments)
        argument.replace("%W", dir);
    const ProcessRun run = pluvoRename(arguments);
    QVERIFY2(run.finished && run.exitCode == 2, qPrintable(run.diagnostics()));
    QCOMPARE(run.errText(), QString(said).replace("%W", dir));
    QCOMPARE(run.outText(), QString());
    QCOMPARE(snapshot(dir), wiki);
}

// A page that its user may not write (run as nobody, the page belongs to root): the pages
// already rewritten and the page file go back, and the message names the page.
void TestPluvoRename::unwritablePageUndoesEverything()
{
    // unavailable() gives the reason as text, empty when the test can run. Without the second user
    // there is no way to set up the refusal, hence a skip and not a failure.
    if (!OtherUser::unavailable().isEmpty())
        QSKIP(qPrintable(OtherUser::unavailable()));
    const OtherUser user;
    QVERIFY2(user.error().isEmpty(), qPrintable(user.error()));
    const QString dir = user.folder() + "/wiki";
    makeWiki(dir);
    // The other user must be able to create and rename files here. Otherwise the folder would
    // refuse the rename, and the write to A3 would not be what is tested.
    QCOMPARE(::chmod(QFile::encodeName(dir).constData(), 0777), 0);
    // Gives the other user each page except A3, so that A3 alone stands in the way of the rename.
    for (const QString &name : wiki.keys()) {
        if (name != QLatin1String("A3"))
            QCOMPARE(::chown(QFile::encodeName(dir + "/" + name).constData(), OtherUser::id,
                             OtherUser::id),
                     0);
    }
    // Mode 0644 lets the other user read A3 and find its link, but not write it. Setting it
    // outright keeps the test independent of the umask.
    QCOMPARE(::chmod(QFile::encodeName(dir + "/A3").constData(), 0644), 0);
    const ProcessRun run = user.runProgram(PLUVO_RENAME_BIN, {dir, "Ancien", "Nouveau"});
    QVERIFY2(run.finished && run.exitCode == 2, qPrintable(run.diagnostics()));
    QCOMPARE(run.errText(),
             QStringLiteral("pluvo-rename : renommage de « Ancien » en « Nouveau » impossible : "
                            "la page « A3 » n'a pas pu être réécrite : permission refusée. Le "
                            "renommage a été annulé : rien n'a été changé.\n"));
    QCOMPARE(snapshot(dir), wiki);
}

void TestPluvoRename::unreadablePageRefusesTheRename_data()
{
    // An empty start tells the test to keep the page as makeUnreadablePage left it.
    QTest::addColumn<QString>("kind");     // see unreadablepages.h
    QTest::addColumn<QByteArray>("start"); // of a page larger than the read bound
    QTest::addColumn<QString>("reason");
    // This text states the bound in plain figures, while the test sizes its file from
    // maxPageReadSize: a change of that constant calls for a look here.
    const QString tooLarge = QStringLiteral("fichier trop grand pour être lu en entier (plus de "
                                            "64 Mo)");
    QTest::newRow("larger than the read bound, its link at its start")
        << "too large" << QByteArray("Voir [[Ancien]].\n") << tooLarge;
    // With no link in the part the index reads, the index alone would suggest that the page needs
    // no update. The rename must be refused all the same, as a link could stand further on.
    QTest::newRow("larger than the read bound, no link where the index reads it")
        << "too large" << QByteArray("Rien ici.\n") << tooLarge;
    QTest::newRow("a read error") << "read error" << QByteArray() << "erreur d'entrée-sortie";
}

// A page that may link to the page and cannot be read whole: nothing changes, and the page is
// named. The search index, which reads a large page by its start and an unreadable one not
// at all, does not stand in for it.
void TestPluvoRename::unreadablePageRefusesTheRename()
{
    QFETCH(QString, kind);
    QFETCH(QByteArray, start);
    QFETCH(QString, reason);
    QTemporaryDir root;
    const QString dir = root.path() + "/wiki";
    makeWiki(dir);
    makeUnreadablePage(dir + "/Énorme", kind);
    // The start is written first, then the file is taken to maxPageReadSize + 1, a single byte
    // past the bound, so the test sits right at the limit.
    if (!start.isEmpty()) {
        writeFile(dir + "/Énorme", start);
        makeSparse(dir + "/Énorme", maxPageReadSize + 1);
    }
    const QMap<QString, QByteArray> before = folderOnDisk(dir);
    // Calls runProcess directly to pass an environment: the cache goes beside the wiki in the
    // temporary folder, away from the user's own cache and from the folder being compared.
    const ProcessRun run = runProcess(PLUVO_RENAME_BIN, {dir, "Ancien", "Nouveau"},
                                      {{"XDG_CACHE_HOME", root.path() + "/cache"}});
    QVERIFY2(run.finished && run.exitCode == 2, qPrintable(run.diagnostics()));
    QCOMPARE(run.errText(),
             QStringLiteral("pluvo-rename : renommage de « Ancien » en « Nouveau » impossible : "
                            "la page « Énorme » ne peut pas être lue en entier pour y mettre à "
                            "jour les liens : ") +
                 reason + ".\n");
    QCOMPARE(run.outText(), QString());
    QCOMPARE(folderOnDisk(dir), before);
}

// A rename left unfinished (pluvo-rename or Pluvo killed) is finished at the next start, which
// says so, before the rename asked for.
void TestPluvoRename::finishesAnInterruptedRenameFirst()
{
    QTemporaryDir root;
    const QString dir = root.path() + "/wiki";
    makeWiki(dir);
    QVERIFY(leaveUnfinishedRename(dir, "Ancien", "Nouveau"));
    // Asks for a rename that has nothing to do with the interrupted one, so the final state can
    // show that both took place. The notice goes to standard error, yet the exit code stays 0.
    const ProcessRun run = pluvoRename({dir, "Autre", "Autre page"});
    QVERIFY2(run.finished && run.exitCode == 0, qPrintable(run.diagnostics()));
    QCOMPARE(run.errText(), QStringLiteral("pluvo-rename : le renommage interrompu de « Ancien » "
                                           "en « Nouveau » a été terminé.\n"));
    // The interrupted rename comes out complete, links included, and "Autre" then moves to "Autre
    // page" with its bytes unchanged.
    Files expected = renamedWiki(true);
    expected.insert("Autre page", expected.take("Autre"));
    QCOMPARE(snapshot(dir), expected);
}

// Another process holding the lock makes the command give up with code 2 and ask the user to try
// again. The test plays that other process by keeping the lock itself while the command runs.
void TestPluvoRename::waitsForARunningRename()
{
    QTemporaryDir root;
    const QString dir = root.path() + "/wiki";
    makeWiki(dir);
    QVERIFY(leaveUnfinishedRename(dir, "Ancien", "Nouveau"));
    // Taken once the unfinished rename is in place, so the last comparison is with the half-done
    // state and not with the original wiki.
    const Files halfway = snapshot(dir);
    // Without O_CREAT the open fails unless leaveUnfinishedRename left this file, so the lock is
    // taken on the existing file and not on a new one.
    const int fd = ::open(QFile::encodeName(dir + "/.pluvo-renommage").constData(), O_RDWR);
    QVERIFY(fd >= 0);
    QCOMPARE(::flock(fd, LOCK_EX), 0);
    // The descriptor stays open until the command has ended, since closing it releases the lock.
    const ProcessRun run = pluvoRename({dir, "Autre", "Autre page"});
    ::close(fd);
    QVERIFY2(run.finished && run.exitCode == 2, qPrintable(run.diagnostics()));
    QCOMPARE(run.errText(), QStringLiteral("pluvo-rename : un autre programme renomme une page "
                                           "de ce wiki ; réessayez quand il aura fini.\n"));
    // The interrupted rename must not be finished here either: the holder of the lock may be at
    // work on those same pages.
    QCOMPARE(snapshot(dir), halfway);
}

// Written out in place of a QtTest main macro so that execSuite can be given the name of the test
// that needs a second user. The name is a plain string which the compiler does not check: renaming
// the slot means changing it here too.
int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    TestPluvoRename test;
    QTEST_SET_MAIN_SOURCE_PATH
    return execSuite(&test, argc, argv, {"unwritablePageUndoesEverything"});
}

#include "tst_pluvorename.moc"
