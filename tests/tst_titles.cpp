/*
 * Checks how titles map to file names: a category name to its prefixed form and back, and the
 * refusal a new page title gets. Both tests are driven by tables, and an empty refusal stands for
 * an accepted title. The order of the refusals counts too, since some titles break two rules at
 * once.
 */
#include "core/titles.h"

#include <QtTest>

class TestTitles : public QObject
{
    Q_OBJECT

private slots:
    void categoryNames_data();
    void categoryNames();
    void newPageTitleRefusal_data();
    void newPageTitleRefusal();
};

void TestTitles::categoryNames_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("title");

    QTest::newRow("plain") << QStringLiteral("Légumes") << QStringLiteral("category_Légumes");
    QTest::newRow("empty name") << QString() << QStringLiteral("category_");
    // The way back takes off one prefix, not two, or this name would come back as "x".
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

void TestTitles::newPageTitleRefusal_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("refusal"); // its beginning; empty: accepted
    const QString slash = QStringLiteral("un titre ne peut pas contenir de barre oblique (« / »)");
    const QString tooLong = QStringLiteral("ce titre est trop long : son nom de fichier ferait");
    QTest::newRow("plain title") << "Tomates"
                                 << "";
    QTest::newRow("spaces and accents") << " Église Saint-Médard "
                                        << "";
    QTest::newRow("slash inside") << "Tomates/Cerises" << slash;
    QTest::newRow("slash alone") << "/" << slash;
    // It also begins with a dot, yet the slash is the reason expected.
    QTest::newRow("parent folder") << "../Tomates" << slash;
    // The reason for "..", not the one for hidden files, has to win here.
    QTest::newRow("dot dot") << ".."
                             << "ce titre ne désigne pas un fichier du dossier du wiki";
    QTest::newRow("hidden file") << ".cachée"
                                 << "un titre ne peut pas commencer par un point";
    QTest::newRow("NUL character") << QStringLiteral("a") + QChar(0) + "b"
                                   << "ce titre ne désigne pas un fichier du dossier du wiki";
    QTest::newRow("255 bytes") << QString(255, 'a') << "";
    QTest::newRow("256 bytes") << QString(256, 'a') << tooLong + " 256 octets";
    // 127 × 2 + 1 = 255: the limit counts encoded bytes, not characters.
    QTest::newRow("127 two-byte letters and one byte: 255 bytes") << QString(127, QChar(0xe9)) + "a"
                                                                  << "";
    QTest::newRow("128 two-byte letters: 256 bytes, 128 characters")
        << QString(128, QChar(0xe9)) << tooLong + " 256 octets";
    // Half of a surrogate pair has no valid UTF-8 form.
    QTest::newRow("lone surrogate")
        << QStringLiteral("a") + QChar(0xd800) << "ce titre contient des caractères que le système";
}

void TestTitles::newPageTitleRefusal()
{
    QFETCH(QString, title);
    QFETCH(QString, refusal);
    // The :: reaches the function under test; without it the slot of the same name would be found
    // first.
    const QString actual = ::newPageTitleRefusal(title);
    // An accepted title is compared exactly; a refusal by its beginning, because the rows leave
    // out the rest.
    if (refusal.isEmpty())
        QCOMPARE(actual, QString());
    else
        QVERIFY2(actual.startsWith(refusal), qPrintable(actual));
}

QTEST_GUILESS_MAIN(TestTitles)
#include "tst_titles.moc"
