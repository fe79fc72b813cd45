// The wiki's one door: every write under one lock shared by the threads and the processes that
// change a wiki, and one stream of news that every view hears, for the writes of this process,
// of other Pluvo programs and of other programs; a save that meets another writer waits and is
// done, never lost; a page renamed by pluvo-rename keeps its tab and its unsaved text.
#include "app/editwindow.h"
#include "core/wiki.h"
#include "core/wikilock.h"
#include "core/wikiwrite.h"
#include "editor/pagedocument.h"
#include "editor/wtextzone.h"
#include "testfiles.h"
#include "testsettings.h"
#include "windowdriver.h"

#include <QPlainTextEdit>
#include <QProcess>
#include <QSignalSpy>
#include <QtTest>

#include <thread>

Q_DECLARE_METATYPE(PageChange::Kind)

namespace {

// Another program that holds the wiki's lock until it is killed: flock(1), as any process of
// Pluvo holds it while it writes (the command it runs does not hold it).
class LockHolder
{
public:
    explicit LockHolder(const QString &dir)
    {
        process.start(QStringLiteral("flock"), {QStringLiteral("--close"), WikiLock::fileOf(dir),
                                                QStringLiteral("sleep"), QStringLiteral("600")});
        process.waitForStarted();
        // Held once our own attempt fails.
        held = QTest::qWaitFor([&dir] {
            WikiLock lock(WikiLock::fileOf(dir));
            return !lock.acquire(false);
        });
    }
    ~LockHolder() { release(); }
    void release()
    {
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished();
        }
    }
    bool held = false;

private:
    QProcess process;
};

QList<WikiNews> newsOf(const QSignalSpy &spy)
{
    QList<WikiNews> all;
    for (const QList<QVariant> &arguments : spy)
        all << arguments.at(0).value<WikiNews>();
    return all;
}

PageChange changeOf(PageChange::Kind kind, const QString &title, const QString &oldTitle = {})
{
    PageChange change;
    change.kind = kind;
    change.title = title;
    change.oldTitle = oldTitle;
    return change;
}

} // namespace

class TestWikiDoor : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void lockHeldByAnotherProgram();
    void newsOfEachWrite_data();
    void newsOfEachWrite();
    void newsFromAnotherThread();
    void ourEchoHeardOnce();
    void otherPluvoProgramsHeard();
    void otherProgramsHeard();
    void saveWaitsForAnotherWriter();
    void aSaveNeverReplacesWhatItWasNotBasedOn();
    void tabFollowsARenameByTheTool_data();
    void tabFollowsARenameByTheTool();
    void tabFollowsASaveOfAnotherWindow();
};

void TestWikiDoor::initTestCase()
{
    useTestSettings();
    qRegisterMetaType<WikiNews>();
    if (QStandardPaths::findExecutable(QStringLiteral("flock")).isEmpty())
        QSKIP("flock(1) is missing");
}

// A program that holds the lock keeps every change out, whether it waits or not; the work runs
// once the lock is free.
void TestWikiDoor::lockHeldByAnotherProgram()
{
    QTemporaryDir dir;
    Wiki wiki;
    wiki.attach(dir.path());
    LockHolder other(dir.path());
    QVERIFY(other.held);
    bool ran = false;
    QVERIFY(!wiki.change([&](WikiWrite &) { ran = true; }, Wiki::Wait::No));
    QVERIFY(!ran);

    // A change that waits is done as soon as the other program lets go.
    std::thread waiting([&] {
        Wiki another;
        another.attach(dir.path());
        another.change([&](WikiWrite &write) { ran = write.writeText("Page", "écrit"); });
    });
    QTest::qWait(300);
    QVERIFY(!ran);
    other.release();
    waiting.join();
    QVERIFY(ran);
    QCOMPARE(readFile(dir.path() + "/Page"), QByteArray("écrit"));
}

