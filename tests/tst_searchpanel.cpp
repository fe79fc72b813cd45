/*
 * Exercises the wiki search panel through its widgets, either inside a full EditWindow or alone in
 * a bare QMainWindow. Pages are written as plain files in temporary folders, an index is built
 * from them by the test itself or by the panel, and the outcome is read back from list widgets
 * found by object name: an item's text is the page title, and its Qt::UserRole data is the
 * excerpt. Titles, excerpts and index updates can arrive at different moments, so comparisons made
 * with QTRY macros run the event loop while plain ones expect the answer already there. The tests
 * share one small wiki, and those that add, change or remove pages make a folder of their own.
 * Settings are cleared before each test.
 */
#include "app/editwindow.h"
#include "core/pagestore.h"
#include "editor/wtextzone.h"
#include "search/searchindex.h"
#include "search/searchpanel.h"
#include "testfiles.h"
#include "testsettings.h"
#include "wikiwrites.h"

#include <QAction>
#include <QDockWidget>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMainWindow>
#include <QMenu>
#include <QPlainTextEdit>
#include <QSettings>
#include <QStatusBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>

#include <sys/stat.h>

namespace {

// Borrowed pointers into one EditWindow: they are valid no longer than that window, and a widget
// that was not found is null.
struct Panel
{
    QDockWidget *dock;
    QLineEdit *field;
    QListWidget *results;
    QListWidget *backlinks;
    QTabWidget *tabs;
};

// The object names are the contract between these tests and the window: findChild returns null for
// a name that no longer matches, and theDockAndItsAction is where the null pointers are checked
// for.
Panel panelOf(EditWindow &w)
{
    Panel p;
    p.dock = w.findChild<QDockWidget *>(QStringLiteral("searchDock"));
    p.field = w.findChild<QLineEdit *>(QStringLiteral("searchField"));
    p.results = w.findChild<QListWidget *>(QStringLiteral("searchResults"));
    p.backlinks = w.findChild<QListWidget *>(QStringLiteral("backlinksList"));
    p.tabs = w.findChild<QTabWidget *>(QStringLiteral("tabWidget"));
    return p;
}

QStringList texts(QListWidget *list)
{
    QStringList items;
    for (int i = 0; i < list->count(); ++i)
        items.append(list->item(i)->text());
    return items;
}

// Takes a copy, so the caller's list keeps its order. Used where the order of the results is not
// part of what is tested.
QStringList sorted(QStringList list)
{
    list.sort();
    return list;
}

// currentIndex() is -1 while no tab is open, which gives an empty string instead of a title.
QString currentTab(const Panel &p)
{
    return p.tabs->currentIndex() < 0 ? QString() : p.tabs->tabText(p.tabs->currentIndex());
}

// One entry per row, in the order of texts(). A row whose excerpt has not arrived gives an empty
// string, which is how the tests tell a pending excerpt from a finished one.
QStringList excerpts(QListWidget *list)
{
    QStringList items;
    for (int i = 0; i < list->count(); ++i)
        items.append(list->item(i)->data(Qt::UserRole).toString());
    return items;
}

// The panel alone in a window, over a wiki whose index is built.
struct LonePanel
{
    // Handed to the panel, whose field and list are then found among this window's children. It is
    // never shown, so tests on it ask isHidden() and not isVisible().
    QMainWindow window;
    SearchPanel *panel;
    QLineEdit *field;
    QListWidget *results;

    explicit LonePanel(const QString &wiki)
    {
        // The index is complete before the panel exists, so a first search finds its titles
        // without waiting for any indexing. It is closed again because a writer still holding it
        // is what aLockedIndexIsSaidAndCaughtUpWith has the panel report.
        SearchIndex index(wiki);
        QVERIFY(index.openForWriting());
        QVERIFY(index.update().complete);
        index.close();
        // The last argument is the status bar; with null here, nothing the panel says about
        // indexing can be read in these tests.
        panel = new SearchPanel(&window, nullptr, nullptr, nullptr);
        panel->setWiki(wiki);
        field = window.findChild<QLineEdit *>(QStringLiteral("searchField"));
        results = window.findChild<QListWidget *>(QStringLiteral("searchResults"));
    }

