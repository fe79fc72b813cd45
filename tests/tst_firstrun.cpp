/*
 * Runs prepareFirstRun on a small example folder and on the one in the source tree, then looks at
 * the copy under the application data folder and at the two settings that make the window open it.
 * init rebuilds the example and clears settings and data folder before each test, so no test
 * depends on another. That clearing is destructive, which is why initTestCase must first have
 * moved the data folder away from the user's. The failure cases come from a table whose scenario
 * name selects what gets spoiled before the call.
 */
#include "app/categorytip.h"
#include "app/editwindow.h"
#include "app/examplewiki.h"
#include "testfiles.h"
#include "testsettings.h"
#include "windowdriver.h"

#include <QCryptographicHash>
#include <QDirIterator>
#include <QLabel>
#include <QStandardPaths>
#include <QtTest>

namespace {

QString dataFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
}

// Every file under a folder with a digest of its bytes, to see that nothing changed in it.
QStringList snapshot(const QString &dir)
{
    QStringList lines;
    // Hidden brings in names with a leading dot, such as .cachée. Folders give no line of their
    // own, so an empty one added or removed does not show.
    QDirIterator it(dir, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        // The folder's own path is cut off, leaving lines such as "/Accueil" followed by a digest
        // in hex.
        const QString path = it.next();
        lines << path.mid(dir.size()) + ' ' +
                     QCryptographicHash::hash(readFile(path), QCryptographicHash::Sha1).toHex();
    }
    // QDirIterator promises no order, and two snapshots are compared line by line.
    lines.sort();
    return lines;
}

} // namespace

class TestFirstRun : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void copiesEveryFile();
    void theExampleOfTheCheckout();
    void categoriesExplained();
    void rememberedWikiIsKept();
    void existingCopyIsNotOverwritten();
    void failures_data();
    void failures();

private:
    // Holds the example and the other paths the tests name; it is deleted with the test object.
    QTemporaryDir root;
    QString example;
};

void TestFirstRun::initTestCase()
{
    // When a check here fails, QtTest runs none of the tests, so init does not get to delete a
    // real data folder.
    useTestSettings();
    // The test mode keeps the data folder away from the user's.
    QVERIFY2(dataFolder().contains("/.qttest/"), qPrintable(dataFolder()));
    QVERIFY(root.isValid());
}

void TestFirstRun::init()
{
    // A lastWikiLocation left by an earlier test would count as a remembered wiki, and nothing
    // would be copied.
    QSettings().clear();
    // The "data file" scenario of failures leaves a plain file at this path, so a folder and a
    // file both have to be cleared.
    QFileInfo data(dataFolder());
    if (data.isDir())
        QVERIFY(QDir(dataFolder()).removeRecursively());
    else if (data.exists())
        QVERIFY(QFile::remove(dataFolder()));

    example = root.path() + "/carnet";
    QDir(example).removeRecursively();
    QVERIFY(QDir().mkpath(example + "/sous-dossier"));
    QByteArray binary;
    // The 300 bytes run through all 256 values and start again, ending at 299 % 256 = 43. Zero
    // bytes and invalid UTF-8 are among them, which a copy made through text would spoil.
    for (int i = 0; i < 300; ++i)
        binary.append(char(i % 256));
    writeFile(example + "/Accueil", "Bienvenue. [[Tomates]]");
    writeFile(example + "/Tomates", "Rouges.");
    writeFile(example + "/L'été & co", "Chaud.");
    writeFile(example + "/index", "[[Accueil]]\n[[Tomates]]");
    writeFile(example + "/.cachée", "aussi");
    writeFile(example + "/Binaire", binary);
    writeFile(example + "/sous-dossier/pas une page", "x");
}

void TestFirstRun::copiesEveryFile()
{
    const QStringList before = snapshot(example);
    QString error;
    QVERIFY2(prepareFirstRun(example, &error), qPrintable(error));
    const QString copy = dataFolder() + "/carnet";
    QCOMPARE(exampleCopyLocation(example), copy);
    // After a trailing slash the last part of the path is empty; the copy must still be named
    // carnet and not land on the data folder itself.
    QCOMPARE(exampleCopyLocation(example + "/"), copy);

    // Every file directly inside, byte for byte; a folder is no page and stays behind.
    QCOMPARE(entries(copy),
             (QStringList{".cachée", "Accueil", "Binaire", "L'été & co", "Tomates", "index"}));
    for (const QString &name : entries(copy))
        QCOMPARE(readFile(copy + "/" + name), readFile(example + "/" + name));
    QCOMPARE(entries(dataFolder()), QStringList{"carnet"}); // nothing left half-made beside
    QCOMPARE(snapshot(example), before);

    QSettings settings;
    QCOMPARE(settings.value("lastWikiLocation").toString(), copy);
    QCOMPARE(settings.value("lastOpenedPages").toStringList(), QStringList{"Accueil"});
}

