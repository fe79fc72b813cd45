// Files of any size in the wiki folder: sparse files of 2.5 GB and 17 GB, as a page and as a
// category page, through the three programs. None of them asks for memory it cannot have:
// the window stays up and opens the page read-only, the export leaves the page out and says
// so, the search answers.

#include "app/editwindow.h"
#include "childprocess.h"
#include "core/pagelimits.h"
#include "core/pagestore.h"
#include "core/wikimodel.h"
#include "editor/wtextzone.h"
#include "modalanswerer.h"
#include "testfiles.h"
#include "testsettings.h"
#include "windowdriver.h"

#include <QStatusBar>
#include <QToolButton>
#include <QtTest>

namespace {

const qint64 gigabyte = 1000 * 1000 * 1000;

// A wiki of two small pages and the sparse file: "disque.img" when it is a page, or the page
// "category_Disque" that begins with two links.
void makeWiki(const QString &wiki, qint64 size, bool category)
{
    QVERIFY(QDir().mkpath(wiki));
    writeFile(wiki + "/Accueil", "Bienvenue dans le potager");
    writeFile(wiki + "/Tomates", "Rouges et juteuses");
    const QString path = wiki + (category ? "/category_Disque" : "/disque.img");
    writeFile(path, category ? "[[Tomates]]\n[[Accueil]]\n" : "");
    QFile file(path);
    QVERIFY(file.resize(size));
}

// The part of the window: opens the wiki, lets its search index catch up, opens the page,
// and tells what it shows.
int playWindow()
{
    useTestSettings();
    ModalAnswerer answerer;
    EditWindow window;
    window.show();
    window.openWiki(qEnvironmentVariable("PLUVO_HUGE_WIKI"));
    QTextStream out(stdout);
    out << "status\t" << window.statusBar()->currentMessage() << '\n';
    QTest::qWait(1500);
    const QString title = qEnvironmentVariable("PLUVO_HUGE_PAGE");
    window.openPage(title);
    WTextZone *zone = currentZone(window);
    if (!zone)
        return 5;
    out << "tab\t" << currentTab(window) << '\n';
    out << "editable\t" << (child<QToolButton>(*zone, "editButton")->isEnabled() ? "yes" : "no")
        << '\n';
    out << "tree\t" << treeLines(window).join(QLatin1Char('|')) << '\n';
    QTest::qWait(1500);
    out << "boxes\t" << answerer.seen.join(QLatin1Char('|')) << '\n';
    out << "end\n";
    out.flush();
    return 0;
}

} // namespace

class TestHugeFiles : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void programs_data();
    void programs();
    void categoryPageReadInPart();
};

void TestHugeFiles::initTestCase()
{
    useTestSettings();
}

void TestHugeFiles::programs_data()
{
    QTest::addColumn<qint64>("size");
    QTest::addColumn<bool>("category");
    QTest::addColumn<QString>("program");
    for (const qint64 size : {qint64(2.5 * gigabyte), qint64(17 * gigabyte)}) {
        for (const bool category : {false, true}) {
            for (const char *program : {"window", "pluvo-export", "pluvo-search"}) {
                const QByteArray name = QByteArray::number(double(size) / gigabyte) + " GB " +
                                        (category ? "category page" : "page") + ", " + program;
                QTest::newRow(name.constData()) << size << category << QString::fromLatin1(program);
            }
        }
    }
}

void TestHugeFiles::programs()
{
    QFETCH(qint64, size);
    QFETCH(bool, category);
    QFETCH(QString, program);
    QTemporaryDir root;
    const QString wiki = root.path() + "/wiki";
    makeWiki(wiki, size, category);
    const QString page = category ? "category_Disque" : "disque.img";
    const QMap<QString, QString> cache{{"XDG_CACHE_HOME", root.path() + "/cache"}};

    if (program == "window") {
        QMap<QString, QString> variables = cache;
        variables.insert("PLUVO_HUGE_WIKI", wiki);
        variables.insert("PLUVO_HUGE_PAGE", page);
        const ProcessRun run = runThisTest(variables);
        QVERIFY2(run.finished && run.exitCode == 0, qPrintable(run.diagnostics()));
        const QString out = run.outText();
        QVERIFY2(out.contains("\nend\n"), qPrintable(run.diagnostics()));
        QVERIFY2(out.contains("tab\t" + page + "\n"), qPrintable(out));
        QVERIFY2(out.contains("editable\tno\n"), qPrintable(out));
        QVERIFY2(out.contains("boxes\t\n"), qPrintable(out));
        if (category) {
            // The links of its start make the category.
            QVERIFY2(out.contains("tree\tDisque|  category_Disque|  Accueil|  Tomates\n"),
                     qPrintable(out));
            QVERIFY2(out.contains("La page « category_Disque » est trop grande"), qPrintable(out));
        }
    } else if (program == "pluvo-export") {
        const ProcessRun run =
            runProcess(QStringLiteral(PLUVO_EXPORT_BIN), {wiki, root.path() + "/html"}, cache);
        QVERIFY2(run.finished, qPrintable(run.diagnostics()));
        QCOMPARE(run.exitCode, 1);
        QVERIFY2(run.errText().contains(page + " » impossible : fichier trop grand pour être lu en "
                                               "entier"),
                 qPrintable(run.diagnostics()));
        QVERIFY2(run.errText().contains("1 page sur 3 n'a pas pu être exportée"),
                 qPrintable(run.diagnostics()));
        QVERIFY(QFile::exists(root.path() + "/html/Tomates.html"));
    } else {
        const ProcessRun run =
            runProcess(QStringLiteral(PLUVO_SEARCH_BIN), {wiki, "juteuses"}, cache);
        QVERIFY2(run.finished, qPrintable(run.diagnostics()));
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(run.outText(), QStringLiteral("Tomates\n"));
    }
}

// A category page longer than the bound lists the links of its start, and the model says so.
void TestHugeFiles::categoryPageReadInPart()
{
    QTemporaryDir wiki;
    QByteArray links;
    for (int i = 0; links.size() <= 2 * maxCategoryReadSize; ++i)
        links += "[[Page " + QByteArray::number(i) + "]]\n";
    writeFile(wiki.path() + "/category_Longue", links);
    writeFile(wiki.path() + "/category_Courte", "[[Page 1]]");
    const PageStore store(wiki.path());
    WikiModel model = loadWikiModel(store);
    QCOMPARE(model.partlyReadCategories, QStringList{"category_Longue"});
    const QStringList listed = model.categories.value("Longue");
    QVERIFY(listed.contains("Page 0"));
    QVERIFY(!listed.contains("Page " + QByteArray::number(links.count('\n') - 1)));
    QVERIFY(modelNotes(model).contains("La page « category_Longue » est trop grande"));

    // Saved shorter, it is read whole again.
    writeFile(wiki.path() + "/category_Longue", "[[Page 2]]");
    refreshAfterSave(model, store, "category_Longue");
    QCOMPARE(model.partlyReadCategories, QStringList());
    QCOMPARE(modelNotes(model), QString());
}

int main(int argc, char *argv[])
{
    if (!qEnvironmentVariableIsEmpty("PLUVO_HUGE_WIKI")) {
        QApplication app(argc, argv);
        return playWindow();
    }
    QApplication app(argc, argv);
    TestHugeFiles test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_hugefiles.moc"
