/*
 * Checks the excerpts that go with search hits: which words are highlighted, what a page larger
 * than excerptReadLimit gives in UTF-8 and in Windows-1252, and how a newer request to
 * ExcerptWorker replaces an older one. Five pages are written and indexed once in initTestCase(),
 * and the tests then only read that index. Excerpts are taken from the snippet of a hit, or from
 * the worker's signal, in which case they must equal what pageExcerpt() returns for the same page
 * and terms.
 */
#include "core/pagestore.h"
#include "search/excerpt.h"
#include "search/excerptworker.h"
#include "search/searchindex.h"
#include "testfiles.h"
#include "testsettings.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// A page larger than an excerpt reads, in UTF-8, whose first words hold "récolte" and whose
// last ones "zygomatique". The bound falls inside the two bytes of an "é".
QByteArray largePage()
{
    const QByteArray start = "Début : récolte des épinards.\n";
    const QByteArray filler = "Les épinards d'été ont poussé. ";
    // Each turn adds one space, which shifts the filler by one byte, until the last byte within
    // the limit is 0xC3, the first of the two bytes of "é". The loop has no other end: it relies
    // on the filler containing "é" and reaching the limit.
    for (int pad = 0;; ++pad) {
        QByteArray page = start + QByteArray(pad, ' ');
        // At four times the limit, the final word lies far beyond what an excerpt reads.
        while (page.size() < 4 * excerptReadLimit)
            page += filler;
        if (uchar(page.at(int(excerptReadLimit) - 1)) == 0xC3)
            return page + "\nzygomatique";
    }
}

// The same in Windows-1252, whose bytes are not UTF-8.
QByteArray largeWindows1252Page()
{
    // The literal is split after \xe9 because a hexadecimal escape takes in every hexadecimal
    // digit that follows. The b of "but" and the c of "colte" would otherwise become part of it.
    QByteArray page = "D\xe9"
                      "but : r\xe9"
                      "colte des \xe9pinards.\n";
    while (page.size() < 4 * excerptReadLimit)
        page += "Les \xe9pinards d'\xe9t\xe9 ont pouss\xe9. ";
    return page + "\nzygomatique";
}

QStringList titlesOf(const QVector<SearchHit> &hits)
{
    QStringList titles;
    for (const SearchHit &hit : hits)
        titles.append(hit.title);
    return titles;
}

} // namespace

class TestExcerpt : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir wiki;

    // Returns no hits when the index cannot be opened, which excerpts() then reports as a missing
    // title. The limit of 10 is above the five pages of the wiki.
    QVector<SearchHit> search(const QString &query)
    {
        SearchIndex index(wiki.path());
        if (!index.openForReading())
            return {};
        return index.search(query, 10);
    }

