// Sync between machines: two wiki folders ("machines") synchronised through a bare repository
// by Pluvo's own code, with the git command and git daemon as peers. The merge cases, the
// faults (a remote that vanishes, a full disk, a kill in the middle), the retry when the remote
// moved meanwhile, and trees sent by a hostile remote.

#include "common/filesizesignal.h"
#include "core/wiki.h"
#include "core/wikiwrite.h"
#include "cuttingproxy.h"
#include "gitwikis.h"
#include "history/knownhosts.h"
#include "httpgitremote.h"
#include "testfiles.h"
#include "testsettings.h"

#include <QElapsedTimer>
#include <QMessageAuthenticationCode>
#include <QProcess>
#include <QRandomGenerator>
#include <QtTest>

#include <csignal>

namespace {

const QString portable = QStringLiteral("portable");
const QString bureau = QStringLiteral("bureau");

QByteArray lines(int count, const QByteArray &prefix = "ligne ")
{
    QByteArray text;
    for (int i = 1; i <= count; ++i)
        text += prefix + QByteArray::number(i) + '\n';
    return text;
}

// The text with its line number (from 1) replaced.
QByteArray withLine(const QByteArray &text, int number, const QByteArray &line,
                    const QByteArray &end = "\n")
{
    QList<QByteArray> parts = text.split('\n');
    parts[number - 1] = line + (end == "\r\n" ? "\r" : "");
    return parts.join('\n');
}

QString copyOf(const QString &title, const QString &machine)
{
    return conflictCopyTitle(title, conflictDay, machine);
}

// Answers a sync's progress: runs an action the first time a step is reached.
class StepHook : public SyncQuestions
{
public:
    StepHook(const QString &step, std::function<void()> action) : step(step), action(action) {}
    bool progress(const QString &name, int, int) override
    {
        if (name == step && action) {
            auto run = action;
            action = nullptr;
            run();
        }
        return true;
    }
    QString step;
    std::function<void()> action;
};

// Gives the user names and passwords in turn, then refuses; notes what was asked.
class PasswordAnswers : public SyncQuestions
{
public:
    bool askPassword(const QString &url, QString *user, QString *password, bool retry) override
    {
        asked << url + QLatin1Char('|') + *user + QLatin1Char('|') +
                     (retry ? QStringLiteral("again") : QStringLiteral("first"));
        if (answers.isEmpty())
            return false;
        *user = answers.first().first;
        *password = answers.takeFirst().second;
        return true;
    }
    QList<QPair<QString, QString>> answers;
    QStringList asked;
};

// A git daemon serving the bare repositories under root on the loopback, pushes allowed; its
// port, 0 when it could not start.
int startGitDaemon(const QString &root, QProcess &daemon)
{
    int port = 0;
    for (int attempt = 0; attempt < 5 && !port; ++attempt) {
        const int candidate = 20000 + int(QRandomGenerator::global()->bounded(20000));
        daemon.start(QStringLiteral("git"),
                     {QStringLiteral("daemon"), QStringLiteral("--reuseaddr"),
                      QStringLiteral("--export-all"), QStringLiteral("--enable=receive-pack"),
                      QStringLiteral("--listen=127.0.0.1"),
                      QStringLiteral("--port=%1").arg(candidate),
                      QStringLiteral("--base-path=") + root, root});
        if (!daemon.waitForStarted())
            return 0;
        QElapsedTimer waited;
        waited.start();
        while (waited.elapsed() < 5000 && daemon.state() == QProcess::Running) {
            const ProcessRun probe =
                runProcess(QStringLiteral("git"),
                           {QStringLiteral("ls-remote"),
                            QStringLiteral("git://127.0.0.1:%1/").arg(candidate) +
                                QDir(root).entryList({"*.git"}, QDir::Dirs).value(0)},
                           {}, 5000);
            if (probe.finished && probe.exitCode == 0) {
                port = candidate;
                break;
            }
            QThread::msleep(50);
        }
        if (!port) {
            daemon.kill();
            daemon.waitForFinished();
        }
    }
    return port;
}
} // namespace

class TestSync : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void merge_data();
    void merge();
    void summaryCounts();
    void retryWhenRemoteMoved();
    void firstSyncOfAnEmptyWiki();
    void remoteOnThisMachine_data();
    void remoteOnThisMachine();
    void damagedObjectOfTheRemote();
    void pageChangedRightAfterASync();
    void writersWaitForTheReceivedPages();
    void aSaveBeforeTheWritesIsMerged();
    void errors_data();
    void errors();

    void remoteVanishes_data();
    void remoteVanishes();
    void fullDiskWhileMerging();
    void killedInTheMiddle_data();
    void killedInTheMiddle();

    void repositoryOfAGitUser_data();
    void repositoryOfAGitUser();
    void lookAlikeNames_data();
    void lookAlikeNames();
    void lineEndingAttributes_data();
    void lineEndingAttributes();
    void overGitDaemon();
    void pushRefusedByAHook();
    void cutConnection_data();
    void cutConnection();
    void overHttpWithAPassword();
    void hostileTree_data();
    void hostileTree();
    void knownHosts_data();
    void knownHosts();
    void unknownHostIsAskedAndRemembered();

private:
    QTemporaryDir scratch;
    int serial = 0;

    // A remote and the two machines' folders, the base pages on both.
    struct Setup
    {
        QString remote;
        QString a;
        QString b;
    };
    Setup twoMachines(const Pages &base)
    {
        Setup setup;
        const QString root = scratch.path() + QStringLiteral("/case%1").arg(++serial);
        QDir().mkpath(root + QStringLiteral("/a"));
        QDir().mkpath(root + QStringLiteral("/b"));
        setup.remote = makeRemote(root);
        setup.a = root + QStringLiteral("/a");
        setup.b = root + QStringLiteral("/b");
        putPages(setup.a, base);
        const SyncResult first = syncAs(setup.a, setup.remote, portable);
        if (!first.ok)
            qWarning("first sync: %s", qPrintable(first.error));
        const SyncResult second = syncAs(setup.b, setup.remote, bureau);
        if (!second.ok)
            qWarning("second sync: %s", qPrintable(second.error));
        return setup;
    }
};

void TestSync::initTestCase()
{
    useTestSettings();
    ignoreFileSizeSignal();
    QVERIFY(scratch.isValid());
    QVERIFY2(!QStandardPaths::findExecutable(QStringLiteral("git")).isEmpty(),
             "the git command is needed as a peer (scripts/setup.sh installs it)");
}