    // Types the words and Enter, which searches at once.
    void search(const QString &words)
    {
        // The titles are in the list when this returns, so callers may compare them with a plain
        // QCOMPARE. Excerpts still need the event loop and a QTRY macro.
        field->setText(words);
        QTest::keyClick(field, Qt::Key_Return);
    }
};

} // namespace

// Qt Test runs the private slots in the order they are declared, with initTestCase() once at the
// start and init() before each test.
class TestSearchPanel : public QObject
{
    Q_OBJECT

private:
    // Removed from disk with this object, so the shared wiki lasts for the whole run.
    QTemporaryDir root;
    QString wiki;

private slots:
    void initTestCase()
    {
        // Comes before the first init(), which clears whatever settings QSettings() then stands
        // for.
        useTestSettings();
        QVERIFY(root.isValid());
        wiki = root.filePath("potager");
        QVERIFY(QDir().mkpath(wiki));
        // The expected lists below depend on these words. "courgette" matches three pages but not
        // Accueil, "juillet" is in Paillage alone, and "artichaut" is nowhere. For links, Tomates
        // is reached from Courgettes and Accueil, Courgettes from Tomates, and Accueil from no
        // page.
        writeFile(wiki + "/Courgettes", "Les courgettes aiment l'été. Voir [[Tomates]].");
        writeFile(wiki + "/Tomates", "Tomates cerises. [[Courgettes]]((les courgettes))");
        writeFile(wiki + "/Paillage", "Couvrir les courgettes en juillet.");
        writeFile(wiki + "/Accueil", "[[Tomates]] et [[Paillage]]");
    }

    // Without this, a showSearch value saved by one test would decide whether the dock is open in
    // the next.
    void init() { QSettings().clear(); }

    void theDockAndItsAction()
    {
        EditWindow w;
        const Panel p = panelOf(w);
        QVERIFY(p.dock && p.field && p.results && p.backlinks);
        QCOMPARE(p.dock->windowTitle(), QString("Recherche"));
        QCOMPARE(p.field->placeholderText(), QString("Rechercher dans le wiki"));
        auto *menu = w.findChild<QMenu *>("menuAffichage");
        const QList<QAction *> actions = menu->actions();
        // Three entries tested by position, one separator and two switches make six. Position 2,
        // the search action, is also relied on by visibilityIsRemembered.
        QCOMPARE(actions.size(), 6); // then a separator and the editor's two switches
        QCOMPARE(actions.at(0)->objectName(), QString("actionAstuces"));
        QCOMPARE(actions.at(1)->objectName(), QString("actionListe_des_pages"));
        QCOMPARE(actions.at(2)->shortcut(), QKeySequence("Ctrl+Shift+F"));
        // The window is not shown yet, so isVisible() would be false whatever the dock's state;
        // isVisibleTo() tells whether the dock would appear with its window.
        QVERIFY(!p.dock->isVisibleTo(&w));

        w.show();
        // A key shortcut is matched against the active window, so the test waits for activation
        // before it sends the keys.
        QApplication::setActiveWindow(&w);
        QVERIFY(QTest::qWaitForWindowActive(&w));
        QTest::keyClick(&w, Qt::Key_F, Qt::ControlModifier | Qt::ShiftModifier);
        QVERIFY(p.dock->isVisible());
        // Focus can need a turn of the event loop, unlike the dock's visibility, which is checked
        // directly.
        QTRY_VERIFY(p.field->hasFocus());
        QVERIFY(actions.at(2)->isChecked());
        // Pressed again in the field, it hides the panel; the menu entry shows it back.
        QTest::keyClick(p.field, Qt::Key_F, Qt::ControlModifier | Qt::ShiftModifier);
        QVERIFY(!p.dock->isVisible());
        QVERIFY(!actions.at(2)->isChecked());
        actions.at(2)->trigger();
        QVERIFY(p.dock->isVisible());
        // Closing the dock by its own button path must also uncheck the entry: the check mark
        // follows the dock, not just the action's triggers.
        p.dock->close();
        QVERIFY(!actions.at(2)->isChecked());
    }

