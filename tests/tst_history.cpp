// The history of a wiki folder through Pluvo's own code (GitRepository): commits of saved pages
// and of pages changed by other programs, the versions of a page through renames, the deleted
// pages, a repository that holds the wiki among other files, a damaged or locked repository,
// and the .git folder, which is never a page.

#include "core/pagestore.h"
#include "core/wikimodel.h"
#include "export/htmlexport.h"
#include "gitwikis.h"
#include "search/searchindex.h"
#include "testfiles.h"
#include "testsettings.h"

#include <QtTest>

// Tests of GitRepository against real folders: each makes its own wiki with newWiki, acts through
// the class, and often asks the git command what really ended up in the repository. Only the
// scratch folder, the counter and the author are shared, so no test sees another's commits.
class TestHistory : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void commitsOfSavedPages();
    void pagesChangedByOtherPrograms();
    void versionsAndTheirTexts();
    void versionsReadAgain_data();
    void versionsReadAgain();
    void versionsKeptAfterChanges_data();
    void versionsKeptAfterChanges();
    void readAgainLooksOnlyAtNewCommits();
    void historyFollowsARename();
    void deletedPages();
    void wikiInsideAWorkTree();
    void authorFromGitConfiguration();
    void lockedRepository();
    void damagedRepository_data();
    void damagedRepository();
    void dotGitIsNoPage();

private:
    QString newWiki(const Pages &pages = {});
    QTemporaryDir scratch;
    // Numbers the wiki folders; dotGitIsNoPage also uses its current value to name the export
    // folder.
    int serial = 0;
    // The machine name given here comes back in the Pluvo-Machine line of the commit message and
    // in PageVersion::machine.
    const GitAuthor author = machineAuthor(QStringLiteral("portable"));
};

// Gives a plain folder with the given pages and no repository; a test that wants one calls open,
// or runs git init itself.
QString TestHistory::newWiki(const Pages &pages)
{
    const QString dir = scratch.path() + QStringLiteral("/wiki%1").arg(++serial);
    QDir().mkpath(dir);
    putPages(dir, pages);
    return dir;
}

void TestHistory::initTestCase()
{
    useTestSettings();
    QVERIFY(scratch.isValid());
}

void TestHistory::init() {}

void TestHistory::commitsOfSavedPages()
{
    const QString dir = newWiki({{"Tomates", "rouges\n"}, {"Salades", "vertes\n"}});
    GitRepository repository;
    QString error;
    // With true as second argument, open may create the repository, as the .git folder checked
    // next shows.
    QVERIFY2(repository.open(dir, true, &error), qPrintable(error));
    QVERIFY(QFileInfo(dir + QStringLiteral("/.git")).isDir());
    bool committed = false;
    QVERIFY(repository.commitPages({"Tomates"}, author, GitRepository::messageFor({"Tomates"}),
                                   &error, &committed));
    QVERIFY(committed);
    // Only the saved page went in.
    QCOMPARE(git(dir, {"ls-files"}), QByteArray("Tomates\n"));
    // Subject, name, address and body joined by bars. The machine stands in the body as a trailer
    // line, which versions can read back.
    QCOMPARE(git(dir, {"log", "-1", "--format=%s|%an|%ae|%b"}),
             QByteArray("Pluvo : « Tomates »|Camille|camille@example.invalid|Pluvo-Machine: "
                        "portable\n\n"));
    // Saved again without a change: no commit.
    QVERIFY(repository.commitPages({"Tomates"}, author, QStringLiteral("x"), &error, &committed));
    // The variable still held true from the first commit, so commitPages has to set it to false
    // itself. Having nothing to commit counts as success.
    QVERIFY(!committed);
    QCOMPARE(git(dir, {"rev-list", "--count", "HEAD"}), QByteArray("1\n"));
    // A page that went away is a deletion.
    QFile::remove(dir + QStringLiteral("/Tomates"));
    QVERIFY(repository.commitPages({"Tomates"}, author, QStringLiteral("y"), &error, &committed));
    QVERIFY(committed);
    QCOMPARE(git(dir, {"ls-files"}), QByteArray());
}

