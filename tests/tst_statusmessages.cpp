#include "app/statusmessages.h"

#include <QtTest>

class TestStatusMessages : public QObject
{
    Q_OBJECT

private slots:
    void counts_data();
    void counts();
    void messages_data();
    void messages();
};

void TestStatusMessages::counts_data()
{
    QTest::addColumn<qint64>("count");
    QTest::addColumn<QString>("expected");
    const QString nbsp(QChar(0x00A0));
    QTest::newRow("zero") << qint64(0) << "0";
    QTest::newRow("three digits") << qint64(999) << "999";
    QTest::newRow("four digits") << qint64(1204) << "1" + nbsp + "204";
    QTest::newRow("a round thousand") << qint64(1000) << "1" + nbsp + "000";
    QTest::newRow("six digits") << qint64(100000) << "100" + nbsp + "000";
    QTest::newRow("seven digits") << qint64(1234567) << "1" + nbsp + "234" + nbsp + "567";
    QTest::newRow("negative") << qint64(-1204) << "-1" + nbsp + "204";
}

void TestStatusMessages::counts()
{
    QFETCH(qint64, count);
    QFETCH(QString, expected);
    QCOMPARE(frenchCount(count), expected);
}

void TestStatusMessages::messages_data()
{
    QTest::addColumn<QString>("actual");
    QTest::addColumn<QString>("expected");
    const QString nbsp(QChar(0x00A0));
    QTest::newRow("saved") << savedMessage("Tomates") << "« Tomates » enregistrée";
    QTest::newRow("exported, many") << exportedMessage(1204, 0, "/tmp/site")
                                    << "1" + nbsp + "204 pages exportées dans /tmp/site";
    QTest::newRow("exported, one")
        << exportedMessage(1, 0, "/tmp/site") << "1 page exportée dans /tmp/site";
    QTest::newRow("exported, none")
        << exportedMessage(0, 0, "/tmp/site") << "aucune page exportée dans /tmp/site";
    QTest::newRow("exported with failures")
        << exportedMessage(1200, 4, "/tmp/site")
        << "1" + nbsp + "200 pages exportées dans /tmp/site, 4 en échec";
    QTest::newRow("index") << indexMessage(1204)
                           << "Page « index » générée : 1" + nbsp + "204 pages";
    QTest::newRow("index of one page") << indexMessage(1) << "Page « index » générée : 1 page";
}

void TestStatusMessages::messages()
{
    QFETCH(QString, actual);
    QFETCH(QString, expected);
    QCOMPARE(actual, expected);
}

QTEST_GUILESS_MAIN(TestStatusMessages)
#include "tst_statusmessages.moc"