    void visibilityIsRemembered()
    {
        {
            EditWindow w;
            // The window is never shown here, yet asking for the panel must still be saved. The
            // block ends the window before the setting is read.
            w.findChild<QMenu *>("menuAffichage")->actions().at(2)->trigger();
        }
        QCOMPARE(QSettings().value("showSearch").toBool(), true);
        {
            EditWindow w;
            w.show();
            QVERIFY(panelOf(w).dock->isVisible());
            panelOf(w).dock->close();
        }
        QCOMPARE(QSettings().value("showSearch").toBool(), false);
        // A third window starts from the saved false, so the value is read back as well as
        // written.
        EditWindow w;
        w.show();
        QVERIFY(!panelOf(w).dock->isVisible());
    }

    void typingShowsResultsAndEnterOpensTheFirst()
    {
        EditWindow w;
        w.openWiki(wiki);
        w.show();
        const Panel p = panelOf(w);
        p.dock->show();
        // The keys go where the user types: the field, not the page tree that had the focus.
        QApplication::setActiveWindow(&w);
        p.field->setFocus();
        QTRY_VERIFY(p.field->hasFocus());
        // No Enter is sent: the search has to start by itself after the typing, hence the waiting
        // comparison.
        QTest::keyClicks(p.field, "courgette");
        QTRY_COMPARE(p.results->count(), 3);
        // The page whose title matches comes first. The order of the other two is not fixed by
        // this test, so the whole list is compared sorted.
        QCOMPARE(p.results->item(0)->text(), QString("Courgettes"));
        QCOMPARE(sorted(texts(p.results)), (QStringList{"Courgettes", "Paillage", "Tomates"}));
        // Excerpts come from a worker thread after the titles.
        QTRY_VERIFY2(
            p.results->item(0)->data(Qt::UserRole).toString().contains("<b>courgettes</b>"),
            qPrintable(p.results->item(0)->data(Qt::UserRole).toString()));
        QTest::keyClick(p.field, Qt::Key_Return);
        QCOMPARE(currentTab(p), QString("Courgettes"));

        // The results follow the typing.
        p.field->clear();
        QTest::keyClicks(p.field, "juillet");
        QTRY_COMPARE(texts(p.results), QStringList{"Paillage"});
        p.field->clear();
        QTest::keyClicks(p.field, "artichaut");
        QTRY_VERIFY(p.results->count() == 0);
    }

    void doubleClickOpensAResult()
    {
        EditWindow w;
        w.openWiki(wiki);
        w.show();
        const Panel p = panelOf(w);
        p.dock->show();
        p.field->setText("courgette");
        // The row's rectangle and the mouse events need a window that is on screen and laid out.
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QTRY_COMPARE(p.results->count(), 3);
        // Read at run time, because which page is second among the three is not fixed.
        const QString title = p.results->item(1)->text();
        const QRect second = p.results->visualItemRect(p.results->item(1));
        QTest::mouseClick(p.results->viewport(), Qt::LeftButton, Qt::NoModifier, second.center());
        // A single click must open nothing. Opening the wiki opened no tab either, so the count is
        // still 0.
        QCOMPARE(p.tabs->count(), 0);
        QTest::mouseDClick(p.results->viewport(), Qt::LeftButton, Qt::NoModifier, second.center());
        QCOMPARE(currentTab(p), title);
    }

