/*
 * Builds one small French wiki in a temporary folder, indexes it once, then checks what
 * SearchIndex finds in it. The setup slot writes the pages and the index. Each test afterwards
 * opens its own reader on the same folder, so the tests share the pages and the index but no open
 * object. The data-driven tests compare page titles, excerpts and spelling suggestions with values
 * that follow from the exact words of the pages. Changing a word in a page can therefore alter the
 * expected results of several rows.
 */
#include "search/searchindex.h"
#include "searchtitles.h"
#include "testfiles.h"
#include "testsettings.h"

#include <QTemporaryDir>
#include <QtTest>

namespace {

// Pages written as French users write: accents, œ, elisions with both apostrophes, compounds,
// small words, numbers and English commands.
void makeWiki(const QString &dir)
{
    // The ligature stands in the title and twice in the text, so "noeud", "nœuds" and "coeur" can
    // all be tried against this one page.
    writeFile(dir + "/Nœuds", "Chaque nœud du graphe garde son cœur en mémoire.");
    writeFile(dir + "/Occupation", "La taille occupée par un répertoire est affichée en octets.");
    writeFile(dir + "/Arborescence", "Copier les sous-répertoires avec leurs fichiers.");
    writeFile(dir + "/Processus", "Liste des processus actifs et de leur mémoire.");
    writeFile(dir + "/Signaux", "Envoyer un signal pour arrêter le programme.");
    writeFile(dir + "/Archive", "Créer l’archive compressée d’un disque entier.");
    writeFile(dir + "/Compression", "La compression réduit la taille des fichiers.");
    writeFile(dir + "/Montage", "Monter un système de fichiers ext4 avec mount.");
    writeFile(dir + "/Œuvres", "Mettre en œuvre la sauvegarde chaque été.");
    writeFile(dir + "/Coréen", "한국어 문서");
    // Holds both kinds of line end under test: a lone CR after the first two words and a CRLF
    // before the last. If a lone CR did not separate words, "tomates" and "courgettes" would run
    // together.
    writeFile(dir + "/Courses", "Courses\rtomates\rcourgettes\r\nradis");
}

} // namespace

class TestSearchFrench : public QObject
{
    Q_OBJECT

private:
    // QTemporaryDir deletes the folder and the wiki inside it when the test object is destroyed.
    QTemporaryDir root;
    QString wiki;

private slots:
    void initTestCase()
    {
        useTestSettings();
        QVERIFY(root.isValid());
        wiki = root.filePath("notes");
        QVERIFY(QDir().mkpath(wiki));
        makeWiki(wiki);
        // This writer lives only until the end of the setup, so the tests that follow can open the
        // finished index for reading.
        SearchIndex index(wiki);
        QVERIFY(index.openForWriting());
        QVERIFY(index.update().complete);
    }

    // The first page found, and pages that must and must not be among the results.
    void queries_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QString>("first");
        QTest::addColumn<QStringList>("among");
        QTest::addColumn<QStringList>("absent");

