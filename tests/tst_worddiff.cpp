// The word-by-word comparison that the page history shows: what is kept, struck out and
// inserted in French prose, and its HTML.

#include "history/worddiff.h"

#include <QtTest>

// Test data columns hold their values by metatype, so addColumn and QFETCH on a list of pieces
// need this declaration, at global scope and ahead of their first use.
Q_DECLARE_METATYPE(QVector<DiffPiece>)

namespace {

DiffPiece same(const char *text)
{
    return {DiffPiece::Same, QString::fromUtf8(text)};
}
DiffPiece out(const char *text)
{
    return {DiffPiece::Deleted, QString::fromUtf8(text)};
}
DiffPiece in(const char *text)
{
    return {DiffPiece::Inserted, QString::fromUtf8(text)};
}

// Flattens a list into one line, so that a failed comparison prints both lists. out("été"),
// in("hiver") gives "-[été] +[hiver] "; the brackets make spaces at the ends of a piece visible,
// and an empty list gives an empty string.
QString describe(const QVector<DiffPiece> &pieces)
{
    QString text;
    for (const DiffPiece &piece : pieces)
        text += (piece.kind == DiffPiece::Same      ? QStringLiteral("=")
                 : piece.kind == DiffPiece::Deleted ? QStringLiteral("-")
                                                    : QStringLiteral("+")) +
                QLatin1Char('[') + piece.text + QStringLiteral("] ");
    return text;
}

} // namespace

// QtTest runs the private slots in declaration order. A test with a companion slot ending in _data
// runs once for each row that the companion adds.
class TestWordDiff : public QObject
{
    Q_OBJECT

private slots:
    void pieces_data();
    void pieces();
    void rebuildsBothTexts_data();
    void rebuildsBothTexts();
    void html();
    void context();
    void countsWords();
};

void TestWordDiff::pieces_data()
{
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("after");
    QTest::addColumn<QVector<DiffPiece>>("expected");

    QTest::newRow("same text") << "Le potager."
                               << "Le potager." << QVector<DiffPiece>{same("Le potager.")};
    // Two empty texts give no piece at all, not one empty kept piece.
    QTest::newRow("both empty") << ""
                                << "" << QVector<DiffPiece>{};
    // The space between the two replaced words is common to both texts, yet it goes into the
    // changed pieces: one deletion and one insertion, not two of each around a kept space.
    QTest::newRow("one word replaced")
        << "Les tomates aiment le soleil."
        << "Les tomates aiment la chaleur."
        << QVector<DiffPiece>{same("Les tomates aiment "), out("le soleil"), in("la chaleur"),
                              same(".")};
    QTest::newRow("accented word, whole")
        << "Arroser en été."
        << "Arroser en hiver."
        << QVector<DiffPiece>{same("Arroser en "), out("été"), in("hiver"), same(".")};
    // The new word takes a neighbouring space with it, here the one after; in the next row the
    // removed word takes the one before, since a full stop follows it.
    QTest::newRow("word added") << "Semer les radis."
                                << "Semer les petits radis."
                                << QVector<DiffPiece>{same("Semer les "), in("petits "),
                                                      same("radis.")};
    QTest::newRow("word removed") << "Pailler le sol nu."
                                  << "Pailler le sol."
                                  << QVector<DiffPiece>{same("Pailler le sol"), out(" nu"),
                                                        same(".")};
    QTest::newRow("apostrophe") << "l'arrosage du soir"
                                << "l'arrosage du matin"
                                << QVector<DiffPiece>{same("l'arrosage du "), out("soir"),
                                                      in("matin")};
    QTest::newRow("line added") << "un\ntrois\n"
                                << "un\ndeux\ntrois\n"
                                << QVector<DiffPiece>{same("un\n"), in("deux\n"), same("trois\n")};
    QTest::newRow("from nothing") << ""
                                  << "Nouvelle page" << QVector<DiffPiece>{in("Nouvelle page")};
    QTest::newRow("to nothing") << "Vieille page"
                                << "" << QVector<DiffPiece>{out("Vieille page")};
}

void TestWordDiff::pieces()
{
    QFETCH(QString, before);
    QFETCH(QString, after);
    QFETCH(QVector<DiffPiece>, expected);
    const QVector<DiffPiece> actual = wordDiff(before, after);
    QCOMPARE(describe(actual), describe(expected));
}