// What other programs changed, created or deleted goes into the next commit of all changes;
// hidden files, sub-folders and .git stay out.
void TestHistory::pagesChangedByOtherPrograms()
{
    // In this test no titles are passed in: commitChanges finds the changed pages itself and
    // reports them through its list.
    const QString dir = newWiki({{"A", "a\n"}, {"B", "b\n"}, {"C", "c\n"}});
    GitRepository repository;
    QString error;
    QVERIFY(repository.open(dir, true, &error));
    QStringList titles;
    QVERIFY(repository.commitChanges(author, &titles, &error));
    QCOMPARE(titles, (QStringList{"A", "B", "C"}));
    // A null QByteArray makes putPages remove the page, so here A is changed, B deleted and D
    // created. C stays the same and must not appear among the titles.
    putPages(dir, {{"A", "a2\n"}, {"B", QByteArray()}, {"D", "d\n"}, {".cachée", "x\n"}});
    QDir().mkpath(dir + QStringLiteral("/sous-dossier"));
    putPages(dir + QStringLiteral("/sous-dossier"), {{"E", "e\n"}});
    QVERIFY(repository.commitChanges(author, &titles, &error));
    QCOMPARE(titles, (QStringList{"A", "B", "D"}));
    QCOMPARE(git(dir, {"ls-files"}), QByteArray("A\nC\nD\n"));
    QCOMPARE(git(dir, {"log", "-1", "--format=%s"}), QByteArray("Pluvo : « A », « B », « D »\n"));
    QVERIFY(repository.commitChanges(author, &titles, &error));
    // With nothing to commit the call succeeds, and the list loses the titles of the commit
    // before.
    QCOMPARE(titles, QStringList());
}

void TestHistory::versionsAndTheirTexts()
{
    const QString dir = newWiki();
    GitRepository repository;
    QString error;
    QVERIFY(repository.open(dir, true, &error));
    // The sizes are 3, 8, 14 and 3 bytes. The last text equals the first, so going back to old
    // content must still count as a version of its own.
    const QList<QByteArray> texts{"un\n", "un deux\n", "un deux trois\n", "un\n"};
    for (const QByteArray &text : texts) {
        putPages(dir, {{"Page", text}, {"Autre", text + "!"}});
        QVERIFY(repository.commitPages({"Page", "Autre"}, author, QStringLiteral("v"), &error));
    }
    // A fifth commit that leaves Page alone: it must not appear among the versions, which stay at
    // 4.
    putPages(dir, {{"Autre", "seule\n"}});
    QVERIFY(repository.commitPages({"Autre"}, author, QStringLiteral("autre"), &error));

    const QVector<PageVersion> versions = repository.versions(QStringLiteral("Page"), &error);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    QCOMPARE(versions.size(), 4);
    QList<qint64> sizes;
    QList<qint64> changes;
    for (const PageVersion &version : versions) {
        sizes << version.size;
        changes << version.sizeChange;
        QCOMPARE(version.author, QStringLiteral("Camille"));
        QCOMPARE(version.machine, QStringLiteral("portable"));
        QCOMPARE(version.title, QStringLiteral("Page"));
        QVERIFY(!version.deleted);
    }
    // Newest first. Each change is the size minus that of the next older version: 3 - 14 = -11, 14
    // - 8 = 6, 8 - 3 = 5, and the first version counts from nothing, so 3.
    QCOMPARE(sizes, (QList<qint64>{3, 14, 8, 3}));
    QCOMPARE(changes, (QList<qint64>{-11, 6, 5, 3}));
    for (int i = 0; i < versions.size(); ++i) {
        QByteArray bytes;
        QVERIFY(
            repository.readVersion(versions.at(i).commit, QStringLiteral("Page"), &bytes, &error));
        // The texts run from oldest to newest and the versions the other way: version 0 goes with
        // texts.at(3).
        QCOMPARE(bytes, texts.at(texts.size() - 1 - i));
    }
    // A title the repository does not know gives an empty list.
    QCOMPARE(repository.versions(QStringLiteral("Inconnue"), &error).size(), 0);
}

