// History and sync in the main window: the per-wiki switch, the commit of every save off the
// window's thread, the page history with its word diff and « Restaurer cette version », the
// deleted pages, and a sync that the tabs, the tree and the model follow.

#include "app/editwindow.h"
#include "app/historyactions.h"
#include "app/historydialog.h"
#include "app/session.h"
#include "gitwikis.h"
#include "history/historyworker.h"
#include "httpgitremote.h"
#include "modalanswerer.h"
#include "testfiles.h"
#include "testsettings.h"
#include "windowdriver.h"

#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSettings>
#include <QStatusBar>
#include <QTextBrowser>
#include <QTreeWidget>
#include <QtTest>

namespace {

// Relies on the window owning a HistoryActions object among its children; findChild returns null
// when there is none, and callers use the result without checking.
HistoryActions *historyOf(EditWindow &w)
{
    return w.findChild<HistoryActions *>();
}

// Counts the commits reachable from HEAD. The trim drops git's final newline, so callers compare
// with "1" rather than "1\n".
QByteArray commitCount(const QString &dir)
{
    return git(dir, {"rev-list", "--count", "HEAD"}).trimmed();
}

// Goes through the editor as a user would: the text is typed, then the tab goes back to view mode,
// and that switch is what saves the page. The commit comes later, so callers poll for it with
// QTRY_COMPARE.
void saveCurrentPage(EditWindow &w, const QString &text)
{
    editCurrentPage(w, text)->viewMode();
}

} // namespace

// QtTest runs the private slots as tests, in the order they are declared. newWiki and
// enableHistory sit outside the slots section, so they are not run as tests. Each test makes its
// own wiki and window; only the scratch directory, the counter and the settings are shared.
class TestHistoryWindow : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void switchRememberedPerWiki();
    void savesCommittedOffTheWindowThread();
    void pagesOfOtherProgramsGoInAtTheNextCommit();
    void historyDialogShowsVersionsAndRestores();
    void versionListDatesAndColumns();
    // QtTest pairs this with the slot of the same name without "_data", and runs that one once for
    // each row.
    void secondsWhenVersionsShareAMinute_data();
    void secondsWhenVersionsShareAMinute();
    void deletedPageRestored();
    void syncFollowedByTabsTreeAndModel();
    void overlappingEditsListedAsConflicts();
    void damagedRepositoryReported();
    void passwordAskedOnceKeptInMemory();

private:
    QString newWiki(const Pages &pages);
    void enableHistory(EditWindow &w);
    // Holds every wiki and remote of the run; QTemporaryDir deletes them all when the test object
    // goes.
    QTemporaryDir scratch;
    // Raised before each use and shared by the wiki, sync, conflict and http directories, so no
    // test meets the files of another.
    int serial = 0;
};

// Returns the path of a new directory holding the given pages. No repository is made here, and an
// empty list gives an empty wiki.
QString TestHistoryWindow::newWiki(const Pages &pages)
{
    const QString dir = scratch.path() + QStringLiteral("/wiki%1").arg(++serial);
    QDir().mkpath(dir);
    putPages(dir, pages);
    return dir;
}

// Turns the switch on and waits for the .git directory. That directory can be there before the
// first commit, so tests that count commits or list files wait for those as well. It returns void
// because QTRY_VERIFY leaves by a plain return when it fails.
void TestHistoryWindow::enableHistory(EditWindow &w)
{
    action(w, "actionHistorique_des_versions")->setChecked(true);
    const QString dir = EditWindowInspector::wikiDir(w);
    QTRY_VERIFY(QFileInfo(dir + QStringLiteral("/.git")).isDir());
}

void TestHistoryWindow::initTestCase()
{
    useTestSettings();
    QVERIFY(scratch.isValid());
}

// Runs before every test and every data row, so a switch or a remote address stored by one does
// not reach the next.
void TestHistoryWindow::init()
{
    QSettings().clear();
}