void TestSync::merge_data()
{
    QTest::addColumn<Pages>("base");
    QTest::addColumn<Pages>("onA");
    QTest::addColumn<Pages>("onB");
    QTest::addColumn<Pages>("expected");

    const QByteArray eight = lines(8);
    QTest::newRow("changed on one side")
        << Pages{{"Page", eight}} << Pages{{"Page", withLine(eight, 4, "quatre")}} << Pages{}
        << Pages{{"Page", withLine(eight, 4, "quatre")}};
    QTest::newRow("created on one side")
        << Pages{{"Page", eight}} << Pages{} << Pages{{"Nouvelle", "neuve\n"}}
        << Pages{{"Page", eight}, {"Nouvelle", "neuve\n"}};
    QTest::newRow("both sides, apart")
        << Pages{{"Page", eight}} << Pages{{"Page", withLine(eight, 1, "premier (A)")}}
        << Pages{{"Page", withLine(eight, 8, "dernier (B)")}}
        << Pages{{"Page", withLine(withLine(eight, 1, "premier (A)"), 8, "dernier (B)")}};
    QTest::newRow("both sides, overlapping")
        << Pages{{"Page", eight}} << Pages{{"Page", withLine(eight, 4, "quatre selon A")}}
        << Pages{{"Page", withLine(eight, 4, "quatre selon B")}}
        << Pages{{"Page", withLine(eight, 4, "quatre selon B")},
                 {copyOf("Page", portable), withLine(eight, 4, "quatre selon A")}};
    QTest::newRow("deleted there, edited here")
        << Pages{{"Page", eight}, {"Autre", "x\n"}} << Pages{{"Page", QByteArray()}}
        << Pages{{"Page", withLine(eight, 2, "deux")}}
        << Pages{{"Page", withLine(eight, 2, "deux")}, {"Autre", "x\n"}};
    QTest::newRow("edited there, deleted here")
        << Pages{{"Page", eight}, {"Autre", "x\n"}} << Pages{{"Page", withLine(eight, 2, "deux")}}
        << Pages{{"Page", QByteArray()}}
        << Pages{{"Page", withLine(eight, 2, "deux")}, {"Autre", "x\n"}};
    QTest::newRow("deleted on one side, unchanged on the other")
        << Pages{{"Page", eight}, {"Autre", "x\n"}} << Pages{{"Page", QByteArray()}} << Pages{}
        << Pages{{"Autre", "x\n"}};
    QTest::newRow("same new title")
        << Pages{{"Page", eight}} << Pages{{"Nouvelle", "écrite sur A\n"}}
        << Pages{{"Nouvelle", "écrite sur B\n"}}
        << Pages{{"Page", eight},
                 {"Nouvelle", "écrite sur B\n"},
                 {copyOf("Nouvelle", portable), "écrite sur A\n"}};
    QTest::newRow("same new title, same text")
        << Pages{{"Page", eight}} << Pages{{"Nouvelle", "pareil\n"}}
        << Pages{{"Nouvelle", "pareil\n"}} << Pages{{"Page", eight}, {"Nouvelle", "pareil\n"}};

    // "Été", "Noël", "Cœur" in Windows-1252: bytes that are no UTF-8.
    const QByteArray latin = "\xC9t\xE9\nNo\xEBl\nligne 3\nligne 4\nligne 5\nC\x9C"
                             "ur\n";
    QTest::newRow("Windows-1252 page")
        << Pages{{"Latin", latin}} << Pages{{"Latin", withLine(latin, 1, "\xC9t\xE9 chaud")}}
        << Pages{{"Latin", withLine(latin, 6, "C\x9Cur gros")}}
        << Pages{{"Latin", withLine(withLine(latin, 1, "\xC9t\xE9 chaud"), 6, "C\x9Cur gros")}};
    const QByteArray crlf = "un\r\ndeux\r\ntrois\r\nquatre\r\ncinq\r\nsix\r\n";
    QTest::newRow("CRLF page") << Pages{{"Dos", crlf}}
                               << Pages{{"Dos", withLine(crlf, 1, "UN", "\r\n")}}
                               << Pages{{"Dos", withLine(crlf, 6, "SIX", "\r\n")}}
                               << Pages{{"Dos", withLine(withLine(crlf, 1, "UN", "\r\n"), 6, "SIX",
                                                         "\r\n")}};
    // Bytes that are no text are not merged line by line: both texts are kept whole, as for
    // overlapping edits.
    const QByteArray nuls = QByteArray("a\0b\nc\nd\ne\nf\ng\0h\n", 17);
    QTest::newRow("page with NULs")
        << Pages{{"Nuls", nuls}} << Pages{{"Nuls", withLine(nuls, 2, QByteArray("C\0", 2))}}
        << Pages{{"Nuls", withLine(nuls, 6, "G")}}
        << Pages{{"Nuls", withLine(nuls, 6, "G")},
                 {copyOf("Nuls", portable), withLine(nuls, 2, QByteArray("C\0", 2))}};

    Pages many;
    Pages manyA;
    Pages manyB;
    Pages manyExpected;
    for (int i = 0; i < 2000; ++i) {
        const QString title = QStringLiteral("Page %1").arg(i, 4, 10, QLatin1Char('0'));
        const QByteArray text = "page " + QByteArray::number(i) + "\n" + lines(6);
        many.insert(title, text);
        const QByteArray changed = withLine(text, 1, "page changée " + QByteArray::number(i));
        (i < 1000 ? manyA : manyB).insert(title, changed);
        manyExpected.insert(title, changed);
    }
    QTest::newRow("1,000 pages changed on each side") << many << manyA << manyB << manyExpected;
}

void TestSync::merge()
{
    QFETCH(Pages, base);
    QFETCH(Pages, onA);
    QFETCH(Pages, onB);
    QFETCH(Pages, expected);

    const Setup setup = twoMachines(base);
    COMPARE_PAGES(pagesIn(setup.b), base);
    putPages(setup.a, onA);
    SyncResult result = syncAs(setup.a, setup.remote, portable);
    QVERIFY2(result.ok, qPrintable(result.error));
    putPages(setup.b, onB);
    result = syncAs(setup.b, setup.remote, bureau);
    QVERIFY2(result.ok, qPrintable(result.error));
    result = syncAs(setup.a, setup.remote, portable);
    QVERIFY2(result.ok, qPrintable(result.error));

    COMPARE_PAGES(pagesIn(setup.b), expected);
    COMPARE_PAGES(pagesIn(setup.a), expected);
    // Both folders are what their last commit holds, and both are in step with the remote.
    QCOMPARE(git(setup.a, {"status", "--porcelain"}), QByteArray());
    QCOMPARE(git(setup.b, {"status", "--porcelain"}), QByteArray());
    QCOMPARE(git(setup.a, {"rev-parse", "HEAD"}), git(setup.remote, {"rev-parse", "master"}));
    QCOMPARE(git(setup.b, {"rev-parse", "HEAD"}), git(setup.remote, {"rev-parse", "master"}));
}

void TestSync::summaryCounts()
{
    const Pages base{{"A", "a\n"}, {"B", "b\n"}, {"C", "c\n"}, {"D", "d\n"}, {"E", "e\n"}};
    const Setup setup = twoMachines(base);
    putPages(setup.a, {{"A", "a2\n"}, {"B", "b2\n"}, {"C", "c2\n"}});
    QVERIFY(syncAs(setup.a, setup.remote, portable).ok);
    putPages(setup.b, {{"D", "d2\n"}, {"E", "e2\n"}});
    const SyncResult result = syncAs(setup.b, setup.remote, bureau);
    QVERIFY2(result.ok, qPrintable(result.error));
    QCOMPARE(result.committed, (QStringList{"D", "E"}));
    QCOMPARE(result.received, (QStringList{"A", "B", "C"}));
    QCOMPARE(result.sent, (QStringList{"D", "E"}));
    QCOMPARE(result.summary(), QStringLiteral("Synchronisé : 3 pages reçues, 2 envoyées"));

    const SyncResult again = syncAs(setup.b, setup.remote, bureau);
    QCOMPARE(again.summary(), QStringLiteral("Synchronisé : aucune page reçue, aucune envoyée"));
}

// Another machine pushes between this machine's fetch and its push: the push is refused, and
// the sync fetches and merges again.
void TestSync::retryWhenRemoteMoved()
{
    const Pages base{{"Page", lines(8)}};
    const Setup setup = twoMachines(base);
    const QString c = QFileInfo(setup.a).path() + QStringLiteral("/c");
    QDir().mkpath(c);
    QVERIFY(syncAs(c, setup.remote, QStringLiteral("tablette")).ok);

    putPages(setup.b, {{"Page", withLine(lines(8), 8, "fin (B)")}});
    StepHook hook(QStringLiteral("Envoi"), [&] {
        putPages(c, {{"Page", withLine(lines(8), 1, "début (C)")}});
        const SyncResult meanwhile = syncAs(c, setup.remote, QStringLiteral("tablette"));
        QVERIFY(meanwhile.ok);
    });
    const SyncResult result = syncAs(setup.b, setup.remote, bureau, &hook);
    QVERIFY2(result.ok, qPrintable(result.error));
    QCOMPARE(result.attempts, 2);
    const QByteArray both = withLine(withLine(lines(8), 1, "début (C)"), 8, "fin (B)");
    COMPARE_PAGES(pagesIn(setup.b), (Pages{{"Page", both}}));
    QVERIFY(syncAs(c, setup.remote, QStringLiteral("tablette")).ok);
    COMPARE_PAGES(pagesIn(c), (Pages{{"Page", both}}));
}

void TestSync::firstSyncOfAnEmptyWiki()
{
    const QString root = scratch.path() + QStringLiteral("/empty");
    QDir().mkpath(root + QStringLiteral("/a"));
    const QString remote = makeRemote(root);
    const SyncResult result = syncAs(root + QStringLiteral("/a"), remote, portable);
    QVERIFY2(result.ok, qPrintable(result.error));
    QCOMPARE(result.summary(), QStringLiteral("Synchronisé : aucune page reçue, aucune envoyée"));
}

// The objects in the newest pack of a repository.
int objectsInNewestPack(const QString &gitDir)
{
    const QFileInfoList packs =
        QDir(gitDir + QStringLiteral("/objects/pack"))
            .entryInfoList({QStringLiteral("*.idx")}, QDir::Files, QDir::Time);
    if (packs.isEmpty())
        return 0;
    QFile index(packs.first().filePath());
    if (!index.open(QIODevice::ReadOnly))
        return -1;
    index.seek(8 + 255 * 4); // version 2: the last entry of the fan-out table is the count
    const QByteArray count = index.read(4);
    return count.size() == 4 ? int(qFromBigEndian<quint32>(count.constData())) : -1;
}

