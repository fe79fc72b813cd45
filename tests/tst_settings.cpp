#include "app/editwindow.h"
#include "testfiles.h"
#include "testsettings.h"
#include "windowdriver.h"

#include <QAction>
#include <QLabel>
#include <QTabWidget>
#include <QTreeWidget>
#include <QtTest>

class TestSettings : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void firstRunWithEmptyStore();
    void roundTrip();
    void storedTitles_data();
    void storedTitles();
    void pagesWithoutWikiAreNotRead();
    void exitWithoutWikiWritesEmptyList();

private:
    QTemporaryDir wiki;
};

void TestSettings::initTestCase()
{
    useTestSettings();
    for (const char *title : {"Accueil", "accueil", "Notes", "Zèbre"})
        writeFile(wiki.path() + "/" + QString::fromUtf8(title), title);
}

void TestSettings::init()
{
    QSettings().clear();
}

void TestSettings::firstRunWithEmptyStore()
{
    EditWindow window;
    window.show();
    QCOMPARE(window.windowTitle(), QStringLiteral("Pluvo"));
    QCOMPARE(tabs(window)->count(), 0);
    QVERIFY(action(window, "actionAstuces")->isChecked());
    QVERIFY(action(window, "actionListe_des_pages")->isChecked());
    QVERIFY(window.findChild<QLabel *>("tipsLabel")->isVisible());
    QVERIFY(tree(window)->isVisible());
}

void TestSettings::roundTrip()
{
    {
        EditWindow window;
        window.openWiki(wiki.path());
        window.openPage(QStringLiteral("Zèbre"));
        window.openPage(QStringLiteral("Accueil"));
        window.openPage(QStringLiteral("Notes"));
        action(window, "actionAstuces")->trigger();
    }
    QSettings settings;
    QCOMPARE(settings.value("lastWikiLocation").toString(), wiki.path());
    QCOMPARE(settings.value("lastOpenedPages").toStringList(),
             (QStringList{"Zèbre", "Accueil", "Notes"}));
    QCOMPARE(settings.value("showTips").toBool(), false);
    QCOMPARE(settings.value("showPagesList").toBool(), true);

    EditWindow window;
    window.show();
    QCOMPARE(EditWindowInspector::wikiDir(window), wiki.path());
    QCOMPARE(tabTexts(window), (QStringList{"Zèbre", "Accueil", "Notes"}));
    QCOMPARE(tabs(window)->currentIndex(), 2);
    QVERIFY(!action(window, "actionAstuces")->isChecked());
    QVERIFY(!window.findChild<QLabel *>("tipsLabel")->isVisible());
    QVERIFY(tree(window)->isVisible());
    action(window, "actionAstuces")->trigger();
    QVERIFY(window.findChild<QLabel *>("tipsLabel")->isVisible());
}

void TestSettings::storedTitles_data()
{
    QTest::addColumn<QStringList>("stored");
    QTest::addColumn<QStringList>("opened");
    QTest::addColumn<QString>("current");
    QTest::newRow("letter case must match")
        << QStringList{"ACCUEIL", "accueil"} << QStringList{"accueil"} << "accueil";
    QTest::newRow("stored order, last one current")
        << QStringList{"Zèbre", "Notes", "Accueil"} << QStringList{"Zèbre", "Notes", "Accueil"}
        << "Accueil";
    QTest::newRow("a title stored twice gives one tab")
        << QStringList{"Notes", "Accueil", "Notes"} << QStringList{"Notes", "Accueil"} << "Notes";
    QTest::newRow("titles without a file are skipped")
        << QStringList{"Disparue", "Notes", "../Notes"} << QStringList{"Notes"} << "Notes";
}

void TestSettings::storedTitles()
{
    QFETCH(QStringList, stored);
    QFETCH(QStringList, opened);
    QFETCH(QString, current);
    {
        QSettings settings;
        settings.setValue("lastWikiLocation", wiki.path());
        settings.setValue("lastOpenedPages", stored);
        settings.setValue("showPagesList", false);
    }
    EditWindow window;
    window.show();
    QCOMPARE(tabTexts(window), opened);
    QCOMPARE(EditWindowInspector::openPages(window), opened);
    QCOMPARE(tabs(window)->tabText(tabs(window)->currentIndex()), current);
    QVERIFY(!tree(window)->isVisible());
    QVERIFY(!action(window, "actionListe_des_pages")->isChecked());
}

void TestSettings::pagesWithoutWikiAreNotRead()
{
    QSettings().setValue("lastOpenedPages", QStringList{"Notes"});
    EditWindow window;
    QCOMPARE(tabs(window)->count(), 0);
    QCOMPARE(window.windowTitle(), QStringLiteral("Pluvo"));
}

void TestSettings::exitWithoutWikiWritesEmptyList()
{
    {
        EditWindow window;
    }
    QSettings settings;
    QVERIFY(settings.contains("lastOpenedPages"));
    QCOMPARE(settings.value("lastOpenedPages").toStringList(), QStringList());
    QCOMPARE(settings.value("showTips").toBool(), true);
    QCOMPARE(settings.value("showPagesList").toBool(), true);
    QVERIFY(!settings.contains("lastWikiLocation"));
}

QTEST_MAIN(TestSettings)
#include "tst_settings.moc"