void TestWikiDoor::newsOfEachWrite_data()
{
    QTest::addColumn<QString>("step");
    QTest::addColumn<QVector<PageChange>>("changes");
    QTest::addColumn<QStringList>("pages");
    using K = PageChange::Kind;
    QTest::newRow("a save") << "write" << QVector<PageChange>{changeOf(K::Written, "Neuve")}
                            << QStringList{"Accueil", "category_Légumes", "Neuve", "Radis"};
    QTest::newRow("a removal") << "remove" << QVector<PageChange>{changeOf(K::Removed, "Radis")}
                               << QStringList{"Accueil", "category_Légumes"};
    QTest::newRow("a move") << "move" << QVector<PageChange>{changeOf(K::Moved, "Navet", "Radis")}
                            << QStringList{"Accueil", "category_Légumes", "Navet"};
    QTest::newRow("pages received")
        << "received"
        << QVector<PageChange>{changeOf(K::Written, "Neuve"), changeOf(K::Removed, "Radis")}
        << QStringList{"Accueil", "category_Légumes", "Neuve"};
    QTest::newRow("a category page")
        << "category" << QVector<PageChange>{changeOf(K::Written, "category_Légumes")}
        << QStringList{"Accueil", "category_Légumes", "Radis"};
}

// Each write is told once, with its kind and titles, after the model took it in.
void TestWikiDoor::newsOfEachWrite()
{
    QFETCH(QString, step);
    QFETCH(QVector<PageChange>, changes);
    QFETCH(QStringList, pages);
    QTemporaryDir dir;
    writeFile(dir.path() + "/Accueil", "[[Radis]]\n");
    writeFile(dir.path() + "/Radis", "Croquants.\n");
    writeFile(dir.path() + "/category_Légumes", "[[Radis]]\n");
    Wiki wiki;
    wiki.open(dir.path());
    QSignalSpy spy(&wiki, &Wiki::pagesChanged);
    QString error;
    const bool done = wiki.change([&](WikiWrite &write) {
        if (step == "write")
            QVERIFY(write.writeText("Neuve", "texte", &error));
        else if (step == "remove")
            QVERIFY(write.remove("Radis", &error));
        else if (step == "move")
            QVERIFY(write.movePage("Radis", "Navet", &error));
        else if (step == "received")
            QVERIFY(write.writeBytesLater("Neuve", "texte", &error) &&
                    write.remove("Radis", &error) && write.syncPages({"Neuve"}, &error));
        else
            QVERIFY(write.writeText("category_Légumes", "[[Accueil]]\n", &error));
    });
    QVERIFY(done);
    QCOMPARE(spy.count(), 1);
    const WikiNews news = newsOf(spy).first();
    QCOMPARE(news.origin, WikiNews::Origin::Here);
    QCOMPARE(news.changes, changes);
    QCOMPARE(news.modelChanges.size(), changes.size());
    QCOMPARE(wiki.model().pageFiles, pages);
    if (step == "category")
        QCOMPARE(wiki.model().categories.value("Légumes"),
                 (QStringList{"category_Légumes", "Accueil"}));
}

// A sync writes from its own thread: the news reaches the wiki's thread, and the model follows.
void TestWikiDoor::newsFromAnotherThread()
{
    QTemporaryDir dir;
    writeFile(dir.path() + "/Accueil", "texte\n");
    Wiki wiki;
    wiki.open(dir.path());
    QThread *heardIn = nullptr;
    connect(&wiki, &Wiki::pagesChanged, this, [&] { heardIn = QThread::currentThread(); });
    std::thread sync(
        [&] { wiki.change([](WikiWrite &write) { write.writeText("Reçue", "du dépôt"); }); });
    sync.join();
    QTRY_VERIFY(heardIn);
    QCOMPARE(heardIn, thread());
    QCOMPARE(wiki.model().pageFiles, (QStringList{"Accueil", "Reçue"}));
}