    void backlinksFollowTheCurrentTab()
    {
        EditWindow w;
        w.openWiki(wiki);
        w.show();
        const Panel p = panelOf(w);
        p.dock->show();
        w.openPage(QString("Tomates"));
        // Compared without sorting, so the alphabetical order of the backlinks is part of what is
        // expected.
        QTRY_COMPARE(texts(p.backlinks), (QStringList{"Accueil", "Courgettes"}));
        w.openPage(QString("Courgettes"));
        QTRY_COMPARE(texts(p.backlinks), QStringList{"Tomates"});
        w.openPage(QString("Accueil"));
        // No page links to Accueil: the list must be emptied, not left with the backlinks of the
        // page before.
        QTRY_COMPARE(texts(p.backlinks), QStringList{});
        // Tab 0 is Tomates, the first page opened. Switching tabs must refresh the list just as
        // opening a page does.
        p.tabs->setCurrentIndex(0);
        QTRY_COMPARE(texts(p.backlinks), (QStringList{"Accueil", "Courgettes"}));

        // A backlink opens its page.
        p.backlinks->setCurrentRow(1);
        // The signal is emitted directly, so the test does not depend on whether the platform
        // activates items by one click or two.
        emit p.backlinks->itemActivated(p.backlinks->item(1));
        QCOMPARE(currentTab(p), QString("Courgettes"));
    }

    void aSaveIsSearchedAndLinkedAtOnce()
    {
        QTemporaryDir dir;
        writeFile(dir.filePath("Ail"), "Ail rose.");
        writeFile(dir.filePath("Oignons"), "Oignons jaunes.");
        EditWindow w;
        w.openWiki(dir.path());
        w.show();
        const Panel p = panelOf(w);
        p.dock->show();
        w.openPage(QString("Oignons"));
        p.field->setText("topinambour");
        // The folder of the index appears once indexing has begun. Neither page holds the word
        // yet, so the list is empty.
        QTRY_VERIFY(QFileInfo::exists(SearchIndex::folderFor(dir.path())));
        QCOMPARE(p.results->count(), 0);

        w.openPage(QString("Ail"));
        auto *zone = qobject_cast<WTextZone *>(p.tabs->currentWidget());
        zone->editMode();
        zone->findChild<QPlainTextEdit *>("plainTextEdit")
            ->setPlainText("Ail rose et topinambour, voir [[Oignons]].");
        zone->saveText();
        // The field has not been touched since the first search: the save alone must make the
        // panel run the same query again.
        QTRY_COMPARE(texts(p.results), QStringList{"Ail"});
        // Back to Oignons, the target of the link just saved, whose backlinks must now name Ail.
        p.tabs->setCurrentIndex(0);
        QTRY_COMPARE(texts(p.backlinks), QStringList{"Ail"});

        // A page created from the window.
        w.openPage(QString("Navets"));
        zone = qobject_cast<WTextZone *>(p.tabs->currentWidget());
        zone->editMode();
        zone->findChild<QPlainTextEdit *>("plainTextEdit")->setPlainText("Navets et topinambour.");
        zone->saveText();
        QTRY_COMPARE(sorted(texts(p.results)), (QStringList{"Ail", "Navets"}));
    }