// The real example: Pluvo opens the copy with « Accueil » in a tab, and what the user does in
// it leaves the checkout as it was.
void TestFirstRun::theExampleOfTheCheckout()
{
    // The macro has to expand to a string literal, since it is joined to the rest of the path at
    // compile time.
    const QString checkout = QStringLiteral(PLUVO_SOURCE_DIR "/examples/carnet");
    const QStringList before = snapshot(checkout);
    QString error;
    QVERIFY2(prepareFirstRun(checkout, &error), qPrintable(error));
    const QString copy = dataFolder() + "/carnet";
    QCOMPARE(entries(copy), QDir(checkout).entryList(QDir::Files | QDir::Hidden, QDir::Name));
    {
        // No folder is handed to the window, so it has to find the copy through the settings just
        // written. The block destroys it before the snapshot is taken, so anything written on
        // closing counts too.
        EditWindow window;
        QCOMPARE(window.windowTitle(), QStringLiteral("Pluvo - carnet - Accueil"));
        QCOMPARE(tabTexts(window), QStringList{"Accueil"});
        window.generateIndex();
    }
    QVERIFY(QFile::exists(copy + "/index"));
    QCOMPARE(snapshot(checkout), before);
    QCOMPARE(QSettings().value("lastWikiLocation").toString(), copy);
}

// The tips panel and the example's home page each say what a category page is.
void TestFirstRun::categoriesExplained()
{
    EditWindow window;
    // A child of a window that is not shown reports isVisible() as false, so without this the last
    // check on the tip would prove nothing.
    window.show();
    auto *tip = child<QLabel>(window, "categoryTipLabel");
    QCOMPARE(tip->text(), categoryTipText());
    QVERIFY(tip->text().contains(QStringLiteral("« category_ »")));
    QVERIFY(tip->isVisible());
    action(window, "actionAstuces")->trigger();
    QVERIFY(!tip->isVisible());
    const QString home =
        QString::fromUtf8(readFile(QStringLiteral(PLUVO_SOURCE_DIR "/examples/carnet/Accueil")));
    QVERIFY(home.contains(QStringLiteral("Une rubrique est une page dont le titre commence par "
                                         "category_")));
}

void TestFirstRun::rememberedWikiIsKept()
{
    // This folder is not created: a remembered location wins over the example even when nothing is
    // there.
    QSettings().setValue("lastWikiLocation", root.path() + "/ailleurs");
    QSettings().setValue("lastOpenedPages", QStringList{"Tomates"});
    QString error;
    QVERIFY(prepareFirstRun(example, &error));
    QVERIFY(!QFileInfo::exists(dataFolder() + "/carnet"));
    QCOMPARE(QSettings().value("lastWikiLocation").toString(), root.path() + "/ailleurs");
    QCOMPARE(QSettings().value("lastOpenedPages").toStringList(), QStringList{"Tomates"});
}

// Settings lost, the user's copy still there: it is taken as it is.
void TestFirstRun::existingCopyIsNotOverwritten()
{
    const QString copy = dataFolder() + "/carnet";
    QVERIFY(QDir().mkpath(copy));
    writeFile(copy + "/Accueil", "mes notes");
    writeFile(copy + "/Mienne", "à moi");
    QString error;
    QVERIFY2(prepareFirstRun(example, &error), qPrintable(error));
    // Pages the copy lacks are not filled in either: Tomates is in the example and stays out.
    QCOMPARE(entries(copy), (QStringList{"Accueil", "Mienne"}));
    QCOMPARE(readFile(copy + "/Accueil"), QByteArray("mes notes"));
    QCOMPARE(QSettings().value("lastWikiLocation").toString(), copy);
    QCOMPARE(QSettings().value("lastOpenedPages").toStringList(), QStringList{"Accueil"});
}

void TestFirstRun::failures_data()
{
    QTest::addColumn<QString>("scenario");
    QTest::addColumn<QString>("message"); // part of the reason given
    QTest::newRow("data folder is a file") << "data file"
                                           << "impossible de créer";
    QTest::newRow("a file where the copy goes") << "copy file"
                                                << "n'est pas un dossier";
    QTest::newRow("example folder missing") << "no example"
                                            << "n'est pas un dossier";
    QTest::newRow("a page of the example cannot be opened") << "unreadable"
                                                            << "copie de";
}

// A failed copy leaves no half-made wiki and no remembered folder.
void TestFirstRun::failures()
{
    QFETCH(QString, scenario);
    QFETCH(QString, message);
    QString source = example;
    if (scenario == "data file") {
        // init removed the data folder, so its parent is made sure of first; the file then takes
        // the very name the folder needs.
        QVERIFY(QDir().mkpath(QFileInfo(dataFolder()).absolutePath()));
        writeFile(dataFolder(), "x");
    } else if (scenario == "copy file") {
        QVERIFY(QDir().mkpath(dataFolder()));
        writeFile(dataFolder() + "/carnet", "x");
    } else if (scenario == "no example") {
        source = root.path() + "/absent";
    } else if (scenario == "unreadable") {
        // Listed among the files, but opening it fails.
        QVERIFY(QFile::link(root.path() + "/absente", example + "/Cassée"));
    }
    QString error;
    QVERIFY(!prepareFirstRun(source, &error));
    QVERIFY2(error.contains(message), qPrintable(error));
    QVERIFY(!QSettings().contains("lastWikiLocation"));
    QVERIFY(!QSettings().contains("lastOpenedPages"));
    // In "data file" there is no folder to list. In "copy file" the planted carnet is still there,
    // as a file; a folder of that name would be a half-made copy.
    if (QFileInfo(dataFolder()).isDir()) {
        const QStringList left = entries(dataFolder());
        QVERIFY2(left.isEmpty() || left == QStringList{"carnet"}, qPrintable(left.join(", ")));
        QVERIFY(!QFileInfo(dataFolder() + "/carnet").isDir());
    }
}

// Widgets need a QApplication, which this macro creates.
QTEST_MAIN(TestFirstRun)
#include "tst_firstrun.moc"