        QTest::newRow("oe finds œ") << "noeud"
                                    << "Nœuds" << QStringList{} << QStringList{};
        QTest::newRow("œ finds œ, plural") << "nœuds"
                                           << "Nœuds" << QStringList{} << QStringList{};
        QTest::newRow("coeur") << "coeur"
                               << "Nœuds" << QStringList{} << QStringList{};
        QTest::newRow("oeuvre") << "oeuvre"
                                << "Œuvres" << QStringList{} << QStringList{};
        QTest::newRow("accented participle, other form")
            << "occupé"
            << "Occupation" << QStringList{} << QStringList{};
        QTest::newRow("infinitive finds the participle")
            << "occuper"
            << "Occupation" << QStringList{} << QStringList{};
        // Occupation holds "taille", "occupée" and "répertoire", and so comes first. Compression
        // shares only "taille" and Arborescence only a form of "répertoire", yet both must still
        // be listed. Signaux holds none of the three.
        QTest::newRow("question with small words and a dropped accent")
            << "taille occupée par un repertoire"
            << "Occupation" << QStringList{"Compression", "Arborescence"} << QStringList{"Signaux"};
        QTest::newRow("accents dropped still find them")
            << "ete"
            << "Œuvres" << QStringList{} << QStringList{};
        QTest::newRow("elision with '") << "qu'un processus"
                                        << "Processus" << QStringList{} << QStringList{};
        QTest::newRow("elision with ’") << "l’archive"
                                        << "Archive" << QStringList{} << QStringList{"Compression"};
        QTest::newRow("elision in the page") << "archive"
                                             << "Archive" << QStringList{} << QStringList{};
        QTest::newRow("hyphenated, singular")
            << "sous-répertoire"
            << "Arborescence" << QStringList{} << QStringList{"Montage"};
        QTest::newRow("hyphenated as a whole") << "sousrepertoires"
                                               << "Arborescence" << QStringList{} << QStringList{};
        QTest::newRow("a part of a hyphenated word")
            << "répertoires"
            << "Arborescence" << QStringList{"Occupation"} << QStringList{};
        QTest::newRow("small words are not required")
            << "l'archive du disque"
            << "Archive" << QStringList{} << QStringList{};
        QTest::newRow("a word no page holds") << "compression dossier"
                                              << "Compression" << QStringList{} << QStringList{};
        // Compression alone has both words. Occupation has only "taille" and Montage only
        // "fichiers", so they may follow but not lead.
        QTest::newRow("pages holding every word first")
            << "taille fichiers"
            << "Compression" << QStringList{"Occupation", "Montage"} << QStringList{};
        QTest::newRow("number kept") << "ext4"
                                     << "Montage" << QStringList{} << QStringList{};
        QTest::newRow("English word kept") << "mount"
                                           << "Montage" << QStringList{} << QStringList{};
        QTest::newRow("phrase keeps its meaning")
            << "\"taille occupée\""
            << "Occupation" << QStringList{} << QStringList{"Compression"};
        // Both Occupation and Compression hold "taille". Occupation also holds "octets", which
        // must remove it altogether, not merely lower its rank.
        QTest::newRow("exclusion keeps its meaning")
            << "taille -octets"
            << "Compression" << QStringList{} << QStringList{"Occupation"};
        QTest::newRow("+word required")
            << "+octets taille"
            << "Occupation" << QStringList{} << QStringList{"Compression"};
        // An empty first title leaves the order free: the row asks only that both pages be found.
        QTest::newRow("prefix keeps its meaning")
            << "compress*"
            << "" << QStringList{"Archive", "Compression"} << QStringList{"Montage"};
        QTest::newRow("OU keeps its meaning")
            << "signal OU mount"
            << "" << QStringList{"Signaux", "Montage"} << QStringList{"Processus"};
        QTest::newRow("Korean word whole") << "한국어"
                                           << "Coréen" << QStringList{} << QStringList{};
        QTest::newRow("lines ended by a lone CR") << "courgettes"
                                                  << "Courses" << QStringList{} << QStringList{};
        QTest::newRow("phrase across a lone CR") << "\"tomates courgettes\""
                                                 << "Courses" << QStringList{} << QStringList{};
        QTest::newRow("phrase across CRLF") << "\"courgettes radis\""
                                            << "Courses" << QStringList{} << QStringList{};
        // With both the first title and the list of expected pages empty, the result must be
        // wholly empty.
        QTest::newRow("nothing at all") << "xylophone"
                                        << "" << QStringList{} << QStringList{};
    }

    void queries()
    {
        QFETCH(QString, query);
        QFETCH(QString, first);
        QFETCH(QStringList, among);
        QFETCH(QStringList, absent);
        SearchIndex index(wiki);
        QVERIFY(index.openForReading());
        const QStringList found = titles(index.search(query, 100));
        // Three cases: a named first page must lead the results; no first page and no expected
        // pages means nothing may be found; no first page but some expected ones means the order
        // is not checked.
        if (!first.isEmpty()) {
            QVERIFY2(!found.isEmpty(), qPrintable(query));
            QCOMPARE(found.first(), first);
        } else if (among.isEmpty()) {
            QCOMPARE(found, QStringList{});
        }
        for (const QString &title : among)
            QVERIFY2(found.contains(title), qPrintable(found.join(" | ")));
        for (const QString &title : absent)
            QVERIFY2(!found.contains(title), qPrintable(found.join(" | ")));
    }

    void lineBreaksInExcerpts()
    {
        SearchIndex index(wiki);
        QVERIFY(index.openForReading());
        const QVector<SearchHit> hits = index.search("tomates", 10);
        QCOMPARE(hits.size(), 1);
        // The lone CRs and the CRLF each show as a single space in the excerpt, and only the word
        // searched for is in bold.
        QCOMPARE(hits.first().snippet, QString("Courses <b>tomates</b> courgettes radis"));
    }

    void suggestions_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QString>("suggestion");
        QTest::newRow("a typo") << "compresion"
                                << "compression";
        // Only the misspelt word changes: "taille" must come back as it was typed, so the
        // suggestion can replace the whole query.
        QTest::newRow("a typo among good words") << "taille compresion"
                                                 << "taille compression";
        // The typo has no accent, but the suggestion must carry the spelling found in the pages,
        // "mémoire".
        QTest::newRow("accent kept as the wiki writes it") << "memoyre"
                                                           << "mémoire";
        QTest::newRow("good words: nothing") << "taille fichiers"
                                             << "";
        QTest::newRow("nothing close") << "xylophone"
                                       << "";
    }

    void suggestions()
    {
        QFETCH(QString, query);
        QFETCH(QString, suggestion);
        SearchIndex index(wiki);
        QVERIFY(index.openForReading());
        // An empty string means that there is nothing to suggest, whether the words are all known
        // or no known word is close enough.
        QCOMPARE(index.suggestion(query), suggestion);
    }
};

QTEST_GUILESS_MAIN(TestSearchFrench)
#include "tst_searchfrench.moc"