void TestSync::remoteOnThisMachine_data()
{
    QTest::addColumn<bool>("asUrl");
    QTest::newRow("path") << false;
    QTest::newRow("file:// URL") << true;
}

// A remote in a folder of this machine: what each side lacks, and only that, goes across in a
// pack that the other side checks, and the remote's branch ends where the machine's does.
void TestSync::remoteOnThisMachine()
{
    QFETCH(bool, asUrl);
    Pages base;
    for (int i = 0; i < 50; ++i)
        base.insert(QStringLiteral("Page %1").arg(i), lines(5, "page " + QByteArray::number(i)));
    const Setup setup = twoMachines(base);
    const QString url = asUrl ? QUrl::fromLocalFile(setup.remote).toString() : setup.remote;
    QCOMPARE(url.startsWith(QLatin1String("file://")), asUrl);

    putPages(setup.a, {{"Page 1", "changée sur A\n"}});
    QVERIFY(syncAs(setup.a, url, portable).ok);
    // Three local versions of one page since the last sync.
    for (const QByteArray text : {"un\n", "deux\n", "trois\n"}) {
        putPages(setup.b, {{"Page 2", text}});
        git(setup.b, {"commit", "-q", "-a", "-m", "version"});
    }
    const SyncResult result = syncAs(setup.b, url, bureau);
    QVERIFY2(result.ok, qPrintable(result.error));
    QCOMPARE(result.received, QStringList{"Page 1"});
    QCOMPARE(result.sent, QStringList{"Page 2"});
    // Received: A's commit, its tree, its blob.
    QCOMPARE(objectsInNewestPack(setup.b + QStringLiteral("/.git")), 3);
    // Sent: three commits with their trees and blobs, the merge and its tree.
    QCOMPARE(objectsInNewestPack(setup.remote), 11);
    QCOMPARE(git(setup.remote, {"rev-parse", "master"}), git(setup.b, {"rev-parse", "HEAD"}));
    const ProcessRun fsck =
        runProcess(QStringLiteral("git"), {QStringLiteral("-C"), setup.remote,
                                           QStringLiteral("fsck"), QStringLiteral("--strict")});
    QVERIFY2(fsck.finished && fsck.exitCode == 0, qPrintable(fsck.diagnostics()));

    QVERIFY(syncAs(setup.a, url, portable).ok);
    base.insert(QStringLiteral("Page 1"), "changée sur A\n");
    base.insert(QStringLiteral("Page 2"), "trois\n");
    COMPARE_PAGES(pagesIn(setup.a), base);
    COMPARE_PAGES(pagesIn(setup.b), base);
}

// An object of the remote whose bytes are not those its name promises is not taken: the sync
// fails and leaves the pages as they were.
void TestSync::damagedObjectOfTheRemote()
{
    const Setup setup = twoMachines({{"Page", "ancien\n"}});
    putPages(setup.a, {{"Page", "nouveau\n"}});
    git(setup.a, {"commit", "-q", "-a", "-m", "version"});
    git(setup.a, {"push", "-q", setup.remote, "master"}); // a few objects: kept loose
    const QByteArray blob = git(setup.a, {"rev-parse", "HEAD:Page"}).trimmed();
    const QString loose = setup.remote + QStringLiteral("/objects/") +
                          QString::fromLatin1(blob.left(2)) + QLatin1Char('/') +
                          QString::fromLatin1(blob.mid(2));
    QVERIFY2(QFile::exists(loose), qPrintable(loose));
    // Another text, well compressed, under the blob's name.
    QFile::setPermissions(loose, QFile::ReadOwner | QFile::WriteOwner);
    QFile file(loose);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    const QByteArray other = "piégé\n";
    // qCompress gives the length, then the zlib stream that loose objects are.
    file.write(qCompress("blob " + QByteArray::number(other.size()) + '\0' + other).mid(4));
    file.close();

    const QByteArray head = git(setup.b, {"rev-parse", "HEAD"});
    const SyncResult result = syncAs(setup.b, setup.remote, bureau);
    QVERIFY(!result.ok);
    QVERIFY2(!result.error.isEmpty(), "a failed sync says why");
    COMPARE_PAGES(pagesIn(setup.b), (Pages{{"Page", "ancien\n"}}));
    QCOMPARE(git(setup.b, {"rev-parse", "HEAD"}), head);
}

// A page received by a sync, then changed by another program at once (the same size): the next
// commit takes the change.
void TestSync::pageChangedRightAfterASync()
{
    const Setup setup = twoMachines({{"Page", "ancien\n"}, {"Autre", "x\n"}});
    putPages(setup.a, {{"Page", "reçu\n"}});
    QVERIFY(syncAs(setup.a, setup.remote, portable).ok);
    const SyncResult result = syncAs(setup.b, setup.remote, bureau);
    QVERIFY2(result.ok, qPrintable(result.error));
    QCOMPARE(result.received, QStringList{"Page"});
    putPages(setup.b, {{"Page", "autre\n"}});

    GitRepository repository;
    QString error;
    QVERIFY(repository.open(setup.b, false, &error));
    QStringList titles;
    QVERIFY2(repository.commitChanges(machineAuthor(bureau), &titles, &error), qPrintable(error));
    QCOMPARE(titles, QStringList{"Page"});
    QCOMPARE(git(setup.b, {"show", "HEAD:Page"}), QByteArray("autre\n"));
}

// While a sync writes the pages it received, the other writers of the wiki wait: a save of the
// window (which never blocks: it is tried again) and pluvo-rename in another process. Nothing
// is lost: the received text, the rename and the saved text all end in both folders.
void TestSync::writersWaitForTheReceivedPages()
{
    const Setup setup = twoMachines({{"Page", "ancien\n"}, {"Autre", "x\n"}});
    putPages(setup.a, {{"Page", "reçu\n"}});
    QVERIFY(syncAs(setup.a, setup.remote, portable).ok);

    Wiki window;
    window.attach(setup.b);
    bool savedDuringWrites = true;
    QProcess rename;
    bool renameWaited = false;
    StepHook hook(QStringLiteral("Écriture des pages reçues"), [&] {
        savedDuringWrites = window.change(
            [](WikiWrite &write) { write.writeText("Autre", "sauvé\n"); }, Wiki::Wait::No);
        rename.start(PLUVO_RENAME_BIN, {setup.b, "Page", "Page renommée"});
        rename.waitForStarted();
        renameWaited = !rename.waitForFinished(1000);
    });
    const SyncResult result = syncAs(setup.b, setup.remote, bureau, &hook);
    QVERIFY2(result.ok, qPrintable(result.error));
    QVERIFY(!savedDuringWrites);
    QVERIFY(renameWaited);
    QVERIFY(rename.waitForFinished(60000));
    QCOMPARE(rename.exitCode(), 0);
    // The save, tried again, is done now.
    QVERIFY(window.change([](WikiWrite &write) { write.writeText("Autre", "sauvé\n"); },
                          Wiki::Wait::No));

    const Pages expected{{"Page renommée", "reçu\n"}, {"Autre", "sauvé\n"}};
    COMPARE_PAGES(pagesIn(setup.b), expected);
    QVERIFY(syncAs(setup.b, setup.remote, bureau).ok);
    QVERIFY(syncAs(setup.a, setup.remote, portable).ok);
    COMPARE_PAGES(pagesIn(setup.a), expected);
}

// A page saved after the sync committed the local changes, before it writes the pages it
// received: the sync commits it too and merges again, rather than failing or replacing it.
void TestSync::aSaveBeforeTheWritesIsMerged()
{
    const Setup setup = twoMachines({{"Page", "un\ndeux\ntrois\n"}});
    putPages(setup.a, {{"Page", "UN\ndeux\ntrois\n"}});
    QVERIFY(syncAs(setup.a, setup.remote, portable).ok);

    Wiki window;
    window.attach(setup.b);
    StepHook hook(QStringLiteral("Fusion"), [&] {
        QVERIFY(
            window.change([](WikiWrite &write) { write.writeText("Page", "un\ndeux\nTROIS\n"); }));
    });
    const SyncResult result = syncAs(setup.b, setup.remote, bureau, &hook);
    QVERIFY2(result.ok, qPrintable(result.error));
    QVERIFY(result.conflictCopies.isEmpty());
    COMPARE_PAGES(pagesIn(setup.b), (Pages{{"Page", "UN\ndeux\nTROIS\n"}}));
    QVERIFY(syncAs(setup.a, setup.remote, portable).ok);
    COMPARE_PAGES(pagesIn(setup.a), (Pages{{"Page", "UN\ndeux\nTROIS\n"}}));
}

