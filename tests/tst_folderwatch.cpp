// The window follows the wiki folder as other programs change it: pages added, removed or
// renamed, category pages written or removed reach the page tree and the search, without
// reopening the wiki.

#include "app/editwindow.h"
#include "modalanswerer.h"
#include "testfiles.h"
#include "testsettings.h"
#include "windowdriver.h"

#include <QDockWidget>
#include <QLineEdit>
#include <QListWidget>
#include <QtTest>

class TestFolderWatch : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void outsideChanges_data();
    void outsideChanges();
};

void TestFolderWatch::initTestCase()
{
    useTestSettings();
}

void TestFolderWatch::outsideChanges_data()
{
    QTest::addColumn<QString>("change");
    // Two leading spaces mark a line that stands under the category above it.
    QTest::addColumn<QStringList>("tree");
    QTest::addColumn<QString>("query");     // searched in the panel
    QTest::addColumn<QStringList>("found"); // the results once the search caught up, sorted

    QTest::newRow("a page added") << "add Artichauts"
                                  << QStringList{"Légumes", "  category_Légumes", "  Tomates",
                                                 "Accueil", "Artichauts",         "Paillage"}
                                  << "artichaut" << QStringList{"Artichauts"};
    QTest::newRow("a page removed")
        << "remove Paillage" << QStringList{"Légumes", "  category_Légumes", "  Tomates", "Accueil"}
        << "paille" << QStringList();
    // The text moves with the file, so the same query must now answer with the new title.
    QTest::newRow("a page renamed")
        << "rename Paillage Couverture"
        << QStringList{"Légumes", "  category_Légumes", "  Tomates", "Accueil", "Couverture"}
        << "paille" << QStringList{"Couverture"};
    // Paillage leaves the top level for the category, and the category page becomes a result
    // because its text now names Paillage.
    QTest::newRow("a category page written")
        << "write category_Légumes [[Tomates]] [[Paillage]]"
        << QStringList{"Légumes", "  category_Légumes", "  Paillage", "  Tomates", "Accueil"}
        << "paillage" << QStringList{"Paillage", "category_Légumes"};
    // Tomates falls back to the top level. Paillage is found as well, through "au pied des
    // tomates" in its text.
    QTest::newRow("a category page removed")
        << "remove category_Légumes" << QStringList{"Accueil", "Paillage", "Tomates"} << "tomates"
        << QStringList{"Paillage", "Tomates"};
}

void TestFolderWatch::outsideChanges()
{
    QFETCH(QString, change);
    QFETCH(QStringList, tree);
    QFETCH(QString, query);
    QFETCH(QStringList, found);
    QTemporaryDir wiki;
    const QString dir = wiki.path();
    writeFile(dir + "/Accueil", "Bienvenue");
    writeFile(dir + "/Tomates", "Rouges et juteuses");
    writeFile(dir + "/Paillage", "De la paille au pied des tomates");
    writeFile(dir + "/category_Légumes", "[[Tomates]]");
    // Set before the window exists, so each row starts with a cache of its own. A wiki at /tmp/x
    // gets /tmp/cache-x, beside the folder and not in it, where it would itself be a change.
    qputenv("XDG_CACHE_HOME", QFile::encodeName(dir + "/../cache-" + QFileInfo(dir).fileName()));

    ModalAnswerer answerer;
    EditWindow window;
    window.openWiki(dir);
    window.show();
    auto *field = window.findChild<QLineEdit *>(QStringLiteral("searchField"));
    auto *results = window.findChild<QListWidget *>(QStringLiteral("searchResults"));
    QVERIFY(field && results);
    window.findChild<QDockWidget *>()->show();
    // Typed before the change and not again afterwards: the results have to catch up by
    // themselves.
    field->setText(query);
    // The search of the wiki as it was opened.
    QTest::qWait(1500);

    // The first word picks the action, the second is the page. For "write", whatever follows is
    // joined again as the text, here "[[Tomates]] [[Paillage]]".
    const QStringList words = change.split(' ');
    if (words[0] == "add") {
        writeFile(dir + "/" + words[1], "Des artichauts violets, un artichaut.");
    } else if (words[0] == "remove") {
        QVERIFY(QFile::remove(dir + "/" + words[1]));
    } else if (words[0] == "rename") {
        QVERIFY(QFile::rename(dir + "/" + words[1], dir + "/" + words[2]));
    } else {
        // As most programs write: a new file renamed over the page.
        writeFile(dir + "/.nouveau", words.mid(2).join(' ').toUtf8());
        QVERIFY(::rename(QFile::encodeName(dir + "/.nouveau").constData(),
                         QFile::encodeName(dir + "/" + words[1]).constData()) == 0);
    }
    // Polls with the event loop running, which the window needs to hear of the change, for up to
    // ten seconds.
    QTRY_COMPARE_WITH_TIMEOUT(treeLines(window), tree, 10000);
    QStringList titles;
    QTRY_VERIFY_WITH_TIMEOUT(
        [&] {
            // The lambda runs again on every try, so titles from the previous one must go first.
            titles.clear();
            for (int i = 0; i < results->count(); ++i)
                titles << results->item(i)->text();
            titles.sort();
            return titles == found;
        }(),
        10000);
    QCOMPARE(titles, found);
    // Changes made outside must not bring up a modal dialog.
    QCOMPARE(answerer.seen, QStringList());
}

QTEST_MAIN(TestFolderWatch)
#include "tst_folderwatch.moc"