void TestHistory::versionsReadAgain_data()
{
    // "as written", "half" and "folder" are keywords that the test acts on; other values are the
    // bytes put in place of the kept file.
    QTest::addColumn<QByteArray>("kept");
    QTest::newRow("what the last read found") << QByteArray("as written");
    QTest::newRow("damaged") << QByteArray("PVC1 des octets quelconques, pas des versions");
    QTest::newRow("cut short") << QByteArray("half");
    // Empty but not null, so putPages writes a file of zero bytes where a null array would remove
    // it.
    QTest::newRow("empty") << QByteArray("");
    QTest::newRow("a folder in its place") << QByteArray("folder");
}

// A page's history read again, after more commits, gives what a first read gives, whatever
// the repository's folder kept from the last one.
void TestHistory::versionsReadAgain()
{
    QFETCH(QByteArray, kept);
    const QString dir = newWiki();
    GitRepository repository;
    QString error;
    QVERIFY(repository.open(dir, true, &error));
    // Both titles are passed each time, even when the text of one has not changed; only real
    // changes may become versions.
    auto commit = [&](const QByteArray &text, const QByteArray &other) {
        putPages(dir, {{"Page", text}, {"Autre", other}});
        QVERIFY(repository.commitPages({"Page", "Autre"}, author, QStringLiteral("v"), &error));
    };
    commit("un\n", "a\n");
    commit("un deux\n", "a\n");
    commit("un deux\n", "b\n");
    // Three commits but two versions, since the third changed Autre alone. This read also leaves
    // behind the kept file that the test then spoils.
    QCOMPARE(repository.versions(QStringLiteral("Page"), &error).size(), 2);

    const QDir cacheFolder(dir + QStringLiteral("/.git/pluvo/versions"));
    const QStringList cached = cacheFolder.entryList(QDir::Files);
    QCOMPARE(cached.size(), 1);
    const QString cache = cacheFolder.filePath(cached.first());
    if (kept == "half") {
        QByteArray bytes = readFile(cache);
        putPages(cacheFolder.path(), {{cached.first(), bytes.left(bytes.size() / 2)}});
    } else if (kept == "folder") {
        // A folder under that name can be neither read nor overwritten as a file, so both reads
        // below have to manage without it.
        QVERIFY(QFile::remove(cache));
        QVERIFY(QDir().mkpath(cache));
    } else if (kept != "as written") {
        putPages(cacheFolder.path(), {{cached.first(), kept}});
    }

    // Of these commits the second leaves Page as it was, so with the deletion that follows Page
    // gains three versions.
    commit("un deux trois\n", "b\n");
    commit("un deux trois\n", "c\n");
    commit("trois\n", "c\n");
    QFile::remove(dir + QStringLiteral("/Page"));
    QVERIFY(repository.commitPages({"Page"}, author, QStringLiteral("supprimée"), &error));
    // The second pass meets whatever the first one stored, or could not store, and must give the
    // same answer.
    for (int read = 0; read < 2; ++read) {
        const QVector<PageVersion> versions = repository.versions(QStringLiteral("Page"), &error);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        QByteArrayList commits;
        QList<qint64> sizes;
        QList<qint64> changes;
        for (const PageVersion &version : versions) {
            commits << version.commit;
            sizes << version.size;
            changes << version.sizeChange;
        }
        // git log for the path is the reference for the commits and their order. It ends every
        // line with a newline, hence the one added after the join.
        QCOMPARE(commits.join('\n') + '\n', git(dir, {"log", "--format=%H", "--", "Page"}));
        // A deletion counts as size 0. From the newest: 0 - 6 = -6, then 6 - 14 = -8 for "trois"
        // after "un deux trois", then 6, 5 and 3 as the page grew.
        QCOMPARE(sizes, (QList<qint64>{0, 6, 14, 8, 3}));
        QCOMPARE(changes, (QList<qint64>{-6, -8, 6, 5, 3}));
        QCOMPARE(versions.first().deleted, true);
    }
}