void TestHistoryWindow::switchRememberedPerWiki()
{
    const QString first = newWiki({{"Page", "un\n"}});
    const QString second = newWiki({{"Page", "deux\n"}});
    EditWindow w;
    QAction *history = action(w, "actionHistorique_des_versions");
    QVERIFY(history);
    QVERIFY(!history->isEnabled()); // no wiki open
    w.openWiki(first);
    QVERIFY(history->isEnabled() && !history->isChecked());
    // The history of a page needs the wiki's history switched on; an open wiki alone is not
    // enough.
    QVERIFY(!action(w, "actionHistorique_de_la_page")->isEnabled());
    enableHistory(w);
    QVERIFY(action(w, "actionHistorique_de_la_page")->isEnabled());
    QCOMPARE(QSettings().value(Session::wikiKey(first, Session::historyEnabled)).toBool(), true);
    // The second wiki must not inherit the switch of the first, and merely opening it must not
    // create a repository.
    w.openWiki(second);
    QVERIFY(!history->isChecked());
    QVERIFY(!QFileInfo::exists(second + QStringLiteral("/.git")));
    // Coming back reads the stored switch, with no new click on the action.
    w.openWiki(first);
    QVERIFY(history->isChecked());
    // The first opening with history on committed the pages that were there.
    QTRY_COMPARE(git(first, {"ls-files"}), QByteArray("Page\n"));
}

void TestHistoryWindow::savesCommittedOffTheWindowThread()
{
    const QString dir = newWiki({{"Tomates", "rouges\n"}});
    EditWindow w;
    w.openWiki(dir);
    enableHistory(w);
    // The commit of the existing pages must be in before the save, or the count of 2 below could
    // not be put down to the save.
    QTRY_COMPARE(commitCount(dir), QByteArray("1"));
    QThread *committedOn = nullptr;
    // The direct connection runs the lambda in the thread that emits the signal. With the default
    // type and "this" as context, it would be queued to the window's thread and record that one
    // instead.
    connect(
        historyOf(w)->worker(), &HistoryWorker::committed, this,
        [&committedOn] { committedOn = QThread::currentThread(); }, Qt::DirectConnection);
    w.openPage(QStringLiteral("Tomates"));
    saveCurrentPage(w, QStringLiteral("rouges et mûres\n"));
    QTRY_COMPARE(commitCount(dir), QByteArray("2"));
    // The null check also proves that the signal came at all.
    QVERIFY(committedOn && committedOn != QThread::currentThread());
    QCOMPARE(git(dir, {"log", "-1", "--format=%s"}), QByteArray("Pluvo : « Tomates »\n"));
    QCOMPARE(git(dir, {"show", "HEAD:Tomates"}), QByteArray("rouges et mûres\n"));
}

void TestHistoryWindow::pagesOfOtherProgramsGoInAtTheNextCommit()
{
    const QString dir = newWiki({{"A", "a\n"}, {"B", "b\n"}});
    EditWindow w;
    w.openWiki(dir);
    enableHistory(w);
    QTRY_COMPARE(git(dir, {"ls-files"}), QByteArray("A\nB\n"));
    // Written straight to the disk, with no tab and no save in the window. Only the save of A that
    // follows gives the history a reason to commit.
    putPages(dir, {{"Dehors", "écrite par un autre programme\n"}});
    w.openPage(QStringLiteral("A"));
    saveCurrentPage(w, QStringLiteral("a2\n"));
    QTRY_COMPARE(git(dir, {"ls-files"}), QByteArray("A\nB\nDehors\n"));
    // An empty status means that nothing is left modified or untracked, so the outside page went
    // in whole.
    QTRY_COMPARE(git(dir, {"status", "--porcelain"}), QByteArray());
}