void TestSync::errors_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("message");
    QTest::newRow("no address") << QString() << "aucune adresse de dépôt distant n'est donnée";
    QTest::newRow("missing folder")
        << "/nonexistent/remote.git"
        << "le dossier du dépôt distant « /nonexistent/remote.git » n'existe pas : vérifiez "
           "l'adresse";
    QTest::newRow("missing file:// folder")
        << "file:///nonexistent/remote.git"
        << "le dossier du dépôt distant « /nonexistent/remote.git » n'existe pas : vérifiez "
           "l'adresse";
    QTest::newRow("folder that is no repository")
        << scratch.path() << "aucun dépôt git n'est à l'adresse « " + scratch.path() + " »";
    QTest::newRow("refused connection") << "git://127.0.0.1:1/remote.git"
                                        << "le dépôt distant « git://127.0.0.1:1/remote.git » ne "
                                           "répond pas : vérifiez l'adresse";
    QTest::newRow("unknown protocol") << "gopher://example.invalid/remote.git"
                                      << "l'adresse « gopher://example.invalid/remote.git » n'est "
                                         "pas une adresse de dépôt reconnue";
}

void TestSync::errors()
{
    QFETCH(QString, url);
    QFETCH(QString, message);
    const QString dir = scratch.path() + QStringLiteral("/errors%1").arg(++serial);
    QDir().mkpath(dir);
    putPages(dir, {{"Page", "texte\n"}});
    const SyncResult result = syncAs(dir, url, portable);
    QVERIFY(!result.ok);
    QVERIFY2(result.error.startsWith(message), qPrintable(result.error));
    // libgit2's English text comes only after the French sentence, as a detail.
    const QString sentence = result.error.section(QStringLiteral(" (détail : "), 0, 0);
    for (const char *english : {"unsupported", "failed", "could not", "error", "protocol"})
        QVERIFY2(!sentence.contains(QLatin1String(english)), qPrintable(result.error));
    COMPARE_PAGES(pagesIn(dir), (Pages{{"Page", "texte\n"}}));
    // The local change is in the history all the same.
    QCOMPARE(git(dir, {"status", "--porcelain"}), QByteArray());
}

void TestSync::remoteVanishes_data()
{
    QTest::addColumn<QString>("step");
    QTest::newRow("before the connection") << QStringLiteral("Connexion");
    QTest::newRow("mid-fetch") << QStringLiteral("Réception");
    QTest::newRow("before the push") << QStringLiteral("Envoi");
}

// The remote goes away in the middle of a sync: every page is whole, the repository usable,
// the sync says why in French, and the next one, with the remote back, finishes the work.
void TestSync::remoteVanishes()
{
    QFETCH(QString, step);
    const Setup setup = twoMachines({{"Page", lines(8)}, {"Autre", "x\n"}});
    putPages(setup.a, {{"Page", withLine(lines(8), 1, "un (A)")}, {"Grande", lines(3000)}});
    QVERIFY(syncAs(setup.a, setup.remote, portable).ok);
    putPages(setup.b, {{"Page", withLine(lines(8), 8, "huit (B)")}});

    const QString away = setup.remote + QStringLiteral(".away");
    StepHook hook(step, [&] { QVERIFY(QDir().rename(setup.remote, away)); });
    const SyncResult broken = syncAs(setup.b, setup.remote, bureau, &hook);
    QVERIFY(QDir().rename(away, setup.remote));
    if (!broken.ok)
        QVERIFY2(!broken.error.isEmpty(), "a failed sync says why");

    const Pages partial = pagesIn(setup.b);
    const QByteArray page = partial.value("Page");
    QVERIFY2(page == withLine(lines(8), 8, "huit (B)") ||
                 page == withLine(withLine(lines(8), 1, "un (A)"), 8, "huit (B)"),
             page.constData());
    QVERIFY(!partial.contains("Grande") || partial.value("Grande") == lines(3000));
    QVERIFY(!git(setup.b, {"rev-parse", "HEAD"}).isEmpty());

    const SyncResult next = syncAs(setup.b, setup.remote, bureau);
    QVERIFY2(next.ok, qPrintable(next.error));
    const Pages expected{{"Page", withLine(withLine(lines(8), 1, "un (A)"), 8, "huit (B)")},
                         {"Autre", "x\n"},
                         {"Grande", lines(3000)}};
    COMPARE_PAGES(pagesIn(setup.b), expected);
    QVERIFY(syncAs(setup.a, setup.remote, portable).ok);
    COMPARE_PAGES(pagesIn(setup.a), expected);
}

// The disk fills while the merged pages are written (pluvo-sync with a small RLIMIT_FSIZE):
// the page keeps its previous text whole, the sync fails with a French message, and the next
// one finishes.
void TestSync::fullDiskWhileMerging()
{
    const Setup setup = twoMachines({{"Petite", "a\n"}, {"Grande", "courte\n"}});
    const QByteArray large = lines(20000, "une ligne qui se répète ");
    putPages(setup.a, {{"Grande", large}, {"Petite", "a2\n"}});
    QVERIFY(syncAs(setup.a, setup.remote, portable).ok);

    const ProcessRun run =
        runProcess(QStringLiteral("prlimit"), {QStringLiteral("--fsize=200000:200000"),
                                               QStringLiteral("--"), QStringLiteral(PLUVO_SYNC_BIN),
                                               QStringLiteral("--remote"), setup.remote, setup.b});
    QVERIFY2(run.finished, qPrintable(run.diagnostics()));
    QCOMPARE(run.exitCode, 2);
    QVERIFY2(run.errText().startsWith(QStringLiteral("pluvo-sync : synchronisation inachevée : ")),
             qPrintable(run.diagnostics()));
    QVERIFY2(run.errText().contains(QStringLiteral("« Grande »")), qPrintable(run.diagnostics()));
    const Pages partial = pagesIn(setup.b);
    QCOMPARE(partial.value("Grande"), QByteArray("courte\n"));

    const SyncResult next = syncAs(setup.b, setup.remote, bureau);
    QVERIFY2(next.ok, qPrintable(next.error));
    COMPARE_PAGES(pagesIn(setup.b), (Pages{{"Petite", "a2\n"}, {"Grande", large}}));
}

void TestSync::killedInTheMiddle_data()
{
    QTest::addColumn<int>("delay");
    for (int delay : {1, 20, 60, 120, 250, 500})
        QTest::addRow("killed after %d ms", delay) << delay;
}

// pluvo-sync killed with SIGKILL somewhere in a sync that receives 1,500 pages and merges
// them with 10 local ones: every page holds one of its whole texts, and the next sync ends
// with every edit of both machines.
void TestSync::killedInTheMiddle()
{
    QFETCH(int, delay);
    Pages base;
    Pages onA;
    Pages onB;
    for (int i = 0; i < 1500; ++i) {
        const QString title = QStringLiteral("P%1").arg(i);
        base.insert(title, "base " + QByteArray::number(i) + "\n" + lines(5));
        onA.insert(title, withLine(base.value(title), 1, "A " + QByteArray::number(i)));
    }
    for (int i = 0; i < 10; ++i) {
        const QString title = QStringLiteral("B%1").arg(i);
        onB.insert(title, "local " + QByteArray::number(i) + "\n");
    }
    const Setup setup = twoMachines(base);
    putPages(setup.a, onA);
    QVERIFY(syncAs(setup.a, setup.remote, portable).ok);
    putPages(setup.b, onB);

    QProcess child;
    child.start(QStringLiteral(PLUVO_SYNC_BIN),
                {QStringLiteral("--remote"), setup.remote, setup.b});
    QVERIFY(child.waitForStarted());
    QThread::msleep(ulong(delay));
    ::kill(pid_t(child.processId()), SIGKILL);
    child.waitForFinished();

    const Pages partial = pagesIn(setup.b);
    for (auto it = partial.begin(); it != partial.end(); ++it) {
        const bool whole = it.value() == base.value(it.key()) ||
                           it.value() == onA.value(it.key()) || it.value() == onB.value(it.key());
        QVERIFY2(whole, qPrintable(it.key()));
    }

    const SyncResult next = syncAs(setup.b, setup.remote, bureau);
    QVERIFY2(next.ok, qPrintable(next.error));
    Pages expected = onA;
    for (auto it = onB.begin(); it != onB.end(); ++it)
        expected.insert(it.key(), it.value());
    COMPARE_PAGES(pagesIn(setup.b), expected);
    QVERIFY(syncAs(setup.a, setup.remote, portable).ok);
    COMPARE_PAGES(pagesIn(setup.a), expected);
}

void TestSync::repositoryOfAGitUser_data()
{
    QTest::addColumn<QString>("contents");
    for (const char *row :
         {"submodule", "symbolic link", "LFS pointer", "subfolder and hidden file", "staged files",
          "branch other than the default", "force-pushed remote", "another repository"})
        QTest::newRow(row) << QString::fromLatin1(row);
}