// The folder's own news of our write is recognised: nothing is told a second time, and what
// follows every page (the search) is not sent to look at the folder again.
void TestWikiDoor::ourEchoHeardOnce()
{
    QTemporaryDir dir;
    writeFile(dir.path() + "/Accueil", "texte\n");
    Wiki wiki;
    wiki.followFolder();
    wiki.open(dir.path());
    QSignalSpy spy(&wiki, &Wiki::pagesChanged);
    wiki.change([](WikiWrite &write) { write.writeText("Neuve", "texte"); });
    wiki.change([](WikiWrite &write) { write.remove("Accueil"); });
    QTest::qWait(1500); // the watcher's settling time, and more
    QCOMPARE(spy.count(), 2);
    for (const WikiNews &news : newsOf(spy)) {
        QCOMPARE(news.origin, WikiNews::Origin::Here);
        QVERIFY(!news.folderTouched);
    }
}

// What another Pluvo program writes (here another wiki on the folder, as a second window has)
// is heard with its kind: a page moved is a move, not a removal and a new page.
void TestWikiDoor::otherPluvoProgramsHeard()
{
    QTemporaryDir dir;
    writeFile(dir.path() + "/Note", "texte\n");
    writeFile(dir.path() + "/Autre", "texte\n");
    Wiki window;
    window.followFolder();
    window.open(dir.path());
    QSignalSpy spy(&window, &Wiki::pagesChanged);
    Wiki other;
    other.attach(dir.path());
    other.change([](WikiWrite &write) {
        write.movePage("Note", "Notes");
        write.writeText("Autre", "changé");
    });
    QTRY_VERIFY(!spy.isEmpty());
    const WikiNews news = newsOf(spy).first();
    QCOMPARE(news.origin, WikiNews::Origin::Pluvo);
    QCOMPARE(news.changes, (QVector<PageChange>{changeOf(PageChange::Kind::Moved, "Notes", "Note"),
                                                changeOf(PageChange::Kind::Written, "Autre")}));
    QCOMPARE(window.model().pageFiles, (QStringList{"Autre", "Notes"}));
}

// Other programs are heard as the folder shows it, and the search is told to look at the pages.
void TestWikiDoor::otherProgramsHeard()
{
    QTemporaryDir dir;
    writeFile(dir.path() + "/Note", "texte\n");
    Wiki wiki;
    wiki.followFolder();
    wiki.open(dir.path());
    QSignalSpy spy(&wiki, &Wiki::pagesChanged);
    writeFile(dir.path() + "/Neuve", "texte\n");
    QVERIFY(QFile::remove(dir.path() + "/Note"));
    QTRY_VERIFY(!spy.isEmpty());
    const WikiNews news = newsOf(spy).last();
    QCOMPARE(news.origin, WikiNews::Origin::Other);
    QVERIFY(news.folderTouched);
    QCOMPARE(news.changes, (QVector<PageChange>{changeOf(PageChange::Kind::Removed, "Note"),
                                                changeOf(PageChange::Kind::Written, "Neuve")}));
    QCOMPARE(wiki.model().pageFiles, QStringList{"Neuve"});
}

// A save while another program writes the wiki (a sync, pluvo-rename) waits: the window does not
// block, says so, and the save is done once the other lets go.
void TestWikiDoor::saveWaitsForAnotherWriter()
{
    QTemporaryDir dir;
    writeFile(dir.path() + "/Page", "avant\n");
    Wiki wiki;
    wiki.open(dir.path());
    WTextZone zone;
    zone.setWiki(&wiki);
    zone.setTitle("Page");
    QSignalSpy waiting(&zone, &WTextZone::saveWaiting);
    QSignalSpy saved(&zone, &WTextZone::pageSaved);
    typeInto(&zone, "tapé\n");

    LockHolder other(dir.path());
    QVERIFY(other.held);
    zone.saveText();
    QCOMPARE(waiting.count(), 1);
    QCOMPARE(saved.count(), 0);
    QVERIFY(zone.hasUnsavedText());
    QCOMPARE(readFile(dir.path() + "/Page"), QByteArray("avant\n"));

    other.release();
    QTRY_COMPARE(saved.count(), 1);
    QCOMPARE(readFile(dir.path() + "/Page"), QByteArray("tapé\n"));
    QVERIFY(!zone.hasUnsavedText());
    QCOMPARE(waiting.count(), 1); // said once
}