// Everything about a version, to compare two reads.
static QStringList describe(const QVector<PageVersion> &versions)
{
    // Derived values such as the size change are written out too, so a kept list that has the
    // right commits but a wrong sum is caught.
    QStringList lines;
    for (const PageVersion &version : versions)
        lines << QStringLiteral("%1 %2 %3 %4 %5 %6 %7 %8 %9")
                     .arg(QString::fromLatin1(version.commit), version.title, version.author,
                          version.machine)
                     .arg(version.time)
                     .arg(version.offsetMinutes)
                     .arg(version.size)
                     .arg(version.sizeChange)
                     .arg(version.deleted);
    return lines;
}

void TestHistory::versionsKeptAfterChanges_data()
{
    // The word selects the branch taken in the test; an empty one matches none, and the history is
    // read again with nothing changed.
    QTest::addColumn<QString>("change");
    QTest::newRow("nothing") << QString();
    QTest::newRow("commits of one parent") << QStringLiteral("edits");
    QTest::newRow("a page renamed onto the title") << QStringLiteral("rename");
    QTest::newRow("a merge") << QStringLiteral("merge");
    QTest::newRow("the branch moved back") << QStringLiteral("reset");
    QTest::newRow("the branch moved elsewhere") << QStringLiteral("elsewhere");
}

// What a page's history keeps between reads gives, whatever happened to the branch since,
// what a first read gives.
void TestHistory::versionsKeptAfterChanges()
{
    QFETCH(QString, change);
    const QString dir = newWiki();
    GitRepository repository;
    QString error;
    QVERIFY(repository.open(dir, true, &error));
    auto commit = [&](const Pages &pages) {
        putPages(dir, pages);
        QVERIFY(repository.commitPages(pages.keys(), author, QStringLiteral("v"), &error));
    };
    // Four commits, three of them with a new text for Page. The HEAD~ steps further down count
    // back from the last of these four, and the read after them is what fills the kept history.
    commit({{"Page", "un\n"}, {"Autre", "a\n"}});
    commit({{"Page", "un deux\n"}});
    commit({{"Autre", "b\n"}});
    commit({{"Page", "un deux trois\n"}});
    QCOMPARE(repository.versions(QStringLiteral("Page"), &error).size(), 3);

    if (change == QLatin1String("edits")) {
        commit({{"Page", "quatre\n"}});
        // A commit that leaves Page alone lies between two that change it, so the new stretch
        // holds three commits but two versions.
        commit({{"Autre", "c\n"}});
        commit({{"Page", "quatre cinq\n"}});
    } else if (change == QLatin1String("rename")) {
        // The text is long enough for a rename to be recognised by content.
        putPages(dir, {{"Ancienne", "un texte assez long pour être reconnu ailleurs\n"}});
        QVERIFY(repository.commitPages({"Ancienne"}, author, QStringLiteral("v"), &error));
        // Page goes in a commit of its own, so that the rename then brings it in as a new file and
        // not as a change to the old one. The title now has a past under Ancienne, and the kept
        // versions cannot simply be continued.
        QVERIFY(QFile::remove(dir + QStringLiteral("/Page")));
        QVERIFY(repository.commitPages({"Page"}, author, QStringLiteral("v"), &error));
        QVERIFY(QFile::rename(dir + QStringLiteral("/Ancienne"), dir + QStringLiteral("/Page")));
        QVERIFY(repository.commitPages({"Ancienne", "Page"}, author, QStringLiteral("v"), &error));
    } else if (change == QLatin1String("merge")) {
        // HEAD~2 is the second commit, "un deux". Both branches have moved on from there, so the
        // merge gets two parents, and they touch different pages, so it meets no conflict.
        git(dir, {"checkout", "-q", "-b", "autre", "HEAD~2"});
        putPages(dir, {{"Troisième", "d'ailleurs\n"}});
        git(dir, {"add", "-A"});
        git(dir, {"commit", "-q", "-m", "ailleurs"});
        // The dash goes back to the previous branch, whatever its name is.
        git(dir, {"checkout", "-q", "-"});
        putPages(dir, {{"Autre", "c\n"}});
        git(dir, {"commit", "-q", "-am", "ici"});
        git(dir, {"merge", "-q", "--no-edit", "autre"});
        // One more version of Page on top of the merge, so a read has to go through the merge to
        // reach the older ones.
        putPages(dir, {{"Page", "fin\n"}});
        git(dir, {"commit", "-q", "-am", "fin"});
    } else if (change == QLatin1String("reset")) {
        // Back to the second commit: the version "un deux trois", already kept, is no longer on
        // the branch and must not be given.
        git(dir, {"reset", "-q", "--hard", "HEAD~2"});
    } else if (change == QLatin1String("elsewhere")) {
        // One commit is dropped and another takes its place, so the branch is as long as before
        // but ends elsewhere. Counting commits would not reveal it.
        git(dir, {"reset", "-q", "--hard", "HEAD~1"});
        putPages(dir, {{"Page", "autrement\n"}});
        git(dir, {"commit", "-q", "-am", "autrement"});
    }

    // The order matters: this read may use what was kept, then the folder is removed so that the
    // next one starts from nothing and serves as the reference.
    const QVector<PageVersion> kept = repository.versions(QStringLiteral("Page"), &error);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    QVERIFY(QDir(dir + QStringLiteral("/.git/pluvo")).removeRecursively());
    const QVector<PageVersion> fresh = repository.versions(QStringLiteral("Page"), &error);
    // Two empty lists would compare as equal and hide a history that is not read at all.
    QVERIFY(!fresh.isEmpty());
    QCOMPARE(describe(kept), describe(fresh));
    // A third read, now with what the fresh one stored.
    QCOMPARE(describe(repository.versions(QStringLiteral("Page"), &error)), describe(fresh));
}