// The end-to-end road of a version: saved three times, the history shows three versions with
// the words that changed, and the oldest comes back as a fourth version, in the tab too.
void TestHistoryWindow::historyDialogShowsVersionsAndRestores()
{
    const QString dir = newWiki({{"Paillage", "Pailler le sol en été.\n"}});
    EditWindow w;
    w.openWiki(dir);
    enableHistory(w);
    QTRY_COMPARE(commitCount(dir), QByteArray("1"));
    w.openPage(QStringLiteral("Paillage"));
    saveCurrentPage(w, QStringLiteral("Pailler le sol en automne.\n"));
    // Waiting after each save gives each text a commit of its own before the next save writes over
    // the file.
    QTRY_COMPARE(commitCount(dir), QByteArray("2"));
    saveCurrentPage(w, QStringLiteral("Pailler le sol nu en automne.\n"));
    QTRY_COMPARE(commitCount(dir), QByteArray("3"));

    ModalAnswerer answers;
    QStringList rows;
    QString diff;
    QStringList rowsAfterRestore;
    // Set up before the action is triggered, because the dialog is modal and this callback has to
    // work in it while it is open.
    answers.expect([&](QWidget *dialog) {
        auto *list = child<QTreeWidget>(dialog, "versionList");
        // Column 1 is the author and column 3 the change in size. The checks below cut the author
        // off and compare the size alone.
        for (int i = 0; i < list->topLevelItemCount(); ++i)
            rows << list->topLevelItem(i)->text(1) + QLatin1Char('|') +
                        list->topLevelItem(i)->text(3);
        // The newest version is on top, so of three rows, row 1 is the second version and row 2
        // the oldest.
        list->setCurrentItem(list->topLevelItem(1));
        diff = child<QTextBrowser>(dialog, "diffView")->toHtml();
        list->setCurrentItem(list->topLevelItem(2));
        child<QPushButton>(dialog, "restoreButton")->click();
        // The open dialog follows: the restored text is its newest version, chosen.
        (void)QTest::qWaitFor([list] { return list->topLevelItemCount() == 4; });
        for (int i = 0; i < list->topLevelItemCount(); ++i)
            rowsAfterRestore << list->topLevelItem(i)->text(3);
        // The chosen row is added as a fifth entry, so a single comparison checks both the sizes
        // and the selection.
        if (list->currentItem())
            rowsAfterRestore << QStringLiteral("choisie : ") + list->currentItem()->text(3);
        // Queued, so that the dialog closes after this callback has returned and not under it.
        QMetaObject::invokeMethod(dialog, "reject", Qt::QueuedConnection);
    });
    action(w, "actionHistorique_de_la_page")->trigger();
    QCOMPARE(answers.pending(), 0);
    QCOMPARE(rows.size(), 3);
    // Sizes in bytes: "é" takes two.
    QCOMPARE(rows.last().section(QLatin1Char('|'), 1), QStringLiteral("+25 octets"));
    // From "en automne" to "nu en automne" the text gains "nu " with its space: 27 bytes become
    // 30.
    QCOMPARE(rows.first().section(QLatin1Char('|'), 1), QStringLiteral("+3 octets"));
    // Version 2 against version 1: "été" struck out, "automne" inserted.
    QVERIFY2(diff.contains(QStringLiteral("été")) && diff.contains(QStringLiteral("automne")),
             qPrintable(diff));
    // The words taken out are recognised by their strike-through style in the HTML of the view.
    QVERIFY2(diff.contains(QStringLiteral("line-through")), qPrintable(diff));
    // Restoring adds a version and rewrites none: 30 bytes go back to 25, hence −5 above the three
    // old rows. The minus is the typographic sign, not a hyphen.
    QCOMPARE(rowsAfterRestore, (QStringList{"−5 octets", "+3 octets", "+2 octets", "+25 octets",
                                            "choisie : −5 octets"}));

    // The file and the tab are right as soon as the dialog is closed; only the commit has to be
    // waited for.
    QCOMPARE(readFile(dir + QStringLiteral("/Paillage")), QByteArray("Pailler le sol en été.\n"));
    QCOMPARE(editorText(w, 0), QStringLiteral("Pailler le sol en été.\n"));
    QTRY_COMPARE(commitCount(dir), QByteArray("4"));
    QCOMPARE(git(dir, {"show", "HEAD:Paillage"}), QByteArray("Pailler le sol en été.\n"));
}