// What a git user puts into the wiki's repository with the git command line, one sync each:
// files that are not pages are carried untouched and never become pages, Pluvo's commit holds
// only pages and what was staged stays staged, the branch goes to its own upstream, and a
// remote whose history lost what this machine received is refused with nothing merged or sent.
void TestSync::repositoryOfAGitUser()
{
    QFETCH(QString, contents);
    const QString root = scratch.path() + QStringLiteral("/user%1").arg(++serial);
    const QString a = root + QStringLiteral("/a"); // a clone worked with git
    const QString b = root + QStringLiteral("/b"); // Pluvo's machine
    QDir().mkpath(b);
    const QString remote = makeRemote(root);
    git(root, {"clone", "-q", remote, a});
    git(a, {"checkout", "-q", "-b", "master"});
    const Pages base{{"Accueil", "bienvenue\n"}, {"Autre", "x\n"}};
    putPages(a, base);
    git(a, {"add", "-A"});
    git(a, {"commit", "-q", "-m", "pages"});
    git(a, {"push", "-q", "origin", "master"});
    auto gitSide = [&](const std::function<void()> &make) {
        make();
        git(a, {"add", "-A"});
        git(a, {"commit", "-q", "-m", contents});
        git(a, {"push", "-q", "origin", "master"});
    };
    SyncResult result = syncAs(b, remote, bureau);
    QVERIFY2(result.ok, qPrintable(result.error));
    COMPARE_PAGES(pagesIn(b), base);
    const Pages edited{{"Accueil", "bienvenue, de B\n"}, {"Autre", "x\n"}};

    if (contents == "submodule") {
        const QString module = makeRemote(root, QStringLiteral("module.git"));
        const QString work = root + QStringLiteral("/module");
        git(root, {"clone", "-q", module, work});
        putPages(work, {{"Lisez-moi", "module\n"}});
        git(work, {"add", "-A"});
        git(work, {"commit", "-q", "-m", "module"});
        git(work, {"push", "-q", "origin", "HEAD:master"});
        gitSide([&] {
            git(a,
                {"-c", "protocol.file.allow=always", "submodule", "add", "-q", module, "module"});
        });
    } else if (contents == "symbolic link") {
        gitSide([&] { QVERIFY(QFile::link(QStringLiteral("Accueil"), a + "/lien")); });
    } else if (contents == "LFS pointer") {
        gitSide([&] {
            writeFile(a + "/.gitattributes", "*.png filter=lfs diff=lfs merge=lfs -text\n");
            QDir().mkpath(a + "/images");
            // What git stores for such a file: a small text naming the real content by its
            // hash and size (its first line, naming the pointer format, is left out: Pluvo
            // never reads the file, it carries it byte for byte).
            writeFile(a + "/images/photo.png",
                      "oid sha256:"
                      "4d7a214614ab2935c943f9e0ff69d22eadbb8f32b1258daaa5e2ca24d17e2393\nsize "
                      "12345\n");
        });
    } else if (contents == "subfolder and hidden file") {
        gitSide([&] {
            QDir().mkpath(a + "/notes");
            writeFile(a + "/notes/Sous-page", "dans un dossier\r\n");
            writeFile(a + "/.editorconfig", "root = true\n");
        });
    }
    const QString remoteTree = QString::fromUtf8(git(remote, {"ls-tree", "-r", "master"}));

    if (contents == "staged files") {
        // The user stages a file of their own and an edit of one, then the page is saved and
        // the other machine sends an edit meanwhile.
        QDir().mkpath(b + "/brouillon");
        writeFile(b + "/brouillon/idee.txt", "une idée\n");
        git(b, {"add", "brouillon/idee.txt"});
        putPages(a, {{"Autre", "x de A\n"}});
        git(a, {"commit", "-q", "-am", "autre"});
        git(a, {"push", "-q", "origin", "master"});
        putPages(b, {{"Accueil", "bienvenue, de B\n"}});
        result = syncAs(b, remote, bureau);
        QVERIFY2(result.ok, qPrintable(result.error));
        QCOMPARE(git(remote, {"show", "master:Accueil"}), QByteArray("bienvenue, de B\n"));
        QCOMPARE(git(remote, {"show", "master:Autre"}), QByteArray("x de A\n"));
        QVERIFY(!git(remote, {"ls-tree", "-r", "--name-only", "master"}).contains("idee"));
        QCOMPARE(git(b, {"diff", "--cached", "--name-status"}),
                 QByteArray("A\tbrouillon/idee.txt\n"));
        QCOMPARE(git(b, {"show", ":brouillon/idee.txt"}), QByteArray("une idée\n"));
        COMPARE_PAGES(pagesIn(b), (Pages{{"Accueil", "bienvenue, de B\n"}, {"Autre", "x de A\n"}}));
        return;
    }
    if (contents == "branch other than the default") {
        // A wiki of its own on the branch « notes », whose first sync goes to the same
        // branch of the remote, which becomes its upstream; the remote's master is not touched.
        const QString notes = root + QStringLiteral("/notes");
        QDir().mkpath(notes);
        git(notes, {"init", "-q", "-b", "notes"});
        putPages(notes, {{"Carnet", "note\n"}});
        git(notes, {"add", "-A"});
        git(notes, {"commit", "-q", "-m", "notes"});
        const QByteArray master = git(remote, {"rev-parse", "master"});
        result = syncAs(notes, remote, bureau);
        QVERIFY2(result.ok, qPrintable(result.error));
        QCOMPARE(git(remote, {"rev-parse", "master"}), master);
        QCOMPARE(git(remote, {"show", "notes:Carnet"}), QByteArray("note\n"));
        QCOMPARE(git(notes, {"config", "branch.notes.merge"}), QByteArray("refs/heads/notes\n"));
        putPages(notes, {{"Carnet", "note 2\n"}});
        result = syncAs(notes, remote, bureau);
        QVERIFY2(result.ok, qPrintable(result.error));
        QCOMPARE(git(remote, {"rev-parse", "master"}), master);
        QCOMPARE(git(remote, {"show", "notes:Carnet"}), QByteArray("note 2\n"));
        COMPARE_PAGES(pagesIn(notes), (Pages{{"Carnet", "note 2\n"}}));
        return;
    }
    if (contents == "force-pushed remote" || contents == "another repository") {
        QString url = remote;
        if (contents == "force-pushed remote") {
            // A page purged from the whole history, then pushed by force.
            git(a, {"rm", "-q", "Autre"});
            git(a, {"commit", "-q", "--amend", "-m", "pages sans Autre"});
            git(a, {"push", "-q", "--force", "origin", "master"});
        } else {
            url = makeRemote(root, QStringLiteral("other.git"));
            const QString other = root + QStringLiteral("/other");
            git(root, {"clone", "-q", url, other});
            putPages(other, {{"Ailleurs", "autre dépôt\n"}});
            git(other, {"add", "-A"});
            git(other, {"commit", "-q", "-m", "autre dépôt"});
            git(other, {"push", "-q", "origin", "HEAD:master"});
        }
        const QByteArray remoteHead = git(url, {"rev-parse", "master"});
        putPages(b, {{"Accueil", "bienvenue, de B\n"}});
        result = syncAs(b, url, bureau);
        QVERIFY(!result.ok);
        QVERIFY2(result.error.startsWith(QStringLiteral(
                     "l'historique du dépôt distant ne contient plus ce que cette machine en a "
                     "reçu la dernière fois")),
                 qPrintable(result.error));
        QVERIFY2(result.error.contains(QStringLiteral("rien n'a été fusionné ni envoyé")),
                 qPrintable(result.error));
        QCOMPARE(git(url, {"rev-parse", "master"}), remoteHead);
        COMPARE_PAGES(pagesIn(b), edited);
        QCOMPARE(git(b, {"rev-list", "--count", "HEAD"}), QByteArray("2\n"));
        QCOMPARE(git(b, {"status", "--porcelain"}), QByteArray());
        return;
    }

    // The files that are not pages arrive as git would write them, and never become pages.
    result = syncAs(b, remote, bureau);
    QVERIFY2(result.ok, qPrintable(result.error));
    QVERIFY2(result.received.isEmpty(), qPrintable(result.received.join(QLatin1Char(','))));
    // (The link reads as the page it leads to.)
    auto plainPages = [](const QString &dir) {
        Pages pages = pagesIn(dir);
        pages.remove(QStringLiteral("lien"));
        return pages;
    };
    COMPARE_PAGES(plainPages(b), base);
    QCOMPARE(git(b, {"status", "--porcelain"}), QByteArray());
    if (contents == "symbolic link")
        QCOMPARE(QFileInfo(b + "/lien").symLinkTarget(), QFileInfo(b + "/Accueil").filePath());
    if (contents == "submodule")
        QVERIFY(QFileInfo(b + "/module").isDir());
    // An edit of a page is sent with the rest of the tree as it was.
    putPages(b, {{"Accueil", "bienvenue, de B\n"}});
    result = syncAs(b, remote, bureau);
    QVERIFY2(result.ok, qPrintable(result.error));
    QCOMPARE(result.sent, QStringList{"Accueil"});
    QString expectedTree = remoteTree;
    const QString newAccueil =
        QString::fromLatin1(git(remote, {"rev-parse", "master:Accueil"}).trimmed());
    const QString oldAccueil = QString::fromLatin1(git(a, {"rev-parse", "HEAD:Accueil"}).trimmed());
    expectedTree.replace(oldAccueil, newAccueil);
    QCOMPARE(QString::fromUtf8(git(remote, {"ls-tree", "-r", "master"})), expectedTree);
    git(a, {"pull", "-q", "--no-rebase", "origin", "master"});
    COMPARE_PAGES(plainPages(a), plainPages(b));
    QCOMPARE(plainPages(b), edited);
}