// A history read again after new commits of one parent each looks at those commits only: it
// still reads whole when the older commits are gone from the repository.
void TestHistory::readAgainLooksOnlyAtNewCommits()
{
    const QString dir = newWiki();
    GitRepository repository;
    QString error;
    QVERIFY(repository.open(dir, true, &error));
    const QByteArrayList texts = {"un\n", "un deux\n", "un deux trois\n"};
    for (const QByteArray &text : texts) {
        putPages(dir, {{"Page", text}});
        QVERIFY(repository.commitPages({"Page"}, author, QStringLiteral("v"), &error));
    }
    QCOMPARE(repository.versions(QStringLiteral("Page"), &error).size(), 3);
    // Taken before the new commit, so the list holds the three older ones. Without trimmed, the
    // newline at the end would give an empty fourth entry.
    const QByteArrayList older = git(dir, {"rev-list", "HEAD"}).trimmed().split('\n');
    putPages(dir, {{"Page", "quatre\n"}});
    QVERIFY(repository.commitPages({"Page"}, author, QStringLiteral("v"), &error));
    // A loose object lies under the first two characters of its hash, with the rest as file name.
    // Only the commit objects go, but without them a walk past the newest commit cannot continue.
    for (const QByteArray &commit : older) {
        const QString object = dir + QStringLiteral("/.git/objects/") +
                               QString::fromLatin1(commit.left(2) + '/' + commit.mid(2));
        QVERIFY2(QFile::remove(object), qPrintable(object));
    }
    // A new object, so nothing the first repository held in memory can stand in for the removed
    // commits.
    GitRepository reopened;
    QVERIFY(reopened.open(dir, false, &error));
    const QVector<PageVersion> versions = reopened.versions(QStringLiteral("Page"), &error);
    QCOMPARE(versions.size(), 4);
    QCOMPARE(versions.first().size, 7);
    // "quatre" with its newline is 7 bytes, and 7 - 14 = -7: the size of the version before has to
    // come from what was kept, as does the oldest one, 3 bytes.
    QCOMPARE(versions.first().sizeChange, -7);
    QCOMPARE(versions.last().size, 3);
}