    void aLargeFirstIndexShowsProgressAndAnswersMeanwhile()
    {
        QTemporaryDir dir;
        // Pages of a few kilobytes, so that indexing them takes a while.
        const int count = 2000;
        // 150 pairs such as "mot8 salade1 " (8 % 7 is 1) add 2140 bytes to every page.
        QByteArray filler;
        for (int k = 0; k < 150; ++k)
            filler += "mot" + QByteArray::number(k) + " salade" + QByteArray::number(k % 7) + " ";
        // Every page holds "commun" and a link to Page 0, Page 0 itself included; the counts at
        // the end of the test rest on that.
        for (int i = 0; i < count; ++i)
            writeFile(dir.filePath(QString("Page %1").arg(i)),
                      QString("Texte commun de la page numéro %1, sur le potager.\n[[Page 0]]\n")
                              .arg(i)
                              .toUtf8() +
                          filler);
        EditWindow w;
        w.show();
        const Panel p = panelOf(w);
        auto *status = w.findChild<QStatusBar *>();
        QVERIFY(status);
        w.openWiki(dir.path());
        p.field->setText("commun");
        QTRY_VERIFY_WITH_TIMEOUT(
            status->currentMessage().startsWith("Indexation pour la recherche : "), 30000);
        // The total is written without grouping here, as "2000", while the closing message below
        // groups its digits.
        QVERIFY2(status->currentMessage().endsWith(QString(" pages sur %1").arg(count)),
                 qPrintable(status->currentMessage()));
        // Searching meanwhile answers from the pages indexed so far.
        QTRY_VERIFY_WITH_TIMEOUT(p.results->count() > 0, 30000);
        // Generous: under the sanitizers, on a loaded machine, indexing took over 80 s.
        QCOMPARE(count, 2000); // French groups the thousands with a no-break space
        QTRY_COMPARE_WITH_TIMEOUT(status->currentMessage(),
                                  QString("Recherche : 2\u00a0000 pages indexées"), 300000);
        // All 2000 pages match, but the list stops at 30 results.
        QTRY_COMPARE(p.results->count(), 30);
        w.openPage(QString("Page 0"));
        // The backlinks have no such limit, and Page 0's link to itself counts: 2000 rows, not
        // 1999.
        QTRY_COMPARE(p.backlinks->count(), count);
    }

    // What indexing says in the status bar never hides what the window said there (a rename
    // finished at start, a save): it waits until the bar is free.
    void indexingMessagesWaitForAFreeStatusBar()
    {
        // No wiki is opened by this test; the indexing messages are sent by hand so that their
        // order is known.
        EditWindow w;
        w.show();
        auto *dock = panelOf(w).dock;
        auto *status = w.findChild<QStatusBar *>();
        // The dock is the panel itself, called by method name: invokeMethod returns false if the
        // name or the argument types stop matching. Caller and dock share a thread, so the call is
        // done on return and the status bar can be compared at once.
        const auto progress = [&](int done, int total) {
            QVERIFY(QMetaObject::invokeMethod(dock, "showProgress", Q_ARG(int, done),
                                              Q_ARG(int, total)));
        };
        // Shown without a timeout, so it stays until clearMessage() and both calls below find the
        // bar taken.
        status->showMessage("Le renommage interrompu a été terminé.");
        progress(10, 100);
        QCOMPARE(status->currentMessage(), QString("Le renommage interrompu a été terminé."));
        QVERIFY(QMetaObject::invokeMethod(dock, "showUpdated", Q_ARG(int, 100), Q_ARG(int, 0),
                                          Q_ARG(bool, true), Q_ARG(QStringList, {})));
        QCOMPARE(status->currentMessage(), QString("Le renommage interrompu a été terminé."));

        status->clearMessage();
        progress(20, 100);
        QCOMPARE(status->currentMessage(),
                 QString("Indexation pour la recherche : 20 pages sur 100"));
        // The panel may replace its own message: 20 gives way to 30 without the bar being cleared.
        progress(30, 100);
        QCOMPARE(status->currentMessage(),
                 QString("Indexation pour la recherche : 30 pages sur 100"));
        // A message from the window in the middle of indexing takes the bar back, so the progress
        // at 40 must not appear.
        status->showMessage("« Tomates » enregistrée", 60000);
        progress(40, 100);
        QCOMPARE(status->currentMessage(), QString("« Tomates » enregistrée"));
        status->clearMessage();
        progress(50, 100);
        QVERIFY(QMetaObject::invokeMethod(dock, "showUpdated", Q_ARG(int, 100), Q_ARG(int, 0),
                                          Q_ARG(bool, true), Q_ARG(QStringList, {})));
        QCOMPARE(status->currentMessage(), QString("Recherche : 100 pages indexées"));
        // One page takes the singular, "1 page indexée".
        progress(0, 1);
        QVERIFY(QMetaObject::invokeMethod(dock, "showUpdated", Q_ARG(int, 1), Q_ARG(int, 0),
                                          Q_ARG(bool, true), Q_ARG(QStringList, {})));
        QCOMPARE(status->currentMessage(), QString("Recherche : 1 page indexée"));
    }