// The list of versions gives each its local date and time, across changes of summer time and
// years, and its columns are as wide as their widest texts.
void TestHistoryWindow::versionListDatesAndColumns()
{
    // A null value means that TZ was not set. The end of the test tells this from an empty value,
    // so as to unset the variable and not leave it empty.
    const QByteArray zone = qgetenv("TZ");
    qputenv("TZ", "Europe/Paris");
    const QString dir = newWiki({});
    git(dir, {"init", "-q"});
    // Times in UTC around the awkward points of Paris time. The first falls in 2000 there. The
    // March pair straddles the jump from 02:00 to 03:00. The October pair reads 02:59 then 02:00,
    // as the clock goes back. The last lies beyond what 32-bit signed seconds can hold.
    const QList<QPair<QString, QString>> commits = {
        {"Camille", "1999-12-31T23:59:59Z"},
        {"Dominique-Alexandre de la Potagère", "2024-03-31T00:59:00Z"},
        {"Zoé", "2024-03-31T01:00:00Z"},
        {"Camille", "2024-10-27T00:59:59Z"},
        {"Zoé", "2024-10-27T01:00:00Z"},
        {"W", "2040-07-14T12:34:56Z"},
    };
    // The page grows by one line each time, because git refuses a commit that changes nothing.
    QByteArray text;
    for (const auto &commit : commits) {
        text += "Une ligne de plus, écrite par " + commit.first.toUtf8() + ".\n";
        putPages(dir, {{"Page", text}});
        // Author and committer are both given, names and dates alike, so the result depends
        // neither on the identity set on the machine nor on the present time.
        const QMap<QString, QString> environment = {{"GIT_AUTHOR_NAME", commit.first},
                                                    {"GIT_AUTHOR_EMAIL", "a@example.invalid"},
                                                    {"GIT_AUTHOR_DATE", commit.second},
                                                    {"GIT_COMMITTER_NAME", commit.first},
                                                    {"GIT_COMMITTER_EMAIL", "a@example.invalid"},
                                                    {"GIT_COMMITTER_DATE", commit.second}};
        QVERIFY(runProcess("git", {"-C", dir, "add", "-A"}, environment).exitCode == 0);
        QVERIFY(runProcess("git", {"-C", dir, "commit", "-q", "-m", "v"}, environment).exitCode ==
                0);
    }
    // The versions are also read straight from the repository, to check the rows of the dialog
    // against them one by one.
    GitRepository repository;
    QString error;
    QVERIFY(repository.open(dir, false, &error));
    const QVector<PageVersion> versions = repository.versions(QStringLiteral("Page"), &error);
    QCOMPARE(versions.size(), commits.size());

    HistoryDialog dialog(dir, QStringLiteral("Page"));
    auto *list = dialog.findChild<QTreeWidget *>(QStringLiteral("versionList"));
    QVERIFY(list);
    // Must hold before the loop, since topLevelItem gives null for a row that does not exist.
    QCOMPARE(list->topLevelItemCount(), versions.size());
    for (int i = 0; i < versions.size(); ++i) {
        QCOMPARE(list->topLevelItem(i)->text(0), QDateTime::fromSecsSinceEpoch(versions.at(i).time)
                                                     .toLocalTime()
                                                     .toString(QStringLiteral("dd/MM/yyyy HH:mm")));
        QCOMPARE(list->topLevelItem(i)->text(1), versions.at(i).author);
    }
    // With the newest first, row 4 is the second commit and row 3 the third: one minute apart in
    // UTC, but 01:59 and 03:00 on the clock. Fixed texts here, because the loop above computes its
    // own with the same Qt conversion.
    QCOMPARE(list->topLevelItem(4)->text(0), QStringLiteral("31/03/2024 01:59"));
    QCOMPARE(list->topLevelItem(3)->text(0), QStringLiteral("31/03/2024 03:00"));
    QList<int> widths;
    QList<int> fitted;
    for (int column = 0; column < list->columnCount(); ++column) {
        // The width is noted before the column is fitted to its contents. The two lists are equal
        // only if the dialog had already fitted its columns.
        widths << list->columnWidth(column);
        list->resizeColumnToContents(column);
        fitted << list->columnWidth(column);
    }
    QCOMPARE(widths, fitted);
    if (zone.isNull())
        qunsetenv("TZ");
    else
        qputenv("TZ", zone);
}