void TestSync::lookAlikeNames_data()
{
    QTest::addColumn<QByteArray>("decomposedText");
    QTest::addColumn<QByteArray>("composedText");
    QTest::newRow("same text") << QByteArray("crème\n") << QByteArray("crème\n");
    QTest::newRow("different texts") << QByteArray("crème (A)\n") << QByteArray("crème (B)\n");
}

// One machine names a new page « Café » with « é » decomposed (« e » and an accent, as some
// systems write names), the other with « é » composed: it is one page, merged, or kept with a
// conflict copy when the texts differ; never two pages that look the same.
void TestSync::lookAlikeNames()
{
    QFETCH(QByteArray, decomposedText);
    QFETCH(QByteArray, composedText);
    const Setup setup = twoMachines({{"Accueil", "bienvenue\n"}});
    const QString composed = QStringLiteral("Caf\u00e9");
    const QString decomposed = QStringLiteral("Cafe\u0301");
    QVERIFY(composed != decomposed);
    QCOMPARE(decomposed.normalized(QString::NormalizationForm_C), composed);
    putPages(setup.a, {{decomposed, decomposedText}});
    putPages(setup.b, {{composed, composedText}});
    SyncResult result = syncAs(setup.a, setup.remote, portable);
    QVERIFY2(result.ok, qPrintable(result.error));
    result = syncAs(setup.b, setup.remote, bureau);
    QVERIFY2(result.ok, qPrintable(result.error));
    result = syncAs(setup.a, setup.remote, portable);
    QVERIFY2(result.ok, qPrintable(result.error));

    Pages expected{{"Accueil", "bienvenue\n"}, {composed, composedText}};
    if (decomposedText != composedText)
        expected.insert(copyOf(composed, portable), decomposedText);
    COMPARE_PAGES(pagesIn(setup.b), expected);
    COMPARE_PAGES(pagesIn(setup.a), expected);
}

void TestSync::lineEndingAttributes_data()
{
    QTest::addColumn<QByteArray>("attributes");
    QTest::addColumn<QByteArray>("text");
    const QList<QPair<const char *, QByteArray>> settings{
        {"no attributes", QByteArray()},
        {"text eol=crlf", "* text eol=crlf\n"},
        {"text eol=lf", "* text eol=lf\n"},
        {"-text", "* -text\n"},
        {"text=auto", "* text=auto\n"},
        {"text=auto eol=crlf", "* text=auto eol=crlf\n"},
        {"text", "* text\n"},
    };
    for (const auto &setting : settings) {
        QTest::addRow("%s, LF page", setting.first)
            << setting.second << QByteArray("un\ndeux\ntrois\nquatre\ncinq\n");
        QTest::addRow("%s, CRLF page", setting.first)
            << setting.second << QByteArray("un\r\ndeux\r\ntrois\r\nquatre\r\ncinq\r\n");
    }
}

// A repository made by git whose .gitattributes sets how line endings are kept: the pages are
// committed as git add would, written into the folder as a git checkout would, compared with
// the committed version through the same conversion (else every sync that receives says the
// page changed meanwhile), and both machines end equal with every edit.
void TestSync::lineEndingAttributes()
{
    QFETCH(QByteArray, attributes);
    QFETCH(QByteArray, text);
    const QString root = scratch.path() + QStringLiteral("/eol%1").arg(++serial);
    const QString a = root + QStringLiteral("/a");
    const QString b = root + QStringLiteral("/b");
    QDir().mkpath(a);
    QDir().mkpath(b);
    const QString remote = makeRemote(root);
    git(a, {"init", "-q", "-b", "master"});
    if (!attributes.isEmpty()) {
        writeFile(a + QStringLiteral("/.gitattributes"), attributes);
        git(a, {"add", ".gitattributes"});
        git(a, {"commit", "-q", "-m", "attributes"});
    }
    // git's own checkout of the remote's branch, for what a page's bytes should be.
    auto checkedOut = [&](const QString &title) {
        const QString clone = root + QStringLiteral("/clone%1").arg(++serial);
        git(root, {"clone", "-q", remote, clone});
        return readFile(clone + QLatin1Char('/') + title);
    };

    putPages(a, {{"Page", text}});
    SyncResult result = syncAs(a, remote, portable);
    QVERIFY2(result.ok, qPrintable(result.error));
    QCOMPARE(git(a, {"status", "--porcelain"}), QByteArray());
    result = syncAs(b, remote, bureau);
    QVERIFY2(result.ok, qPrintable(result.error));
    QCOMPARE(readFile(b + QStringLiteral("/Page")), checkedOut(QStringLiteral("Page")));

    // An edit on each side, on lines of their own, keeping each file's line endings.
    putPages(b, {{"Page", readFile(b + QStringLiteral("/Page")).replace("un", "UN")}});
    result = syncAs(b, remote, bureau);
    QVERIFY2(result.ok, qPrintable(result.error));
    QCOMPARE(git(b, {"status", "--porcelain"}), QByteArray());
    putPages(a, {{"Page", readFile(a + QStringLiteral("/Page")).replace("cinq", "CINQ")}});
    result = syncAs(a, remote, portable);
    QVERIFY2(result.ok, qPrintable(result.error));
    QVERIFY(result.conflictCopies.isEmpty());
    result = syncAs(b, remote, bureau);
    QVERIFY2(result.ok, qPrintable(result.error));

    const QByteArray expected = checkedOut(QStringLiteral("Page"));
    QVERIFY2(expected.contains("UN") && expected.contains("CINQ"), expected.constData());
    QCOMPARE(readFile(a + QStringLiteral("/Page")), expected);
    QCOMPARE(readFile(b + QStringLiteral("/Page")), expected);
    QCOMPARE(git(a, {"status", "--porcelain"}), QByteArray());
    QCOMPARE(git(b, {"status", "--porcelain"}), QByteArray());
}

// Two machines in step over git://, with a git daemon started on this machine's loopback.
void TestSync::overGitDaemon()
{
    const QString root = scratch.path() + QStringLiteral("/daemon");
    QDir().mkpath(root + QStringLiteral("/a"));
    QDir().mkpath(root + QStringLiteral("/b"));
    makeRemote(root);
    QProcess daemon;
    const int port = startGitDaemon(root, daemon);
    QVERIFY2(port, "git daemon did not start on the loopback");
    const QString url = QStringLiteral("git://127.0.0.1:%1/remote.git").arg(port);

    putPages(root + QStringLiteral("/a"), {{"Accueil", lines(6)}});
    SyncResult result = syncAs(root + QStringLiteral("/a"), url, portable);
    QVERIFY2(result.ok, qPrintable(result.error));
    QCOMPARE(result.sent, QStringList{"Accueil"});
    result = syncAs(root + QStringLiteral("/b"), url, bureau);
    QVERIFY2(result.ok, qPrintable(result.error));
    QCOMPARE(result.received, QStringList{"Accueil"});
    putPages(root + QStringLiteral("/b"), {{"Accueil", withLine(lines(6), 6, "six (B)")}});
    putPages(root + QStringLiteral("/a"), {{"Accueil", withLine(lines(6), 1, "un (A)")}});
    QVERIFY(syncAs(root + QStringLiteral("/a"), url, portable).ok);
    result = syncAs(root + QStringLiteral("/b"), url, bureau);
    QVERIFY2(result.ok, qPrintable(result.error));
    QVERIFY(syncAs(root + QStringLiteral("/a"), url, portable).ok);
    const Pages expected{{"Accueil", withLine(withLine(lines(6), 1, "un (A)"), 6, "six (B)")}};
    COMPARE_PAGES(pagesIn(root + QStringLiteral("/a")), expected);
    COMPARE_PAGES(pagesIn(root + QStringLiteral("/b")), expected);
    daemon.kill();
    daemon.waitForFinished();
}