    // An index that cannot be written is retried on a timer of the indexing thread; closing
    // the window then ends that thread's objects in that thread.
    void closingAfterAFailedIndexWarnsOfNothing()
    {
        const QString halvek =
            QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) + "/Halvek";
        // Clears the folder that earlier tests may have filled, so that a plain file can take its
        // place. With a file there, no folder can be made and indexing has to fail.
        QDir(halvek).removeRecursively();
        QVERIFY(QDir().mkpath(QFileInfo(halvek).path()));
        writeFile(halvek, "a file where the cache folder goes");
        // Runs on every way out of the test, including a failed check. Left behind, the file would
        // make indexing fail in the tests that follow.
        const auto removeIt = qScopeGuard([&] { QFile::remove(halvek); });
        // A message handler is a plain function pointer, so the lambda cannot capture; a static is
        // within its reach without that.
        static QStringList warnings;
        warnings.clear();
        const QtMessageHandler previous = qInstallMessageHandler(
            [](QtMsgType, const QMessageLogContext &, const QString &m) { warnings << m; });
        {
            // Lives in a block of its own so that its destruction, the moment being tested,
            // happens while the handler is still collecting.
            EditWindow w;
            w.show();
            auto *status = w.findChild<QStatusBar *>();
            w.openWiki(wiki);
            // A progress message begins with "Indexation", so this prefix means the attempt is
            // over, not still under way.
            QTRY_VERIFY(status->currentMessage().startsWith("Recherche : "));
        }
        qInstallMessageHandler(previous);
        // Qt words its complaints about timers stopped from the wrong thread this way. Other
        // warnings, such as those about the index itself, do not fail the test.
        QVERIFY2(warnings.filter("another thread").isEmpty(), qPrintable(warnings.join('\n')));
    }

    void titlesComeBeforeExcerpts()
    {
        LonePanel p(wiki);
        p.search("courgette");
        // The search has not let the window's thread run since.
        QCOMPARE(sorted(texts(p.results)), (QStringList{"Courgettes", "Paillage", "Tomates"}));
        // The rows exist but their excerpts are empty: the worker's answers are delivered by the
        // event loop, which has not run yet.
        QCOMPARE(excerpts(p.results), (QStringList{"", "", ""}));
        // A null QString equals an empty one, so this waits until no row is without its excerpt.
        QTRY_VERIFY(!excerpts(p.results).contains(QString()));
        QVERIFY2(excerpts(p.results).at(0).contains("<b>courgettes</b>"),
                 qPrintable(excerpts(p.results).at(0)));
    }

    void excerptsOfAnOlderQueryAreDropped()
    {
        LonePanel p(wiki);
        p.search("courgette");
        // Time for the excerpts of "courgette" to be sent while the window does not take them.
        QThread::msleep(300);
        // Paillage answers both queries, so a late excerpt for "courgette" would find a row of the
        // same title to land on.
        p.search("juillet");
        QStringList shown;
        // Records each excerpt as it is set. Looking at the final state alone would miss an old
        // excerpt shown briefly and then replaced.
        connect(p.results->model(), &QAbstractItemModel::dataChanged,
                [&](const QModelIndex &from) { shown.append(from.data(Qt::UserRole).toString()); });
        QCOMPARE(texts(p.results), QStringList{"Paillage"});
        QTRY_COMPARE(excerpts(p.results), QStringList{"Couvrir les courgettes en <b>juillet</b>."});
        // Changes to a row that carry no excerpt are left out; exactly one excerpt, the one
        // marking "juillet", must remain.
        shown.removeAll(QString());
        QCOMPARE(shown, QStringList{"Couvrir les courgettes en <b>juillet</b>."});
    }

    void anExcerptFollowsASave()
    {
        QTemporaryDir dir;
        QVERIFY(writeTextIn(dir.path(), "Ail", "Ail rose et topinambour."));
        QVERIFY(writeTextIn(dir.path(), "Oignons", "Oignons jaunes."));
        LonePanel p(dir.path());
        p.search("topinambour");
        QTRY_COMPARE(excerpts(p.results), QStringList{"Ail rose et <b>topinambour</b>."});

        QVERIFY(writeTextIn(dir.path(), "Ail", "Ail blanc et topinambour."));
        // The file is written first, then the panel is told. Title and query stay the same, so the
        // excerpt is the one visible sign that the page was read again.
        p.panel->pageSaved("Ail");
        QTRY_COMPARE(excerpts(p.results), QStringList{"Ail blanc et <b>topinambour</b>."});
    }

    void outsideChangesAreFollowed()
    {
        QTemporaryDir dir;
        writeFile(dir.filePath("Ail"), "Ail rose et topinambour.");
        writeFile(dir.filePath("Oignons"), "Oignons jaunes et topinambour.");
        writeFile(dir.filePath("Poireaux"), "Poireaux d'hiver.");
        LonePanel p(dir.path());
        p.search("topinambour");
        QCOMPARE(sorted(texts(p.results)), (QStringList{"Ail", "Oignons"}));

        // Another program adds, changes and removes pages.
        writeFile(dir.filePath("Navets"), "Navets et topinambour.");
        writeFile(dir.filePath("Poireaux"), "Poireaux d'hiver, avant le topinambour.");
        writeFile(dir.filePath("Ail"), "Ail rose.");
        QVERIFY(QFile::remove(dir.filePath("Oignons")));
        // One call covers every kind of change: Navets is new, Poireaux gains the word, Ail loses
        // it and Oignons is gone, which leaves Navets and Poireaux.
        p.panel->folderChanged();
        QTRY_COMPARE(sorted(texts(p.results)), (QStringList{"Navets", "Poireaux"}));
        QCOMPARE(p.field->text(), QString("topinambour"));
    }

    void aSuggestionIsOneClickAway()
    {
        LonePanel p(wiki);
        auto *suggestion = p.window.findChild<QLabel *>(QStringLiteral("searchSuggestion"));
        QVERIFY(suggestion);
        // One "l" short of "juillet", a word the shared wiki does hold in Paillage.
        p.search("juilet");
        QVERIFY(!suggestion->isHidden());
        QVERIFY2(suggestion->text().startsWith("Vouliez-vous dire : "),
                 qPrintable(suggestion->text()));
        QVERIFY2(suggestion->text().contains("juillet"), qPrintable(suggestion->text()));
        // Emitted directly instead of clicking inside the label's text. The corrected word, its
        // results and the hiding of the label are all expected by the time it returns.
        emit suggestion->linkActivated("#");
        QCOMPARE(p.field->text(), QString("juillet"));
        QCOMPARE(texts(p.results), QStringList{"Paillage"});
        QVERIFY(suggestion->isHidden());
    }

    void aLockedIndexIsSaidAndCaughtUpWith()
    {
        QTemporaryDir dir;
        writeFile(dir.filePath("Ail"), "Ail rose et topinambour.");
        // Held by pointer so that the writer can be ended in the middle of the test. While it
        // lives, the panel cannot write to the index.
        auto other = std::make_unique<SearchIndex>(dir.path());
        QVERIFY(other->openForWriting());
        QVERIFY(other->update().complete);

        QMainWindow window;
        auto *status = new QStatusBar;
        window.setStatusBar(status);
        auto *panel = new SearchPanel(&window, nullptr, nullptr, status);
        auto *field = window.findChild<QLineEdit *>(QStringLiteral("searchField"));
        auto *results = window.findChild<QListWidget *>(QStringLiteral("searchResults"));
        panel->setWiki(dir.path());
        QTRY_VERIFY2(status->currentMessage().contains("autre programme"),
                     qPrintable(status->currentMessage()));
        // The index the other writer holds is searched meanwhile.
        field->setText("topinambour");
        QTest::keyClick(field, Qt::Key_Return);
        // Being locked out of writing does not stop reading: the answer comes from what the other
        // writer has already indexed.
        QCOMPARE(texts(results), QStringList{"Ail"});

        // The writer has to go before the panel is told of the new page, so that the update this
        // asks for can take the index.
        other.reset();
        writeFile(dir.filePath("Navets"), "Navets et topinambour.");
        panel->folderChanged();
        QTRY_COMPARE(sorted(texts(results)), (QStringList{"Ail", "Navets"}));
    }

    // The window always ends (on SIGTERM, Ctrl+Q), whatever the index folder holds: a FIFO in
    // place of a file of the index is never opened, so that neither the window nor the threads
    // of the index wait on it, and the panel goes once they have stopped.
    void thePanelGoesWithAFifoInItsIndex()
    {
        // Should the panel wait for ever, the test fails instead of hanging.
        std::mutex mutex;
        std::condition_variable condition;
        bool gone = false;
        // Waits at most two minutes for gone to become true. _Exit ends the process without
        // running destructors, which might themselves wait on the stuck threads.
        std::thread watchdog([&] {
            std::unique_lock<std::mutex> lock(mutex);
            if (!condition.wait_for(lock, std::chrono::minutes(2), [&] { return gone; })) {
                std::fputs("FAIL: the search panel waited on a FIFO of its index\n", stderr);
                std::_Exit(1);
            }
        });
        {
            SearchIndex index(wiki);
            QVERIFY(index.openForWriting());
            QVERIFY(index.update().complete);
        }
        const QString strange = SearchIndex::folderFor(wiki) + "/iamglass";
        // Removal succeeds only if the index really has a file of this name, so the FIFO is known
        // to replace one and not to lie there unnoticed.
        QVERIFY(QFile::remove(strange));
        // Opening a FIFO for reading normally blocks until something opens it for writing, and
        // nothing here ever does.
        QCOMPARE(::mkfifo(QFile::encodeName(strange).constData(), 0644), 0);

        // On the heap, so that the test chooses when the window goes, and the panel with it.
        auto *window = new QMainWindow;
        auto *panel = new SearchPanel(window, nullptr, nullptr, nullptr);
        panel->setWiki(wiki);
        QTest::qWait(500); // the worker at its update
        delete window;
        {
            // The flag is set under the mutex the watchdog holds while testing it; otherwise the
            // notification could fall between its test and its wait, and be missed.
            std::lock_guard<std::mutex> lock(mutex);
            gone = true;
        }
        condition.notify_one();
        watchdog.join();
        // A regular file here means the index was built anew and is kept. A FIFO still in place is
        // removed, so that later tests on the shared wiki do not meet it.
        if (!QFileInfo(strange).isFile())
            QFile::remove(strange);
    }

    void switchingWikisSearchesTheNewOne()
    {
        QTemporaryDir other;
        writeFile(other.filePath("Fenouil"), "Fenouil bulbeux, comme les courgettes.");
        EditWindow w;
        w.openWiki(wiki);
        const Panel p = panelOf(w);
        p.field->setText("courgette");
        QTRY_COMPARE(p.results->count(), 3);
        w.openWiki(other.path());
        // Differs from the earlier query by its plural, because setText() with an unchanged text
        // emits no textChanged. The shared wiki's three pages must not show up among the results.
        p.field->setText("courgettes");
        QTRY_COMPARE(texts(p.results), QStringList{"Fenouil"});
    }
};

// Supplies main() with a QApplication, which the widgets need. The .moc file is included after it
// because the Q_OBJECT class is defined in a .cpp file and not in a header.
QTEST_MAIN(TestSearchPanel)
#include "tst_searchpanel.moc"