void TestHistoryWindow::secondsWhenVersionsShareAMinute_data()
{
    QTest::addColumn<QVector<qint64>>("times");
    QTest::addColumn<QStringList>("expected");
    // The base of all the rows, in UTC like the zone the test sets. The times go from newest to
    // oldest, as in the dialog.
    const qint64 noon = QDateTime(QDate(2024, 7, 14), QTime(12, 0), Qt::UTC).toSecsSinceEpoch();
    QTest::newRow("minutes apart")
        << QVector<qint64>{noon + 120, noon} << QStringList{"14/07/2024 12:02", "14/07/2024 12:00"};
    // Both fall within 12:00, so the minute alone would not tell them apart and the seconds are
    // shown.
    QTest::newRow("same minute") << QVector<qint64>{noon + 59, noon + 5}
                                 << QStringList{"14/07/2024 12:00:59", "14/07/2024 12:00:05"};
    // 61 seconds past noon is alone in 12:01 and stays short; 30 and 1 share 12:00 and get their
    // seconds.
    QTest::newRow("two share, one alone")
        << QVector<qint64>{noon + 61, noon + 30, noon + 1}
        << QStringList{"14/07/2024 12:01", "14/07/2024 12:00:30", "14/07/2024 12:00:01"};
    // Seconds cannot separate these two; both rows show the same full text.
    QTest::newRow("same second") << QVector<qint64>{noon + 7, noon + 7}
                                 << QStringList{"14/07/2024 12:00:07", "14/07/2024 12:00:07"};
}

void TestHistoryWindow::secondsWhenVersionsShareAMinute()
{
    QFETCH(QVector<qint64>, times);
    QFETCH(QStringList, expected);
    const QByteArray zone = qgetenv("TZ");
    qputenv("TZ", "UTC");
    const QStringList texts = versionTimeTexts(times);
    // The zone is put back before the comparison, because a failing QCOMPARE returns at once and
    // would leave UTC to the tests that follow.
    if (zone.isNull())
        qunsetenv("TZ");
    else
        qputenv("TZ", zone);
    QCOMPARE(texts, expected);
}

void TestHistoryWindow::deletedPageRestored()
{
    const QString dir = newWiki({{"Gardée", "g\n"}, {"Perdue", "le dernier texte\n"}});
    {
        // This first window exists only to commit both pages, since a page can come back only from
        // a commit that held it. The block closes it before the file is removed.
        EditWindow w;
        w.openWiki(dir);
        enableHistory(w);
        QTRY_COMPARE(git(dir, {"ls-files"}), QByteArray("Gardée\nPerdue\n"));
    }
    QFile::remove(dir + QStringLiteral("/Perdue"));
    EditWindow w;
    w.openWiki(dir); // its opening commits the deletion
    QTRY_COMPARE(git(dir, {"ls-files"}), QByteArray("Gardée\n"));
    ModalAnswerer answers;
    QStringList listed;
    answers.expect([&](QWidget *dialog) {
        auto *list = child<QTreeWidget>(dialog, "pageList");
        for (int i = 0; i < list->topLevelItemCount(); ++i)
            listed << list->topLevelItem(i)->text(0);
        // No row is chosen first: the button must work on the list as the dialog opens it.
        child<QPushButton>(dialog, "restoreButton")->click();
    });
    action(w, "actionPages_supprimees")->trigger();
    QCOMPARE(listed, QStringList{"Perdue"});
    QCOMPARE(readFile(dir + QStringLiteral("/Perdue")), QByteArray("le dernier texte\n"));
    // The restored page is opened as well as written, and it joins the page list of the window.
    QCOMPARE(currentTab(w), QStringLiteral("Perdue"));
    QVERIFY(EditWindowInspector::pageFiles(w).contains(QStringLiteral("Perdue")));
    QTRY_COMPARE(git(dir, {"ls-files"}), QByteArray("Gardée\nPerdue\n"));
}

