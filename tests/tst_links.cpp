/*
 * Checks extractLinks, which lists the link targets of a text, and the conversion between category
 * names and their page titles. The tables give one input and its expected result per row. The list
 * holds each target once, sorted without regard to case, and the category functions must undo each
 * other.
 */
#include "core/markup.h"
#include "core/titles.h"

#include <QtTest>

class TestLinks : public QObject
{
    Q_OBJECT

private slots:
    void extractLinks_data();
    void extractLinks();
    void caseVariantsBothStay();
    void categoryNames_data();
    void categoryNames();
};

void TestLinks::extractLinks_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("links");

    QTest::newRow("empty text") << QString() << QStringList();
    QTest::newRow("one character") << QStringLiteral("[") << QStringList();
    QTest::newRow("no opening pair") << QStringLiteral("a ]] b [c]") << QStringList();
    QTest::newRow("duplicates removed, sorted")
        << QStringLiteral("[[b]] [[a]] [[b]]") << QStringList{"a", "b"};
    QTest::newRow("sorting ignores case")
        << QStringLiteral("[[B]] [[a]] [[c]]") << QStringList{"a", "B", "c"};
    // An empty target still counts: the result is a list with one empty string, not an empty list.
    QTest::newRow("empty target") << QStringLiteral("[[]]") << QStringList{""};
    QTest::newRow("label not captured") << QStringLiteral("[[x]]((label))") << QStringList{"x"};
    // The target runs from the first opening pair to the first closing pair, so the inner "[[" is
    // plain text and " c]]" is left over.
    QTest::newRow("nested opening pair") << QStringLiteral("[[a [[b]] c]]") << QStringList{"a [[b"};
    QTest::newRow("three opening brackets") << QStringLiteral("[[[x]]") << QStringList{"[x"};
    QTest::newRow("unclosed after a link") << QStringLiteral("[[a]] then [[b") << QStringList{"a"};
    QTest::newRow("unclosed pair takes the next closing")
        << QStringLiteral("[[b [[a]]") << QStringList{"b [[a"};
    QTest::newRow("target spans lines")
        << QStringLiteral("[[deux\nlignes]]") << QStringList{"deux\nlignes"};
    QTest::newRow("accents and spaces") << QStringLiteral("Voir [[Été à Nîmes]] et [[ l'été ]].")
                                        << QStringList{" l'été ", "Été à Nîmes"};
    QTest::newRow("three closing brackets") << QStringLiteral("[[a]]]") << QStringList{"a"};
    QTest::newRow("link at the very end") << QStringLiteral("x[[y]]") << QStringList{"y"};
    QTest::newRow("four opening brackets") << QStringLiteral("[[[[z]]") << QStringList{"[[z"};
}

void TestLinks::extractLinks()
{
    QFETCH(QString, text);
    QFETCH(QStringList, links);
    // The slot has the same name as the function under test; without the leading colons the call
    // would mean the slot.
    QCOMPARE(::extractLinks(text), links);
}

void TestLinks::caseVariantsBothStay()
{
    QStringList links = ::extractLinks(QStringLiteral("[[Page]] [[page]] [[Page]]"));
    QCOMPARE(links.size(), 2);
    // The two titles are equal when case is ignored, so their order in the result is not relied
    // on. Sorting by case puts "Page" first.
    links.sort(Qt::CaseSensitive);
    QCOMPARE(links, (QStringList{"Page", "page"}));
}

void TestLinks::categoryNames_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("title");

    QTest::newRow("plain") << QStringLiteral("Légumes") << QStringLiteral("category_Légumes");
    QTest::newRow("empty name") << QString() << QStringLiteral("category_");
    // Just one prefix is added or taken off, so a name that already begins with it survives the
    // round trip.
    QTest::newRow("name with prefix")
        << QStringLiteral("category_x") << QStringLiteral("category_category_x");
}

void TestLinks::categoryNames()
{
    QFETCH(QString, name);
    QFETCH(QString, title);
    QCOMPARE(categoryFileName(name), title);
    QCOMPARE(categoryNameOf(title), name);
    QVERIFY(isCategoryTitle(title));
}

QTEST_GUILESS_MAIN(TestLinks)
#include "tst_links.moc"