// The page changed after the tab read it: the save asks, and a page changed again while the
// question was open is asked about again rather than replaced.
void TestWikiDoor::aSaveNeverReplacesWhatItWasNotBasedOn()
{
    QTemporaryDir dir;
    writeFile(dir.path() + "/Page", "lu\n");
    PageDocument page;
    page.setStore(PageStore(dir.path()));
    page.load("Page");
    QTextCursor cursor(page.textDocument());
    cursor.movePosition(QTextCursor::End);
    page.insertText(cursor, "tapé");
    page.markEdited();

    writeFile(dir.path() + "/Page", "d'un autre programme\n");
    int asked = 0;
    PageDocument::Questions questions;
    questions.replaceChangedFile = [&] {
        if (++asked == 1)
            writeFile(dir.path() + "/Page", "et d'un troisième, pendant la question\n");
        return true;
    };
    questions.replaceUnreadableFile = [] { return false; };
    QString error;
    PageEncoding before;
    QCOMPARE(page.save(questions, &error, &before), PageDocument::Save::Written);
    QCOMPARE(asked, 2);
    QCOMPARE(readFile(dir.path() + "/Page"), QByteArray("lu\ntapé"));
}

void TestWikiDoor::tabFollowsARenameByTheTool_data()
{
    QTest::addColumn<bool>("unsaved");
    QTest::newRow("with unsaved text") << true;
    QTest::newRow("without unsaved text") << false;
}

// pluvo-rename renames a page open in a window: the tab takes the new title and keeps its
// unsaved text, which is saved under the new title, never under the old one beside it.
void TestWikiDoor::tabFollowsARenameByTheTool()
{
    QFETCH(bool, unsaved);
    QTemporaryDir dir;
    writeFile(dir.path() + "/Note", "écrit\n");
    writeFile(dir.path() + "/Accueil", "Voir [[Note]].\n");
    EditWindow w(dir.path());
    w.openPage(QStringLiteral("Note"));
    if (unsaved)
        editCurrentPage(w, "tapé\n");
    QTest::qWait(500); // the folder followed

    QProcess rename;
    rename.start(PLUVO_RENAME_BIN, {dir.path(), "Note", "Notes"});
    QVERIFY(rename.waitForFinished(60000));
    QCOMPARE(rename.exitCode(), 0);
    QTRY_COMPARE(tabTexts(w), QStringList{"Notes"});
    QCOMPARE(currentZone(w)->title(), QStringLiteral("Notes"));
    QCOMPARE(currentZone(w)->hasUnsavedText(), unsaved);
    QCOMPARE(editorText(w, 0), QString(unsaved ? "tapé\n" : "écrit\n"));
    QCOMPARE(EditWindowInspector::pageFiles(w), (QStringList{"Accueil", "Notes"}));

    currentZone(w)->saveText();
    QCOMPARE(readFile(dir.path() + "/Notes"), QByteArray(unsaved ? "tapé\n" : "écrit\n"));
    QVERIFY(!QFile::exists(dir.path() + "/Note"));
    QCOMPARE(readFile(dir.path() + "/Accueil"), QByteArray("Voir [[Notes]].\n"));
}

// A second window on the same wiki saves a page that this one shows: the tab follows at once.
void TestWikiDoor::tabFollowsASaveOfAnotherWindow()
{
    QTemporaryDir dir;
    writeFile(dir.path() + "/Page", "premier\n");
    EditWindow w(dir.path());
    w.openPage(QStringLiteral("Page"));
    QTest::qWait(500);
    Wiki second;
    second.attach(dir.path());
    second.change([](WikiWrite &write) { write.writeText("Page", "de l'autre fenêtre\n"); });
    QTRY_COMPARE(editorText(w, 0), QStringLiteral("de l'autre fenêtre\n"));
}

QTEST_MAIN(TestWikiDoor)
#include "tst_wikidoor.moc"