// A sync brings another machine's pages: the tab without unsaved text shows the new text, the
// tab with unsaved text is saved first and then merged, a new page joins the tree, and the
// status bar says what came and went.
void TestHistoryWindow::syncFollowedByTabsTreeAndModel()
{
    const QByteArray eight = "1\n2\n3\n4\n5\n6\n7\n8\n";
    const QString root = scratch.path() + QStringLiteral("/sync%1").arg(++serial);
    QDir().mkpath(root + QStringLiteral("/other"));
    const QString remote = makeRemote(root);
    const QString mine = newWiki({{"Lue", eight}, {"Tapée", eight}});
    const QString other = root + QStringLiteral("/other");

    EditWindow w;
    w.openWiki(mine);
    QSettings().setValue(Session::wikiKey(mine, Session::syncRemote), remote);
    enableHistory(w);
    w.openPage(QStringLiteral("Lue"));
    w.openPage(QStringLiteral("Tapée"));
    // Set before the action so that no signal is missed. The first argument tells whether the sync
    // succeeded, the second is the message for the user.
    QSignalSpy finished(historyOf(w), &HistoryActions::syncFinished);
    action(w, "actionSynchroniser")->trigger();
    QTRY_COMPARE(finished.count(), 1);
    QVERIFY2(finished.last().at(0).toBool(), qPrintable(finished.last().at(1).toString()));
    // The address of the settings became the branch's upstream, where git looks for it.
    QCOMPARE(git(mine, {"config", "remote.origin.url"}), remote.toUtf8() + '\n');
    QVERIFY(git(mine, {"rev-parse", "--abbrev-ref", "@{upstream}"}).startsWith("origin/"));

    // The first sync gives the other machine the pages just sent, so its edits start from the
    // shared version. The second sends those edits.
    QVERIFY(syncAs(other, remote, QStringLiteral("bureau")).ok);
    putPages(other, {{"Lue", "1\n2\n3\n4\n5\n6\n7\nhuit\n"},
                     {"Tapée", "1\n2\n3\n4\n5\n6\n7\nhuit\n"},
                     {"Neuve", "[[Lue]]\n"}});
    QVERIFY(syncAs(other, remote, QStringLiteral("bureau")).ok);

    // Typed but not saved, in the second tab, "Tapée". The sync has to save it by itself before it
    // merges.
    typeInto(editor(w, 1), QStringLiteral("un\n2\n3\n4\n5\n6\n7\n8\n"));
    action(w, "actionSynchroniser")->trigger();
    // Checked as soon as the trigger returns: the sync is still running and the action stays
    // disabled until it ends.
    QVERIFY(!action(w, "actionSynchroniser")->isEnabled());
    QTRY_COMPARE(finished.count(), 2);
    QVERIFY2(finished.last().at(0).toBool(), qPrintable(finished.last().at(1).toString()));
    // Received are "Lue", "Tapée" and "Neuve"; sent is "Tapée", the only page changed here.
    QCOMPARE(finished.last().at(1).toString(),
             QStringLiteral("Synchronisé : 3 pages reçues, 1 envoyée"));
    QCOMPARE(w.statusBar()->currentMessage(), finished.last().at(1).toString());

    QCOMPARE(editorText(w, 0), QStringLiteral("1\n2\n3\n4\n5\n6\n7\nhuit\n"));
    QCOMPARE(editorText(w, 1), QStringLiteral("un\n2\n3\n4\n5\n6\n7\nhuit\n"));
    QVERIFY(!editor(w, 1)->hasUnsavedText());
    QVERIFY(EditWindowInspector::pageFiles(w).contains(QStringLiteral("Neuve")));
    QVERIFY(treeLines(w).contains(QStringLiteral("Neuve")));
    QVERIFY(action(w, "actionSynchroniser")->isEnabled());
}