void TestHistory::historyFollowsARename()
{
    const QString dir = newWiki({{"Ancien titre", "un texte assez long pour être reconnu\n"}});
    GitRepository repository;
    QString error;
    QVERIFY(repository.open(dir, true, &error));
    QVERIFY(repository.commitPages({"Ancien titre"}, author, QStringLiteral("v1"), &error));
    // The added line makes a second version under the old title and leaves the text to be renamed
    // in the next step unchanged.
    putPages(dir, {{"Ancien titre", "un texte assez long pour être reconnu\nsuite\n"}});
    QVERIFY(repository.commitPages({"Ancien titre"}, author, QStringLiteral("v2"), &error));
    QVERIFY(QFile::rename(dir + QStringLiteral("/Ancien titre"), dir + QStringLiteral("/Nouveau")));
    // Both titles go into one commit, so the old name disappears and the new one appears together;
    // that pair is what a rename looks like in git.
    QVERIFY(repository.commitPages({"Ancien titre", "Nouveau"}, author, QStringLiteral("rename"),
                                   &error));
    const QVector<PageVersion> versions = repository.versions(QStringLiteral("Nouveau"), &error);
    QStringList titles;
    for (const PageVersion &version : versions)
        titles << version.title;
    // Each version carries the title the page had at that time.
    QCOMPARE(titles, (QStringList{"Nouveau", "Ancien titre", "Ancien titre"}));
    QByteArray bytes;
    // The title must come from the version as well: the first commit holds no file named Nouveau.
    QVERIFY(repository.readVersion(versions.last().commit, versions.last().title, &bytes, &error));
    QCOMPARE(bytes, QByteArray("un texte assez long pour être reconnu\n"));
}

void TestHistory::deletedPages()
{
    // Three fates: Gardée stays, Perdue is deleted for good, Revenue is deleted and then written
    // again.
    const QString dir =
        newWiki({{"Gardée", "g\n"}, {"Perdue", "dernier texte\n"}, {"Revenue", "r\n"}});
    GitRepository repository;
    QString error;
    QStringList titles;
    QVERIFY(repository.open(dir, true, &error));
    QVERIFY(repository.commitChanges(author, &titles, &error));
    putPages(dir, {{"Perdue", QByteArray()}, {"Revenue", QByteArray()}});
    QVERIFY(repository.commitChanges(author, &titles, &error));
    putPages(dir, {{"Revenue", "r2\n"}});
    QVERIFY(repository.commitChanges(author, &titles, &error));

    const QVector<DeletedPage> deleted = repository.deletedPages(&error);
    // Revenue was deleted too, but it exists again and so does not count.
    QCOMPARE(deleted.size(), 1);
    QCOMPARE(deleted.first().title, QStringLiteral("Perdue"));
    QByteArray bytes;
    // lastVersion is a commit that still holds the page, not the one that removed it, so the text
    // can be read from there.
    QVERIFY(repository.readVersion(deleted.first().lastVersion, QStringLiteral("Perdue"), &bytes,
                                   &error));
    QCOMPARE(bytes, QByteArray("dernier texte\n"));
    // Its versions end with the deletion.
    const QVector<PageVersion> versions = repository.versions(QStringLiteral("Perdue"), &error);
    QCOMPARE(versions.size(), 2);
    QVERIFY(versions.first().deleted);
}