// A remote whose hook refuses every push (over git daemon, where hooks run): the sync says at
// once that the remote refuses the branch, without attempting again nor promising that another
// sync will pass; the pages stay as they are.
void TestSync::pushRefusedByAHook()
{
    const QString root = scratch.path() + QStringLiteral("/hook%1").arg(++serial);
    const QString a = root + QStringLiteral("/a");
    QDir().mkpath(a);
    const QString remote = makeRemote(root);
    writeFile(remote + QStringLiteral("/hooks/pre-receive"),
              "#!/bin/sh\necho 'branche protégée' >&2\nexit 1\n");
    QFile::setPermissions(remote + QStringLiteral("/hooks/pre-receive"),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QProcess daemon;
    const int port = startGitDaemon(root, daemon);
    QVERIFY2(port, "git daemon did not start on the loopback");
    putPages(a, {{"Page", "texte\n"}});
    const SyncResult result =
        syncAs(a, QStringLiteral("git://127.0.0.1:%1/remote.git").arg(port), portable);
    daemon.kill();
    daemon.waitForFinished();
    QVERIFY(!result.ok);
    QCOMPARE(result.attempts, 1);
    QVERIFY2(result.error.contains(QStringLiteral(" » refuse la branche « master » selon ses "
                                                  "propres règles")),
             qPrintable(result.error));
    QVERIFY2(!result.error.contains(QStringLiteral("réessayez")), qPrintable(result.error));
    QCOMPARE(git(remote, {"rev-parse", "--verify", "-q", "master"}), QByteArray());
    COMPARE_PAGES(pagesIn(a), (Pages{{"Page", "texte\n"}}));
}

void TestSync::cutConnection_data()
{
    QTest::addColumn<bool>("http");
    QTest::addColumn<QByteArray>("request");
    QTest::addColumn<QString>("doing");
    for (const bool http : {false, true}) {
        const char *transport = http ? "http" : "git daemon";
        QTest::addRow("push over %s", transport)
            << http << QByteArray("git-receive-pack") << QStringLiteral("l'envoi");
        QTest::addRow("fetch over %s", transport)
            << http << QByteArray("git-upload-pack") << QStringLiteral("la réception");
    }
}

// The connection to a git daemon, or to an HTTP server, is cut in the middle of a push or of a
// fetch (a relay that resets it): pluvo-sync is not killed (SIGPIPE) but ends with code 2 and a
// French message that says what happened, the pages whole; the next sync finishes the work.
void TestSync::cutConnection()
{
    QFETCH(bool, http);
    QFETCH(QByteArray, request);
    QFETCH(QString, doing);
    const QString root = scratch.path() + QStringLiteral("/cut%1").arg(++serial);
    const QString a = root + QStringLiteral("/a");
    const QString b = root + QStringLiteral("/b");
    QDir().mkpath(a);
    QDir().mkpath(b);
    const QString remote = makeRemote(root);
    QProcess daemon;
    std::unique_ptr<HttpGitRemote> server;
    int port = 0;
    if (http) {
        server.reset(new HttpGitRemote(root, "camille", "secret"));
        port = server->port();
    } else {
        port = startGitDaemon(root, daemon);
    }
    QVERIFY2(port, "the server did not start on the loopback");
    CuttingProxy proxy(port, request, 256 * 1024);
    QVERIFY(proxy.port());
    const QString url =
        http ? QStringLiteral("http://camille:secret@127.0.0.1:%1/remote.git").arg(proxy.port())
             : QStringLiteral("git://127.0.0.1:%1/remote.git").arg(proxy.port());

    // Random bytes, which no compression makes smaller than the point of the cut.
    QByteArray large;
    for (int i = 0; i < 3 * 1024 * 1024 / 4; ++i) {
        const quint32 word = QRandomGenerator::global()->generate();
        large.append(reinterpret_cast<const char *>(&word), 4);
    }
    large = large.toBase64();
    const Pages pages{{"Accueil", lines(5)}, {"Grande", large}};
    putPages(a, pages);
    const bool push = request == "git-receive-pack";
    if (!push) {
        const ProcessRun first =
            runProcess(QStringLiteral(PLUVO_SYNC_BIN), {QStringLiteral("--remote"), url, a});
        QVERIFY2(first.finished && first.exitCode == 0, qPrintable(first.diagnostics()));
    }
    const QString cutSide = push ? a : b;
    proxy.cutNext();
    const ProcessRun cut =
        runProcess(QStringLiteral(PLUVO_SYNC_BIN), {QStringLiteral("--remote"), url, cutSide});
    QCOMPARE(proxy.cuts(), 1);
    QVERIFY2(cut.finished, qPrintable(cut.diagnostics()));
    QCOMPARE(cut.exitCode, 2);
    const QString message = cut.errText();
    QVERIFY2(message.startsWith(QStringLiteral("pluvo-sync : synchronisation inachevée : la "
                                               "connexion avec le dépôt distant a été coupée "
                                               "pendant ") +
                                doing),
             qPrintable(message));
    QVERIFY2(message.contains(QStringLiteral("synchronisez à nouveau")), qPrintable(message));
    if (push)
        COMPARE_PAGES(pagesIn(a), pages);
    else
        QVERIFY(pagesIn(b).isEmpty());

    const ProcessRun next =
        runProcess(QStringLiteral(PLUVO_SYNC_BIN), {QStringLiteral("--remote"), url, cutSide});
    QVERIFY2(next.finished && next.exitCode == 0, qPrintable(next.diagnostics()));
    if (push)
        QVERIFY(syncAs(b, url, bureau).ok);
    COMPARE_PAGES(pagesIn(b), pages);
    QCOMPARE(git(remote, {"show", "master:Grande"}), large);
    QVERIFY(!anyFileHolds(a, "secret"));
    if (daemon.state() != QProcess::NotRunning) {
        daemon.kill();
        daemon.waitForFinished();
    }
}

// Two machines in step over http:// behind a password (git http-backend on the loopback): the
// password is asked, asked again when refused, and written nowhere in the wiki or its
// repository; a refused question stops the sync, and endless wrong answers end it too.
void TestSync::overHttpWithAPassword()
{
    const QString root = scratch.path() + QStringLiteral("/http");
    const QString a = root + QStringLiteral("/a");
    const QString b = root + QStringLiteral("/b");
    QDir().mkpath(a);
    QDir().mkpath(b);
    const QString remote = makeRemote(root);
    const QByteArray secret = "mot-de-passe-9f3c";
    HttpGitRemote server(root, "camille", secret);
    QVERIFY2(server.port(), "no port on the loopback");
    const QString url = server.url(QStringLiteral("remote.git"));

    putPages(a, {{"Accueil", lines(6)}});
    PasswordAnswers wrongThenRight;
    wrongThenRight.answers = {{"camille", "faux"}, {"camille", QString::fromUtf8(secret)}};
    SyncResult result = syncAs(a, url, portable, &wrongThenRight);
    QVERIFY2(result.ok, qPrintable(result.error));
    QCOMPARE(wrongThenRight.asked, (QStringList{url + QStringLiteral("||first"),
                                                url + QStringLiteral("|camille|again")}));
    QCOMPARE(result.sent, QStringList{"Accueil"});
    QCOMPARE(git(remote, {"show", "master:Accueil"}), lines(6));
    QVERIFY(server.refused() >= 2);

    PasswordAnswers refusing;
    result = syncAs(b, url, bureau, &refusing);
    QVERIFY(!result.ok);
    QVERIFY2(result.error.contains(QStringLiteral("identification annulée")),
             qPrintable(result.error));
    QCOMPARE(refusing.asked.size(), 1);
    COMPARE_PAGES(pagesIn(b), Pages());

    PasswordAnswers alwaysWrong;
    for (int i = 0; i < 50; ++i)
        alwaysWrong.answers.append({QStringLiteral("camille"), QStringLiteral("faux")});
    result = syncAs(b, url, bureau, &alwaysWrong);
    QVERIFY(!result.ok);
    QVERIFY2(!result.error.isEmpty(), "a refused sync says why");
    QVERIFY(alwaysWrong.asked.size() < 50);

    PasswordAnswers right;
    right.answers = {{"camille", QString::fromUtf8(secret)}};
    result = syncAs(b, url, bureau, &right);
    QVERIFY2(result.ok, qPrintable(result.error));
    QCOMPARE(result.received, QStringList{"Accueil"});
    COMPARE_PAGES(pagesIn(b), (Pages{{"Accueil", lines(6)}}));

    QVERIFY(!anyFileHolds(a, secret));
    QVERIFY(!anyFileHolds(b, secret));
}

void TestSync::hostileTree_data()
{
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QString>("written");
    QTest::newRow(".git/hooks/post-checkout") << ".git"
                                              << ".git/hooks/post-checkout";
    QTest::newRow(".GIT/hooks/post-checkout") << ".GIT"
                                              << ".git/hooks/post-checkout";
    QTest::newRow("../evil") << ".."
                             << "../evil";
}

// A remote whose tree holds a path that leaves the wiki or enters .git (made with git mktree,
// which lets such names through): the sync refuses it and writes nothing.
void TestSync::hostileTree()
{
    QFETCH(QString, entry);
    QFETCH(QString, written);
    const Setup setup = twoMachines({{"Page", "texte\n"}});
    const QString work = QFileInfo(setup.a).path() + QStringLiteral("/forge");
    git(QFileInfo(work).path(), {"clone", "-q", setup.remote, work});
    const QString blob =
        QString::fromUtf8(git(work, {"hash-object", "-w", setup.a + "/Page"})).trimmed();
    QProcess mktree;
    auto makeTree = [&](const QByteArray &listing) {
        mktree.setWorkingDirectory(work);
        mktree.start(QStringLiteral("git"), {QStringLiteral("mktree")});
        mktree.waitForStarted();
        mktree.write(listing);
        mktree.closeWriteChannel();
        mktree.waitForFinished();
        return mktree.readAllStandardOutput().trimmed();
    };
    QByteArray root;
    if (entry == QLatin1String("..")) {
        const QByteArray up = makeTree("100644 blob " + blob.toLatin1() + "\tevil\n");
        root = makeTree("040000 tree " + up + "\t..\n100644 blob " + blob.toLatin1() + "\tPage\n");
    } else {
        const QByteArray hooks = makeTree("100755 blob " + blob.toLatin1() + "\tpost-checkout\n");
        const QByteArray dotGit = makeTree("040000 tree " + hooks + "\thooks\n");
        root = makeTree("040000 tree " + dotGit + "\t" + entry.toLatin1() + "\n100644 blob " +
                        blob.toLatin1() + "\tPage\n");
    }
    QVERIFY(!root.isEmpty());
    const QString parent = QString::fromUtf8(git(work, {"rev-parse", "HEAD"})).trimmed();
    const QString commit = QString::fromUtf8(git(work, {"commit-tree", QString::fromLatin1(root),
                                                        "-p", parent, "-m", "hostile"}))
                               .trimmed();
    git(work, {"push", "-q", "origin", commit + ":refs/heads/master"});

    putPages(setup.b, {{"Locale", "à moi\n"}});
    const SyncResult result = syncAs(setup.b, setup.remote, bureau);
    QVERIFY(!result.ok);
    QVERIFY2(result.error.contains(QStringLiteral("chemin dangereux")), qPrintable(result.error));
    QVERIFY(!QFile::exists(setup.b + QLatin1Char('/') + written));
    QVERIFY(!QFile::exists(setup.b + QStringLiteral("/.GIT")));
    COMPARE_PAGES(pagesIn(setup.b), (Pages{{"Page", "texte\n"}, {"Locale", "à moi\n"}}));
}

void TestSync::knownHosts_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("host");
    QTest::addColumn<int>("port");
    QTest::addColumn<int>("result");

    // Key blobs: string type, then the key's bytes.
    auto blob = [](const QByteArray &type, const QByteArray &bytes) {
        QByteArray key;
        const quint32 n = quint32(type.size());
        key += char(n >> 24);
        key += char(n >> 16);
        key += char(n >> 8);
        key += char(n);
        return key + type + bytes;
    };
    const QByteArray key = blob("ssh-ed25519", "0123456789abcdef0123456789abcdef").toBase64();
    const QByteArray other = blob("ssh-ed25519", "fedcba9876543210fedcba9876543210").toBase64();
    const QByteArray rsa = blob("ssh-rsa", "another kind of key").toBase64();
    const int known = int(KnownHosts::Result::Known);
    const int unknown = int(KnownHosts::Result::Unknown);
    const int changed = int(KnownHosts::Result::Changed);
    // |1|salt|hash of "serveur.example" with the salt "0123456789abcdefghij".
    const QByteArray salt = "0123456789abcdefghij";
    const QByteArray hashed =
        "|1|" + salt.toBase64() + "|" +
        QMessageAuthenticationCode::hash("serveur.example", salt, QCryptographicHash::Sha1)
            .toBase64();

    QTest::newRow("listed") << "serveur.example ssh-ed25519 " + key + "\n"
                            << "serveur.example" << 22 << known;
    QTest::newRow("listed among others") << "autre,serveur.example ssh-ed25519 " + key + " c\n"
                                         << "serveur.example" << 22 << known;
    QTest::newRow("not listed") << "autre ssh-ed25519 " + key + "\n"
                                << "serveur.example" << 22 << unknown;
    QTest::newRow("empty file") << QByteArray() << "serveur.example" << 22 << unknown;
    QTest::newRow("another key") << "serveur.example ssh-ed25519 " + other + "\n"
                                 << "serveur.example" << 22 << changed;
    QTest::newRow("only a key of another type") << "serveur.example ssh-rsa " + rsa + "\n"
                                                << "serveur.example" << 22 << unknown;
    QTest::newRow("hashed name") << hashed + " ssh-ed25519 " + key + "\n"
                                 << "serveur.example" << 22 << known;
    QTest::newRow("hashed name, another key") << hashed + " ssh-ed25519 " + other + "\n"
                                              << "serveur.example" << 22 << changed;
    QTest::newRow("other port") << "[serveur.example]:2222 ssh-ed25519 " + key + "\n"
                                << "serveur.example" << 2222 << known;
    QTest::newRow("listed for port 22 only") << "serveur.example ssh-ed25519 " + key + "\n"
                                             << "serveur.example" << 2222 << unknown;
    QTest::newRow("wildcard") << "*.example ssh-ed25519 " + key + "\n"
                              << "serveur.example" << 22 << known;
    QTest::newRow("negated") << "*.example,!serveur.example ssh-ed25519 " + key + "\n"
                             << "serveur.example" << 22 << unknown;
    QTest::newRow("revoked") << "@revoked serveur.example ssh-ed25519 " + key +
                                    "\n"
                                    "serveur.example "
                                    "ssh-ed25519 " +
                                    key + "\n"
                             << "serveur.example" << 22 << changed;
}