void TestHistoryWindow::overlappingEditsListedAsConflicts()
{
    const QString root = scratch.path() + QStringLiteral("/conflict%1").arg(++serial);
    QDir().mkpath(root + QStringLiteral("/other"));
    const QString remote = makeRemote(root);
    const QString other = root + QStringLiteral("/other");
    putPages(other, {{"Page", "un\ndeux\ntrois\n"}});
    QVERIFY(syncAs(other, remote, QStringLiteral("bureau")).ok);
    const QString mine = newWiki({});
    QVERIFY(syncAs(mine, remote, QStringLiteral("portable")).ok);
    putPages(other, {{"Page", "un\nDEUX selon le bureau\ntrois\n"}});
    QVERIFY(syncAs(other, remote, QStringLiteral("bureau")).ok);

    EditWindow w;
    QSettings().setValue(Session::wikiKey(mine, Session::syncRemote), remote);
    // Stored before the wiki is opened, so the window finds the history already on and the switch
    // is not touched. The repository is there too, made by the sync above.
    QSettings().setValue(Session::wikiKey(mine, Session::historyEnabled), true);
    w.openWiki(mine);
    w.openPage(QStringLiteral("Page"));
    saveCurrentPage(w, QStringLiteral("un\ndeux selon le portable\ntrois\n"));

    ModalAnswerer answers;
    QStringList listed;
    answers.expect([&](QWidget *dialog) {
        auto *list = child<QTreeWidget>(dialog, "conflictList");
        for (int i = 0; i < list->topLevelItemCount(); ++i)
            listed << list->topLevelItem(i)->text(0) + QLatin1Char('|') +
                          list->topLevelItem(i)->text(1);
        QMetaObject::invokeMethod(dialog, "reject", Qt::QueuedConnection);
    });
    QSignalSpy finished(historyOf(w), &HistoryActions::syncFinished);
    action(w, "actionSynchroniser")->trigger();
    QTRY_COMPARE(finished.count(), 1);
    // Polled separately, so the list of conflicts may open after the signal of the end of the
    // sync.
    QTRY_COMPARE(answers.pending(), 0);
    // The title of the copy is made from the page, the day and the name of the other machine.
    const QString copy =
        conflictCopyTitle(QStringLiteral("Page"), QDate::currentDate().toString(Qt::ISODate),
                          QStringLiteral("bureau"));
    QCOMPARE(listed, QStringList{QStringLiteral("Page|") + copy});
    // The page keeps the text of this machine, and the other text goes whole into the copy:
    // neither is lost, and no conflict marks are left in the page.
    QCOMPARE(editorText(w, 0), QStringLiteral("un\ndeux selon le portable\ntrois\n"));
    QCOMPARE(readFile(mine + QLatin1Char('/') + copy),
             QByteArray("un\nDEUX selon le bureau\ntrois\n"));
    QVERIFY(finished.last().at(1).toString().contains(QStringLiteral("1 conflit")));
}