void TestWordDiff::rebuildsBothTexts_data()
{
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("after");
    QTest::newRow("prose") << "Le compost mûrit en six mois, à l'ombre, arrosé l'été.\nFin."
                           << "Le compost mûrit en huit mois, au soleil ; arrosez-le l'été !\n"
                              "Fin.\nSuite.";
    // Both flowers share the high surrogate D83C and differ in the low one, DF3C against DF3B, so
    // a comparison by single QChar would find a common half in two different characters.
    QTest::newRow("surrogates") << "fleur 🌼 et 🌻"
                                << "fleur 🌻 et 🌼 !";
    QString long1;
    QString long2;
    // The first text counts mot0, mot1, mot2, mot3; the second has mot1, mot1, mot3, mot3. The
    // 2500 even words are thus missing from the second text, each with an odd one in its place.
    for (int i = 0; i < 5000; ++i) {
        long1 += QStringLiteral("mot%1 ").arg(i);
        long2 += QStringLiteral("mot%1 ").arg(i % 2 ? i : i + 1);
    }
    QTest::newRow("more changes than the shortest script looks for") << long1 << long2;
}

// Whatever the texts, the kept and deleted pieces make the old text and the kept and inserted
// ones the new text, and no two neighbours are of one kind.
void TestWordDiff::rebuildsBothTexts()
{
    QFETCH(QString, before);
    QFETCH(QString, after);
    const QVector<DiffPiece> pieces = wordDiff(before, after);
    QString old;
    QString now;
    for (int i = 0; i < pieces.size(); ++i) {
        if (i > 0)
            QVERIFY(pieces.at(i).kind != pieces.at(i - 1).kind);
        // A kept piece passes both tests and goes into both strings; a deleted one goes into the
        // old text and an inserted one into the new.
        if (pieces.at(i).kind != DiffPiece::Inserted)
            old += pieces.at(i).text;
        if (pieces.at(i).kind != DiffPiece::Deleted)
            now += pieces.at(i).text;
    }
    QCOMPARE(old, before);
    QCOMPARE(now, after);
}

// Only "gras" and "maigre" differ, so the tags around them are kept text. Their angle brackets
// must come out escaped, or the history would show bold text instead of the markup that was
// written.
void TestWordDiff::html()
{
    const QString html = diffToHtml(
        wordDiff(QStringLiteral("<b>gras</b>\nfin"), QStringLiteral("<b>maigre</b>\nfin")));
    QVERIFY2(html.contains(QStringLiteral("&lt;b&gt;")), qPrintable(html));
    QVERIFY(html.contains(QStringLiteral("line-through\">gras</span>")));
    QVERIFY(html.contains(QStringLiteral("underline\">maigre</span>")));
    QVERIFY(html.contains(QStringLiteral("<br/>fin")));
    QVERIFY(!html.contains(QStringLiteral("<b>")));
}

// Around the changes, only a few unchanged lines are shown; the rest is "[…]".
void TestWordDiff::context()
{
    QString before;
    for (int i = 1; i <= 20; ++i)
        before += QStringLiteral("ligne %1\n").arg(i);
    QString after = before;
    after.replace(QStringLiteral("ligne 10\n"), QStringLiteral("ligne dix\n"));
    const QString html = diffToHtml(wordDiff(before, after), 2);
    QVERIFY2(html.startsWith(QStringLiteral(
                 "<div style=\"white-space:pre-wrap\">[\u2026]<br/>ligne 8<br/>ligne ")),
             qPrintable(html));
    QVERIFY(html.contains(QStringLiteral("<br/>ligne 11<br/>ligne 12<br/>[\u2026]</div>")));
    QVERIFY(!html.contains(QStringLiteral("ligne 7")));
    QVERIFY(!html.contains(QStringLiteral("ligne 13")));
    // Without a bound, everything.
    QVERIFY(diffToHtml(wordDiff(before, after)).contains(QStringLiteral("ligne 1<br/>")));
}

void TestWordDiff::countsWords()
{
    int deleted = 0;
    int inserted = 0;
    // "deux" goes and "quatre cinq six" comes in its place, hence 1 and 3: the spaces inside the
    // inserted piece are not counted.
    countChangedWords(
        wordDiff(QStringLiteral("un deux trois"), QStringLiteral("un quatre cinq six trois")),
        &deleted, &inserted);
    QCOMPARE(deleted, 1);
    QCOMPARE(inserted, 3);
}

QTEST_GUILESS_MAIN(TestWordDiff)
#include "tst_worddiff.moc"
