/*
 * Runs TitleFinder::find() on small lists of titles and compares the whole ordered result, so a
 * wrong rank fails just as a missing title does. The rows of find_data() reach find() through
 * named columns, so the names and types fetched there have to match those declared. limit() stands
 * apart and builds its own long list to check the count argument.
 */
#include "core/titlefinder.h"

#include <QtTest>

class TestTitleFinder : public QObject
{
    Q_OBJECT

private slots:
    void find_data();
    void find();
    void limit();
};

void TestTitleFinder::find_data()
{
    QTest::addColumn<QStringList>("titles");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QStringList>("expected");

    const QStringList saints{"Église Saint-Médard", "Saint-Étienne", "Médiathèque",
                             "Rue des Médecins", "Comédie"};
    // « Médiathèque » begins with the text, the next two have it at a word start (16 characters
    // before 19), « Comédie » holds it inside.
    QTest::newRow("accents and case ignored, prefix before word start before inside")
        << saints << "med"
        << QStringList{"Médiathèque", "Rue des Médecins", "Église Saint-Médard", "Comédie"};
    QTest::newRow("typed accents ignored too")
        << saints << "ÉTIENNE" << QStringList{"Saint-Étienne"};
    // "Tomate" and "tomate" are equal once case is ignored; the expected order differs from that
    // of the list.
    QTest::newRow("equal title before longer prefixes")
        << QStringList{"Tomates farcies", "tomate", "Tomates", "Tomate"} << "tomate"
        << QStringList{"Tomate", "tomate", "Tomates", "Tomates farcies"};
    QTest::newRow("shorter first within a group")
        << QStringList{"abc long", "abc", "abcd"} << "ab" << QStringList{"abc", "abcd", "abc long"};
    // In "xcafé café" the match at index 1 is inside a word, the one at index 6 starts one.
    QTest::newRow("a later word start counts after an inside match")
        << QStringList{"décaféiné", "xcafé café", "cafés"} << "caf"
        << QStringList{"cafés", "xcafé café", "décaféiné"};
    QTest::newRow("apostrophes are separators")
        << QStringList{"L'été", "Complété"} << "ete" << QStringList{"L'été", "Complété"};
    QTest::newRow("spaces around the typed text ignored")
        << QStringList{"x", "y"} << "  y " << QStringList{"y"};
    // The title " " would match if the typed text were not trimmed first.
    QTest::newRow("blank text finds nothing") << QStringList{"x", " "} << "  " << QStringList();
    QTest::newRow("no match") << QStringList{"x", "y"} << "z" << QStringList();
    QTest::newRow("no titles") << QStringList() << "a" << QStringList();
}

void TestTitleFinder::find()
{
    QFETCH(QStringList, titles);
    QFETCH(QString, typed);
    QFETCH(QStringList, expected);
    // 50 exceeds the length of these lists, so the limit cuts nothing.
    QCOMPARE(TitleFinder(titles).find(typed, 50), expected);
}

// The best ones are kept, whatever the order of the titles.
void TestTitleFinder::limit()
{
    QStringList titles;
    // Added from "page 999" down to "page 0": the best come last.
    for (int i = 0; i < 1000; ++i)
        titles << QStringLiteral("page %1").arg(999 - i);
    titles << QStringLiteral("Pages");
    const TitleFinder finder(titles);
    QCOMPARE(finder.find(QStringLiteral("pag"), 3), (QStringList{"Pages", "page 0", "page 1"}));
    QCOMPARE(finder.find(QStringLiteral("pag"), 0), QStringList());
    QCOMPARE(finder.find(QStringLiteral("pag"), 5000).size(), 1001);
}

QTEST_GUILESS_MAIN(TestTitleFinder)
#include "tst_titlefinder.moc"