void TestHistoryWindow::damagedRepositoryReported()
{
    const QString dir = newWiki({{"Page", "texte\n"}});
    git(dir, {"init", "-q"});
    // Overwrites HEAD with something that is neither a branch reference nor a commit, so git no
    // longer takes the directory for a repository.
    putPages(dir + QStringLiteral("/.git"), {{"HEAD", "abîmé\n"}});
    EditWindow w;
    w.openWiki(dir);
    ModalAnswerer answers;
    answers.expectButton(QMessageBox::Ok);
    action(w, "actionHistorique_des_versions")->setChecked(true);
    QTRY_COMPARE(answers.pending(), 0);
    QVERIFY2(answers.seen.value(0).startsWith(QStringLiteral("Historique indisponible|")),
             qPrintable(answers.seen.join(QLatin1Char('\n'))));
    // The switch goes back to off, since no history could be opened.
    QVERIFY(!action(w, "actionHistorique_des_versions")->isChecked());
    // The damaged repository stays as it was: HEAD still holds the bad text and the objects are
    // there, so nothing was made anew over it.
    QCOMPARE(readFile(dir + QStringLiteral("/.git/HEAD")), QByteArray("abîmé\n"));
    QVERIFY(QFileInfo(dir + QStringLiteral("/.git/objects")).isDir());
}

// A remote over http:// behind a password: the window asks for it once, gives it again to the
// next syncs, and writes it neither in the settings nor in the wiki and its repository.
void TestHistoryWindow::passwordAskedOnceKeptInMemory()
{
    const QString root = scratch.path() + QStringLiteral("/http%1").arg(++serial);
    QDir().mkpath(root);
    const QString remote = makeRemote(root);
    const QByteArray secret = "mot-de-passe-41d7";
    HttpGitRemote server(root, "camille", secret);
    QVERIFY2(server.port(), "no port on the loopback");
    const QString mine = newWiki({{"Page", "texte\n"}});

    EditWindow w;
    w.openWiki(mine);
    // The address carries no password, so the window has to ask for it.
    QSettings().setValue(Session::wikiKey(mine, Session::syncRemote),
                         server.url(QStringLiteral("remote.git")));
    enableHistory(w);
    ModalAnswerer answers;
    // Only one answer is prepared. A second request for the password would count as unexpected,
    // which is checked after the second sync.
    answers.expect([&](QWidget *dialog) {
        QCOMPARE(dialog->objectName(), QStringLiteral("passwordDialog"));
        child<QLineEdit>(dialog, "userEdit")->setText(QStringLiteral("camille"));
        child<QLineEdit>(dialog, "passwordEdit")->setText(QString::fromUtf8(secret));
        QMetaObject::invokeMethod(dialog, "accept", Qt::QueuedConnection);
    });
    QSignalSpy finished(historyOf(w), &HistoryActions::syncFinished);
    action(w, "actionSynchroniser")->trigger();
    QTRY_COMPARE(finished.count(), 1);
    QVERIFY2(finished.last().at(0).toBool(), qPrintable(finished.last().at(1).toString()));
    QCOMPARE(answers.pending(), 0);
    // Read from the remote itself, to prove that the page arrived and not only that the sync
    // reported success.
    QCOMPARE(git(remote, {"show", "master:Page"}), QByteArray("texte\n"));

    w.openPage(QStringLiteral("Page"));
    saveCurrentPage(w, QStringLiteral("texte changé\n"));
    action(w, "actionSynchroniser")->trigger();
    QTRY_COMPARE(finished.count(), 2);
    QVERIFY2(finished.last().at(0).toBool(), qPrintable(finished.last().at(1).toString()));
    QCOMPARE(answers.unexpected, 0);
    QCOMPARE(git(remote, {"show", "master:Page"}), QByteArray("texte changé\n"));

    QSettings settings;
    // Brings the settings file up to date before it is read, or values still held in memory would
    // escape the search.
    settings.sync();
    QFile stored(settings.fileName());
    QVERIFY(stored.open(QIODevice::ReadOnly));
    QVERIFY(!stored.readAll().contains(secret));
    QVERIFY(!anyFileHolds(mine, secret));
}

// Supplies main() with the application object that widgets need. The moc file is included below
// because the Q_OBJECT class is declared in this source file and not in a header.
QTEST_MAIN(TestHistoryWindow)
#include "tst_historywindow.moc"
