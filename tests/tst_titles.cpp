#include "core/titles.h"

#include <QtTest>

class TestTitles : public QObject
{
    Q_OBJECT

private slots:
    void categoryNames_data();
    void categoryNames();
};

void TestTitles::categoryNames_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("title");

    QTest::newRow("plain") << QStringLiteral("Légumes") << QStringLiteral("category_Légumes");
    QTest::newRow("empty name") << QString() << QStringLiteral("category_");
    QTest::newRow("name with prefix")
        << QStringLiteral("category_x") << QStringLiteral("category_category_x");
}

void TestTitles::categoryNames()
{
    QFETCH(QString, name);
    QFETCH(QString, title);
    QCOMPARE(categoryFileName(name), title);
    QCOMPARE(categoryNameOf(title), name);
    QVERIFY(isCategoryTitle(title));
}

QTEST_GUILESS_MAIN(TestTitles)
#include "tst_titles.moc"