// A wiki folder inside a git work tree uses that repository, adds its commits on top of the
// branch and never rewrites what was there.
void TestHistory::wikiInsideAWorkTree()
{
    const QString top = newWiki({{"README", "projet\n"}});
    git(top, {"init", "-q", "-b", "master"});
    git(top, {"add", "README"});
    git(top, {"commit", "-q", "-m", "début"});
    const QByteArray before = git(top, {"rev-parse", "HEAD"}).trimmed();
    const QString dir = top + QStringLiteral("/notes");
    QDir().mkpath(dir);
    putPages(dir, {{"Page", "texte\n"}});
    // Changed but not committed, to see that a commit of all the wiki's changes stops at the wiki
    // folder.
    putPages(top, {{"README", "projet modifié\n"}});

    GitRepository repository;
    QString error;
    QVERIFY2(repository.open(dir, true, &error), qPrintable(error));
    // Although open may create a repository, it must find the one above and not nest a second one
    // here.
    QVERIFY(!QFileInfo::exists(dir + QStringLiteral("/.git")));
    // The wiki's path inside the work tree, with its slash. Titles stay without it: the page is
    // "Page", the file in the commit notes/Page.
    QCOMPARE(repository.prefix(), QByteArray("notes/"));
    QStringList titles;
    QVERIFY(repository.commitChanges(author, &titles, &error));
    QCOMPARE(titles, QStringList{"Page"});
    QCOMPARE(git(top, {"show", "--name-only", "--format=", "HEAD"}), QByteArray("notes/Page\n"));
    // The parent of the new commit is the one that was there: a single commit was added and the
    // old one kept its hash.
    QCOMPARE(git(top, {"rev-parse", "HEAD~1"}).trimmed(), before);
    // The file outside the wiki is left to its owner.
    QCOMPARE(git(top, {"status", "--porcelain"}), QByteArray(" M README\n"));
    QCOMPARE(repository.versions(QStringLiteral("Page"), &error).size(), 1);
}

void TestHistory::authorFromGitConfiguration()
{
    const QString dir = newWiki();
    // Settings made in the repository itself take precedence over the user's global ones, so the
    // result does not depend on the account that runs the test.
    git(dir, {"init", "-q"});
    git(dir, {"config", "user.name", "Alix Martin"});
    git(dir, {"config", "user.email", "alix@example.invalid"});
    const GitAuthor found = GitRepository::defaultAuthor(dir);
    QCOMPARE(found.name, QStringLiteral("Alix Martin"));
    QCOMPARE(found.email, QStringLiteral("alix@example.invalid"));
    // The machine has no entry in this configuration, and its value depends on where the test
    // runs, so being filled in is all that is asked.
    QVERIFY(!found.machine.isEmpty());
}

// Another program holds the index's lock: the commit fails and says so, the lock and the
// repository stay as they are, and the next commit after the lock went takes the page.
void TestHistory::lockedRepository()
{
    const QString dir = newWiki({{"Page", "v1\n"}});
    GitRepository repository;
    QString error;
    QVERIFY(repository.open(dir, true, &error));
    QVERIFY(repository.commitPages({"Page"}, author, QStringLiteral("v1"), &error));
    const QString lock = dir + QStringLiteral("/.git/index.lock");
    // Git takes the existence of index.lock as the lock. The text in it lets the test see later
    // that the file was not rewritten.
    putPages(dir + QStringLiteral("/.git"), {{"index.lock", "autre programme\n"}});
    putPages(dir, {{"Page", "v2\n"}});
    QVERIFY(!repository.commitPages({"Page"}, author, QStringLiteral("v2"), &error));
    QVERIFY2(error.contains(QStringLiteral("verrouillé par un autre programme")),
             qPrintable(error));
    QCOMPARE(readFile(lock), QByteArray("autre programme\n"));
    QCOMPARE(git(dir, {"rev-list", "--count", "HEAD"}), QByteArray("1\n"));
    QFile::remove(lock);
    // The same GitRepository object goes on working, without being opened again.
    QVERIFY2(repository.commitPages({"Page"}, author, QStringLiteral("v2"), &error),
             qPrintable(error));
    QCOMPARE(git(dir, {"show", "HEAD:Page"}), QByteArray("v2\n"));
}