void TestSync::knownHosts()
{
    QFETCH(QByteArray, file);
    QFETCH(QString, host);
    QFETCH(int, port);
    QFETCH(int, result);
    const QString path = scratch.path() + QStringLiteral("/known_hosts%1").arg(++serial);
    putPages(QFileInfo(path).path(), {{QFileInfo(path).fileName(), file}});
    // The blob of the rows' key.
    const QByteArray key =
        QByteArray("\0\0\0\x0bssh-ed25519", 15) + "0123456789abcdef0123456789abcdef";
    QCOMPARE(int(KnownHosts::check(path, host, port, key)), result);
}

// An unknown host is asked about with its fingerprint; accepted, it is added to the file and
// known from then on.
void TestSync::unknownHostIsAskedAndRemembered()
{
    const QString path = scratch.path() + QStringLiteral("/ssh%1/known_hosts").arg(++serial);
    const QByteArray key =
        QByteArray("\0\0\0\x0bssh-ed25519", 15) + "0123456789abcdef0123456789abcdef";
    QCOMPARE(KnownHosts::check(path, "serveur.example", 2222, key), KnownHosts::Result::Unknown);
    QString error;
    QVERIFY(KnownHosts::add(path, "serveur.example", 2222, key, &error));
    QCOMPARE(KnownHosts::check(path, "serveur.example", 2222, key), KnownHosts::Result::Known);
    QCOMPARE(KnownHosts::check(path, "serveur.example", 22, key), KnownHosts::Result::Unknown);
    QVERIFY(KnownHosts::fingerprint(key).startsWith(QStringLiteral("SHA256:")));
    QCOMPARE(QString::fromUtf8(readFile(path)),
             QStringLiteral("[serveur.example]:2222 ssh-ed25519 ") +
                 QString::fromLatin1(key.toBase64()) + QLatin1Char('\n'));
}

QTEST_GUILESS_MAIN(TestSync)
#include "tst_sync.moc"