private slots:
    void initTestCase()
    {
        useTestSettings();
        QVERIFY(wiki.isValid());
        writeFile(wiki.filePath("Grande"), largePage());
        writeFile(wiki.filePath("Ancienne"), largeWindows1252Page());
        writeFile(wiki.filePath("Compost"), "Le plein de compost, au soleil du matin.");
        writeFile(wiki.filePath("Arrosoirs"), "Arroser avec un arrosoir ; l'arrosage du soir.");
        writeFile(wiki.filePath("Salades"), "Roquette et mâche.");
        SearchIndex index(wiki.path());
        QVERIFY(index.openForWriting());
        QVERIFY(index.update().complete);
    }

    void excerpts_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QStringList>("shown");
        QTest::addColumn<QStringList>("notShown");

        // Signs of a wrong decoding: 0xC3, the first byte of "é" in UTF-8, reads as "Ã" in
        // Windows-1252, and U+FFFD is what a decoder puts in place of invalid bytes, such as half
        // of an "é" cut at the limit.
        const QStringList mojibake = {"Ã", "\uFFFD"};
        QTest::newRow("a match at the start of a page larger than the bound")
            << "recolte"
            << "Grande" << QStringList{"Début : <b>récolte</b> des épinards.", "d'été", " …"}
            << mojibake;
        // The index finds the word at the end of the page, but the excerpt does not read that far,
        // so it shows the start with nothing highlighted.
        QTest::newRow("a match past the bound only: the start of the page")
            << "zygomatique"
            << "Grande" << QStringList{"Début : récolte des épinards.", " …"}
            << mojibake + QStringList{"<b>"};
        QTest::newRow("a Windows-1252 page larger than the bound")
            << "recolte"
            << "Ancienne" << QStringList{"Début : <b>récolte</b> des épinards.", "d'été"}
            << mojibake;
        // The page holds both words but not side by side, so the excluded phrase does not rule it
        // out.
        QTest::newRow("words of an excluded phrase are not highlighted")
            << "compost -\"plein soleil\""
            << "Compost" << QStringList{"Le plein de <b>compost</b>, au soleil du matin."}
            << QStringList{"<b>plein</b>", "<b>soleil</b>"};
        QTest::newRow("a prefix highlights every word it begins")
            << "arros*"
            << "Arrosoirs"
            << QStringList{"<b>Arroser</b> avec un <b>arrosoir</b> ; l'<b>arrosage</b> du soir."}
            << QStringList{};
        QTest::newRow("the side of OU that the page holds")
            << "ameublir OU roquette"
            << "Salades" << QStringList{"<b>Roquette</b> et mâche."} << QStringList{};
        QTest::newRow("small words beside a word are not highlighted: the search ignores them")
            << "le compost du matin"
            << "Compost" << QStringList{"Le plein de <b>compost</b>, au soleil du <b>matin</b>."}
            << QStringList{"<b>Le</b>", "<b>du</b>"};
        // With no other word in the query, "au" and "du" are searched and highlighted, unlike in
        // the row above.
        QTest::newRow("small words alone are what is searched")
            << "au du"
            << "Compost" << QStringList{"Le plein de compost, <b>au</b> soleil <b>du</b> matin."}
            << QStringList{};
        QTest::newRow("a small word required")
            << "compost +au"
            << "Compost" << QStringList{"Le plein de <b>compost</b>, <b>au</b> soleil du matin."}
            << QStringList{"<b>du</b>"};
        QTest::newRow("small words of a phrase")
            << "\"du matin\""
            << "Compost" << QStringList{"Le plein de compost, au soleil <b>du</b> <b>matin</b>."}
            << QStringList{};
    }

    void excerpts()
    {
        QFETCH(QString, query);
        QFETCH(QString, title);
        QFETCH(QStringList, shown);
        QFETCH(QStringList, notShown);
        const QVector<SearchHit> hits = search(query);
        // Other pages may match too, as "recolte" is in both Grande and Ancienne, so the hit is
        // looked up by title. The failure message lists the titles found.
        const int at = titlesOf(hits).indexOf(title);
        QVERIFY2(at >= 0, qPrintable(titlesOf(hits).join(", ")));
        const QString excerpt = hits.at(at).snippet;
        for (const QString &part : shown)
            QVERIFY2(excerpt.contains(part), qPrintable(excerpt));
        for (const QString &part : notShown)
            QVERIFY2(!excerpt.contains(part), qPrintable(excerpt));
    }

    void aNewerRequestReplacesAnOlderOne_data()
    {
        QTest::addColumn<bool>("whileSending");
        QTest::newRow("asked before the older one started") << false;
        QTest::newRow("asked while the older one is being sent") << true;
    }

    void aNewerRequestReplacesAnOlderOne()
    {
        QFETCH(bool, whileSending);
        SearchIndex index(wiki.path());
        QVERIFY(index.openForReading());
        const QVector<SearchHit> older = index.search("epinards", 10, false);
        const QVector<SearchHit> newer = index.search("soir OU matin OU mache", 10, false);
        // "epinards" is in the two large pages; each of the other three pages holds one of the
        // alternatives of the newer query.
        QCOMPARE(older.size(), 2);
        QCOMPARE(titlesOf(newer).size(), 3);

        const PageStore store(wiki.path());
        ExcerptWorker worker;
        int newerGeneration = -1;
        QStringList newerTitles;
        QStringList newerExcerpts;
        int olderAfterNewer = 0;
        connect(&worker, &ExcerptWorker::excerptsReady,
                [&](int generation, const QStringList &titles, const QStringList &excerpts) {
                    // Still -1 only if the newer request has not been made yet. The first result
                    // of the older one then makes it from inside the signal, and that result is
                    // not counted as late.
                    if (newerGeneration < 0) {
                        newerGeneration = worker.request(store, newer);
                        return;
                    }
                    // From here on, any result of the older request is one that should have been
                    // dropped.
                    if (generation != newerGeneration) {
                        ++olderAfterNewer;
                        return;
                    }
                    // Appended and not assigned, so the results may arrive in several signals.
                    newerTitles += titles;
                    newerExcerpts += excerpts;
                });
        const int olderGeneration = worker.request(store, older);
        QVERIFY(worker.isCurrent(olderGeneration));
        if (!whileSending) {
            newerGeneration = worker.request(store, newer);
            QVERIFY(!worker.isCurrent(olderGeneration));
        }
        // Runs the event loop while it retries, since the results arrive after request() has
        // returned.
        QTRY_COMPARE(newerTitles, titlesOf(newer));
        // Lets a late result of the older request arrive before the count is checked.
        QCoreApplication::processEvents();
        QCOMPARE(olderAfterNewer, 0);
        // The titles were found equal above, so excerpts and hits can be paired by position.
        for (int i = 0; i < newer.size(); ++i)
            QCOMPARE(newerExcerpts.at(i), pageExcerpt(store, newer.at(i).title, newer.at(i).terms));
    }
};

// No widget is used, so this main creates only a QCoreApplication, which is enough for the event
// loop that the worker test needs.
QTEST_GUILESS_MAIN(TestExcerpt)
#include "tst_excerpt.moc"