void TestHistory::damagedRepository_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QByteArray>("garbage");
    // One row makes HEAD name no branch or commit, the other leaves a section header in the
    // configuration unclosed.
    QTest::newRow("HEAD") << "HEAD" << QByteArray("n'importe quoi\n");
    QTest::newRow("config") << "config" << QByteArray("[core\nrepositoryformatversion = 99\n");
}

// A damaged repository is reported, never deleted nor replaced.
void TestHistory::damagedRepository()
{
    QFETCH(QString, file);
    QFETCH(QByteArray, garbage);
    const QString dir = newWiki({{"Page", "v1\n"}});
    {
        // The block closes the repository before its files are damaged, so the later open has to
        // read them from disk.
        GitRepository repository;
        QString error;
        QVERIFY(repository.open(dir, true, &error));
        QVERIFY(repository.commitPages({"Page"}, author, QStringLiteral("v1"), &error));
    }
    const QStringList before = entries(dir + QStringLiteral("/.git"));
    putPages(dir + QStringLiteral("/.git"), {{file, garbage}});
    GitRepository repository;
    QString error;
    // Leave to create a repository is given, yet a damaged one must not be taken for none and made
    // anew.
    QVERIFY(!repository.open(dir, true, &error));
    QVERIFY2(error.startsWith(QStringLiteral("ouverture du dépôt git impossible : ")),
             qPrintable(error));
    QCOMPARE(entries(dir + QStringLiteral("/.git")), before);
    QCOMPARE(readFile(dir + QStringLiteral("/.git/") + file), garbage);
    COMPARE_PAGES(pagesIn(dir), (Pages{{"Page", "v1\n"}}));
}

// .git, and every name that starts with a dot, is never a page: not listed, not searched, not
// exported.
void TestHistory::dotGitIsNoPage()
{
    // The word zorglub stands in .gitignore here and later in a file inside .git, so a hit for it
    // would show that one of them was taken for a page.
    const QString dir = newWiki({{"Page", "du texte\n"}, {".gitignore", "zorglub\n"}});
    {
        GitRepository repository;
        QString error;
        QStringList titles;
        QVERIFY(repository.open(dir, true, &error));
        QVERIFY(repository.commitChanges(author, &titles, &error));
    }
    putPages(dir + QStringLiteral("/.git"), {{"zorglub", "zorglub\n"}});
    const PageStore store(dir);
    QCOMPARE(store.titles(), QStringList{"Page"});
    QVector<PageStore::Entry> found;
    QVERIFY(store.entries(&found));
    QCOMPARE(found.size(), 1);
    QCOMPARE(found.first().name, QByteArray("Page"));
    QCOMPARE(loadWikiModel(store).pageFiles, QStringList{"Page"});

    SearchIndex index(dir);
    QVERIFY(index.openForWriting());
    QVERIFY(index.update().complete);
    QCOMPARE(index.search(QStringLiteral("zorglub"), 10, false).size(), 0);
    // Shows that the index does hold the page, so the empty result for zorglub is not that of an
    // empty index.
    QCOMPARE(index.search(QStringLiteral("texte"), 10, false).size(), 1);

    // The counter is not advanced, so the export folder carries the number of the wiki it came
    // from and stays outside it.
    const QString html = scratch.path() + QStringLiteral("/html%1").arg(serial);
    QDir().mkpath(html);
    const QVector<ExportFailure> failures =
        exportWikiPages(store, loadWikiModel(store).pageFiles, {}, html, ExportOptions());
    QVERIFY(failures.isEmpty());
    QCOMPARE(entries(html), QStringList{"Page.html"});
}

// GitRepository, the search and the export are used here without any widget, so no display is
// needed.
QTEST_GUILESS_MAIN(TestHistory)
#include "tst_history.moc"
