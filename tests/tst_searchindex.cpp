// Xapian's headers come before Qt's (its "slots" and "signals" are Qt's keywords).
#include <xapian.h>

#include "childprocess.h"
#include "core/markup.h"
#include "search/indexspace.h"
#include "search/searchindex.h"
#include "searchtitles.h"
#include "testfiles.h"
#include "testsettings.h"
#include "unreadablepages.h"

#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utime.h>

namespace {

// Path of the command-line tool, given as a string literal by a macro from the build. The tests
// that go through runSearch start this program, so it must exist before they run.
const QString searchTool = QStringLiteral(PLUVO_SEARCH_BIN);

// Pages with planted words: plurals, accents, capitals, tags, entities, plain and labelled
// links.
void makeWiki(const QString &dir)
{
    // The link makes this page hold the word "Tomates" too, which is why searches for "tomate"
    // list it beside the page of that name.
    writeFile(dir + "/Courgettes", "Les courgettes aiment la chaleur de l'été.\n"
                                   "Voir aussi [[Tomates]].");
    writeFile(dir + "/Tomates", "<b>Tomate</b> cerise et tomate cœur de bœuf.\n"
                                "Arrosage au pied, jamais sur les feuilles.");
    writeFile(dir + "/Été au jardin", "Pendant l'ÉTÉ il faut pailler : "
                                      "[[Paillage]]((voir le paillage)).");
    // "juillet" stands here and not in Courgettes, so "courgette -juillet" can tell the two pages
    // apart.
    writeFile(dir + "/Paillage", "Le paillis garde l'humidité.\n----\n"
                                 "Couvrir les courgettes en juillet.");
    writeFile(dir + "/Arrosage", "Arroser le soir, jamais en plein soleil.\n"
                                 "Les salades demandent un arrosage quotidien.");
    // Gathers what must not count as a word (the side box marker, the tag name, the value of its
    // class) with what must: the text inside the tag, the word with an entity, and the target of
    // the link.
    writeFile(dir + "/Salades", "Laitue, mâche et roquette.\n##body##\n[[Arrosage]]\n"
                                "<span class=\"note\">frisée</span> et &eacute;pinard");
    writeFile(dir + "/Grelinette", "Outil pour ameublir la terre sans la retourner.");
}

// A wiki of two pages, one linking to the other, beside files whose names are not valid UTF-8
// (no pages): "caf\xe9" as a Latin-1 system writes it, then other names.
bool makeWikiWithNamesNotValid(const QString &dir, int count)
{
    writeFile(dir + "/Tomates", "Tomate cerise.");
    writeFile(dir + "/Semis", "Semer les [[Tomates]] en mars.");
    // The count passed in must not exceed the length of this list, since at() requires an index in
    // range.
    const QList<QByteArray> names{"caf\xe9", "\xff\xfe"};
    for (int i = 0; i < count; ++i) {
        // The file is created with the system call because its name is raw bytes: a QString cannot
        // carry an invalid UTF-8 name to QFile unchanged. The folder part is encoded as Qt encodes
        // it, then the bytes are appended as they are.
        const int fd = ::open((QFile::encodeName(dir) + '/' + names.at(i)).constData(),
                              O_WRONLY | O_CREAT, 0644);
        if (fd < 0)
            return false;
        ::close(fd);
    }
    // False is returned earlier when the file system refuses such a name, and the setup then fails
    // there instead of in a later test.
    return true;
}

// Takes its list by value and sorts the copy, so the caller's list keeps its order. Used where a
// test cares which titles are found but not in what order.
QStringList sorted(QStringList list)
{
    list.sort();
    return list;
}

// Opens a new reader for each query, so it sees what was last committed. When the index cannot be
// opened it returns a marker instead of an empty list, which would look like a search that found
// nothing.
QStringList search(const QString &wiki, const QString &query)
{
    SearchIndex index(wiki);
    if (!index.openForReading())
        return {QStringLiteral("<no index>")};
    return titles(index.search(query, 100));
}

// Writes or updates the index and gives the writer up on return, so a caller can open the index
// again at once. True only if the index opened and the update went through every page.
bool buildIndex(const QString &wiki)
{
    SearchIndex index(wiki);
    return index.openForWriting() && index.update().complete;
}

// Sets the access and modification times to a whole second. A failed QCOMPARE here leaves only
// this helper: the test is marked as failed, but its following lines still run.
void setModificationTime(const QString &path, qint64 seconds)
{
    struct utimbuf times = {time_t(seconds), time_t(seconds)};
    QCOMPARE(utime(QFile::encodeName(path).constData(), &times), 0);
}

// What one run of the tool gave. The exit code stays at -1 when the program did not start, did not
// finish in time or crashed, so -1 never stands for an answer of the tool.
struct Run
{
    int exitCode = -1;
    QStringList lines;
    QString err;
};

// Puts a limit on the size of the files that the child process writes, as a full disk does.
class SizeLimitedProcess : public QProcess
{
public:
    // A limit of 0 means no limit: the child then keeps the limits and the signal handling of the
    // test program.
    explicit SizeLimitedProcess(rlim_t limit) : limit(limit) {}

protected:
    void setupChildProcess() override
    {
        if (limit == 0)
            return;
        // Both the soft and the hard limit are set, so an ordinary process cannot raise its limit
        // again. Limits are kept across exec, so they apply to the tool itself.
        struct rlimit rl = {limit, limit};
        setrlimit(RLIMIT_FSIZE, &rl);
        // By default SIGXFSZ kills a process that writes past the limit. An ignored signal stays
        // ignored across exec, so the write fails with an error instead, and the tool has to
        // handle it as it would a full disk.
        std::signal(SIGXFSZ, SIG_IGN);
    }

private:
    rlim_t limit;
};

// Runs the tool to its end with its own cache folder and collects its code and output. Tests that
// pass the same cacheHome twice make the second run meet the index left by the first; a new folder
// forces a first index.
Run runSearch(const QStringList &arguments, const QString &cacheHome, rlim_t fileSizeLimit = 0)
{
    SizeLimitedProcess process(fileSizeLimit);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Only this variable differs from the test's own environment. It moves the tool's cache, and
    // so its indexes, away from those that SearchIndex uses inside the test program.
    env.insert(QStringLiteral("XDG_CACHE_HOME"), cacheHome);
    process.setProcessEnvironment(env);
    process.start(searchTool, arguments);
    Run run;
    // After a minute without an end, the run is returned as it was initialised, with code -1.
    // Destroying the QProcess then kills a child that still hangs.
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit)
        return run;
    run.exitCode = process.exitCode();
    // Empty lines are dropped, so the final line break does not add an empty title and a run
    // without results gives an empty list.
    run.lines = QString::fromUtf8(process.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
    run.err = QString::fromUtf8(process.readAllStandardError());
    return run;
}

// Every file of an index folder with its size, modification time and content, but its lock
// (whose time changes when a writer opens the index).
QStringList folderState(const QString &dir)
{
    // The entries are listed by name, so two states of an unchanged folder are equal as lists.
    QStringList state;
    for (const QFileInfo &info : QDir(dir).entryInfoList(QDir::Files | QDir::Hidden, QDir::Name)) {
        if (info.fileName() == "flintlock")
            continue;
        // The time is kept in milliseconds beside a hash of the content, so a file written again
        // with the very same bytes still shows as changed.
        state.append(
            info.fileName() + ' ' + QString::number(info.size()) + ' ' +
            QString::number(info.lastModified().toMSecsSinceEpoch()) + ' ' +
            QCryptographicHash::hash(readFile(info.filePath()), QCryptographicHash::Md5).toHex());
    }
    return state;
}

// Everything an index holds, in order: its pages with their data, values, terms, term
// frequencies and positions; its terms with their frequencies; its spelling data, synonyms and
// metadata.
QStringList indexContents(const QString &folder)
{
    // The result is a flat list of text lines, so two indexes can be compared line by line and a
    // failure shows the first line that differs. The page numbers are part of the lines: the same
    // pages added in another order do not compare as equal.
    QStringList lines;
    Xapian::Database db(QFile::encodeName(folder).toStdString());
    lines.append(QStringLiteral("pages %1, last %2, length %3")
                     .arg(db.get_doccount())
                     .arg(db.get_lastdocid())
                     .arg(db.get_total_length()));
    auto text = [](const std::string &bytes) { return QString::fromStdString(bytes); };
    // The empty term stands for all documents in Xapian, and its list runs in increasing order of
    // document number.
    for (auto it = db.postlist_begin(std::string()); it != db.postlist_end(std::string()); ++it) {
        const Xapian::Document document = db.get_document(*it);
        lines.append(QStringLiteral("page %1 %2").arg(*it).arg(text(document.get_data())));
        for (auto value = document.values_begin(); value != document.values_end(); ++value)
            lines.append(QStringLiteral(" value %1 %2").arg(value.get_valueno()).arg(text(*value)));
        // The terms of a page come in sorted order, each with its count in the page and then its
        // positions. A phrase search depends on those positions, so a merge that shifted them
        // would show here.
        for (auto term = db.termlist_begin(*it); term != db.termlist_end(*it); ++term) {
            QString line = QStringLiteral(" term %1 %2:").arg(text(*term)).arg(term.get_wdf());
            for (auto at = db.positionlist_begin(*it, *term); at != db.positionlist_end(*it, *term);
                 ++at)
                line += QStringLiteral(" %1").arg(*at);
            lines.append(line);
        }
    }
    for (auto term = db.allterms_begin(); term != db.allterms_end(); ++term)
        lines.append(QStringLiteral("term %1 %2 %3")
                         .arg(text(*term))
                         .arg(term.get_termfreq())
                         .arg(db.get_collection_freq(*term)));
    // For a spelling entry, this frequency is the count recorded for the word, so a word counted
    // twice in a merge is noticed as well as a missing one.
    for (auto word = db.spellings_begin(); word != db.spellings_end(); ++word)
        lines.append(QStringLiteral("spelling %1 %2").arg(text(*word)).arg(word.get_termfreq()));
    for (auto key = db.synonym_keys_begin(); key != db.synonym_keys_end(); ++key) {
        QString line = QStringLiteral("synonyms %1:").arg(text(*key));
        for (auto synonym = db.synonyms_begin(*key); synonym != db.synonyms_end(*key); ++synonym)
            line += ' ' + text(*synonym);
        lines.append(line);
    }
    for (auto key = db.metadata_keys_begin(); key != db.metadata_keys_end(); ++key)
        lines.append(QStringLiteral("metadata %1 %2").arg(text(*key), text(db.get_metadata(*key))));
    return lines;
}

// Pages of varied French words (accents, œ, elisions, hyphens, small words, numbers), with
// links and a few words of their own, some sharing their words with others.
void makeVariedWiki(const QString &dir, int pages)
{
    // There are 28 words, and the choice below depends only on the page and word numbers. The wiki
    // is thus the same in each run, and two indexes of it can be compared exactly.
    const QStringList words = {
        "jardin",    "été",     "occupée",   "nœud",     "cœur",           "l'arrosage", "qu'un",
        "sous-bois", "tomates", "Courgette", "pâturage", "fenêtre",        "et",         "du",
        "2024",      "garden",  "élève",     "œuvre",    "déjà",           "forêt",      "ça",
        "mûres",     "paillis", "semis",     "d'été",    "arrière-saison", "Noël",       "ôter"};
    for (int p = 0; p < pages; ++p) {
        QString text = QStringLiteral("Note %1 : ").arg(p);
        // For page 1 and word 2 the place is 7 + 4 + 2 = 13, which is "du". Adding 28 to the page
        // number changes nothing modulo 28, so pages 1 and 29 share the same forty words.
        for (int w = 0; w < 40; ++w)
            text += words.at((p * 7 + w * w + w * p) % words.size()) + ' ';
        // "mot" with the page number gives each page a word of its own, by which a test can find
        // it. The link goes to an existing note because of the modulo: with 60 pages, note 7 links
        // to 91 % 60 = 31. "Jardin" is a common target for which no page is written here.
        text += QStringLiteral("mot%1 [[Note %2]] et [[Jardin]].\n").arg(p).arg((p * 13) % pages);
        writeFile(dir + QStringLiteral("/Note %1").arg(p), text.toUtf8());
    }
}

// Lists the folders beside the index whose names are the index's own plus a dot and more, such as
// ".part3". The index folder itself does not match, so an empty list means that no part was left
// behind.
QStringList partFolders(const QString &indexFolder)
{
    const QFileInfo info(indexFolder);
    return info.dir().entryList({info.fileName() + ".*"}, QDir::Dirs | QDir::Hidden);
}

} // namespace

class TestSearchIndex : public QObject
{
    Q_OBJECT

private:
    // Holds the wikis shared by several tests. These wikis are only read after the setup; a test
    // that changes pages makes a temporary folder of its own, so the order of the tests does not
    // alter the results.
    QTemporaryDir root;
    QString wiki;
    // Wikis beside one, then two files whose names are not valid in the locale.
    QString oneNameNotValid;
    QString twoNamesNotValid;

private slots:
    void initTestCase()
    {
        useTestSettings();
        QVERIFY(root.isValid());
        wiki = root.filePath("potager");
        QVERIFY(QDir().mkpath(wiki));
        makeWiki(wiki);
        QVERIFY(buildIndex(wiki));
        oneNameNotValid = root.filePath("un nom");
        twoNamesNotValid = root.filePath("deux noms");
        QVERIFY(QDir().mkpath(oneNameNotValid));
        QVERIFY(QDir().mkpath(twoNamesNotValid));
        // One wiki has a single invalid name and the other has two, so that the tool's note can be
        // checked in both the singular and the plural.
        QVERIFY(makeWikiWithNamesNotValid(oneNameNotValid, 1));
        QVERIFY(makeWikiWithNamesNotValid(twoNamesNotValid, 2));
    }

    void queries_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QStringList>("expected");
        // True where the ranking is part of what the row checks. Otherwise both lists are sorted
        // before they are compared.
        QTest::addColumn<bool>("ordered");

        // Both pages have "courgettes" in their text, but only one has it in its title, and that
        // one must come first.
        QTest::newRow("singular finds plurals, title match first")
            << "courgette" << QStringList{"Courgettes", "Paillage"} << true;
        QTest::newRow("plural finds singular, title match first")
            << "salades" << QStringList{"Salades", "Arrosage"} << true;
        QTest::newRow("unaccented finds accented")
            << "ete" << QStringList{"Courgettes", "Été au jardin"} << false;
        QTest::newRow("accented and capitals finds the same")
            << "ÉtÉ" << QStringList{"Courgettes", "Été au jardin"} << false;
        QTest::newRow("capitals") << "TOMATE" << QStringList{"Courgettes", "Tomates"} << false;
        QTest::newRow("accent inside a word") << "mache" << QStringList{"Salades"} << false;
        QTest::newRow("after an apostrophe") << "humidite" << QStringList{"Paillage"} << false;
        // Tomates holds both words. Courgettes holds only the first, through its link, so it is
        // still listed but after.
        QTest::newRow("pages holding every word first")
            << "tomate cerise" << QStringList{"Tomates", "Courgettes"} << true;
        QTest::newRow("no page holds both: those holding one")
            << "tomate soleil" << QStringList{"Arrosage", "Courgettes", "Tomates"} << false;
        QTest::newRow("phrase") << "\"plein soleil\"" << QStringList{"Arrosage"} << false;
        QTest::newRow("phrase in the other order") << "\"soleil plein\"" << QStringList{} << false;
        QTest::newRow("exclusion") << "courgette -juillet" << QStringList{"Courgettes"} << false;
        // With nothing but exclusions, the search starts from all seven pages. "courgette" takes
        // away Courgettes and Paillage, "jamais" takes away Tomates and Arrosage, and three are
        // left.
        QTest::newRow("exclusion alone")
            << "-courgette -jamais" << QStringList{"Grelinette", "Salades", "Été au jardin"}
            << false;
        QTest::newRow("prefix") << "grel*" << QStringList{"Grelinette"} << false;
        // Each page matches through a different place: the title of Arrosage, the text of Tomates
        // and the link in Salades.
        QTest::newRow("prefix of several words")
            << "arros*" << QStringList{"Arrosage", "Salades", "Tomates"} << false;
        QTest::newRow("OU") << "roquette OU ameublir" << QStringList{"Grelinette", "Salades"}
                            << false;
        QTest::newRow("OR") << "roquette OR ameublir" << QStringList{"Grelinette", "Salades"}
                            << false;
        // No page has both words, so the pages that hold one of them are returned. The lower-case
        // "ou" is not the operator, but the result is the same as with it.
        QTest::newRow("ou in lower case is a small word")
            << "roquette ou ameublir" << QStringList{"Grelinette", "Salades"} << false;
        QTest::newRow("tag names are not words") << "span" << QStringList{} << false;
        QTest::newRow("attribute values are not words") << "note" << QStringList{} << false;
        QTest::newRow("words inside tags are") << "frisee" << QStringList{"Salades"} << false;
        QTest::newRow("entity decoded") << "epinard" << QStringList{"Salades"} << false;
        // The word is in the title of one page and in both the link and its label in the other, so
        // the title decides the order.
        QTest::newRow("link label")
            << "paillage" << QStringList{"Paillage", "Été au jardin"} << true;
        QTest::newRow("rule and side box markers are not words")
            << "body" << QStringList{} << false;
        // A quote that is never closed must not make the query fail or find nothing: the page
        // holding the words is still returned.
        QTest::newRow("unbalanced quote") << "\"plein soleil" << QStringList{"Arrosage"} << false;
        // A blank query finds nothing, unlike a query of exclusions alone, which starts from all
        // pages.
        QTest::newRow("empty") << "  " << QStringList{} << false;
    }

    void queries()
    {
        QFETCH(QString, query);
        QFETCH(QStringList, expected);
        QFETCH(bool, ordered);
        const QStringList found = search(wiki, query);
        if (ordered)
            QCOMPARE(found, expected);
        else
            QCOMPARE(sorted(found), sorted(expected));
    }

    void snippetsHighlightMatches()
    {
        SearchIndex index(wiki);
        QVERIFY(index.openForReading());
        const QVector<SearchHit> hits = index.search("ete", 10);
        QCOMPARE(hits.size(), 2);
        for (const SearchHit &hit : hits) {
            // The whole excerpt is compared for this page. The line break has become a space, and
            // the space before the full stop is what is left of the closing link brackets. The
            // match keeps its accent although the query has none.
            if (hit.title == "Courgettes")
                QCOMPARE(
                    hit.snippet,
                    QString(
                        "Les courgettes aiment la chaleur de l'<b>été</b>. Voir aussi Tomates ."));
            else
                QVERIFY2(hit.snippet.contains("<b>ÉTÉ</b>"), qPrintable(hit.snippet));
        }
        // The second hit is Paillage, which has the word in its text but not in its title. The
        // plural must be in bold there although the query is in the singular.
        const QVector<SearchHit> stemmed = index.search("courgette", 10);
        QCOMPARE(stemmed.size(), 2);
        QVERIFY2(stemmed.at(1).snippet.contains("<b>courgettes</b>"),
                 qPrintable(stemmed.at(1).snippet));
        // A prefix search highlights no word. The excerpt then has no match to centre on and must
        // show the start of the page.
        const QVector<SearchHit> prefix = index.search("grel*", 10);
        QCOMPARE(prefix.size(), 1);
        QVERIFY(!prefix.at(0).snippet.contains("<b>"));
        QVERIFY(prefix.at(0).snippet.startsWith("Outil pour"));
    }

    void backlinks_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("plain link") << "Tomates" << QStringList{"Courgettes"};
        QTest::newRow("labelled link") << "Paillage" << QStringList{"Été au jardin"};
        QTest::newRow("link after the side box marker") << "Arrosage" << QStringList{"Salades"};
        QTest::newRow("nobody links there") << "Grelinette" << QStringList{};
        QTest::newRow("no such page") << "Nulle part" << QStringList{};
        // Page titles are compared exactly for links, unlike the words of a search, where capitals
        // do not count.
        QTest::newRow("case matters") << "tomates" << QStringList{};
    }

    void backlinks()
    {
        QFETCH(QString, title);
        QFETCH(QStringList, expected);
        SearchIndex index(wiki);
        QVERIFY(index.openForReading());
        QCOMPARE(index.linksTo(title), expected);
    }

    void backlinksSortedIgnoringCase()
    {
        QTemporaryDir dir;
        writeFile(dir.filePath("b"), "[[Cible]]");
        // This page links twice to the same target, once with a label and once without, but must
        // be listed once.
        writeFile(dir.filePath("A"), "[[Cible]]((vers la cible)) [[Cible]]");
        writeFile(dir.filePath("c"), "[[Cible]] [[Autre]]");
        // Spaces inside the brackets belong to the target. This page is therefore found under "
        // Cible " by its first link and under "Cible" by its second. The label holds parentheses
        // of its own, which must not upset the reading of the link.
        writeFile(dir.filePath("d"), "[[ Cible ]] [[Cible]]((label (parenthèse)))");
        SearchIndex index(dir.path());
        QVERIFY(index.openForWriting());
        QVERIFY(index.update().complete);
        QCOMPARE(index.linksTo("Cible"), (QStringList{"A", "b", "c", "d"}));
        QCOMPARE(index.linksTo(" Cible "), (QStringList{"d"}));
    }

    void reopeningSeesChangedRemovedAndNewPages()
    {
        QTemporaryDir dir;
        writeFile(dir.filePath("Haricots"), "Haricots verts à rames.");
        writeFile(dir.filePath("Poireaux"), "Poireaux d'hiver.");
        // Both texts are 24 bytes long, which the comparison below makes sure of. The change can
        // then be noticed only by the file's time.
        const QByteArray radis = "Radis de dix-huit jours.";
        const QByteArray changedRadis = "Radis de vingt-et-un jo.";
        QCOMPARE(changedRadis.size(), radis.size());
        writeFile(dir.filePath("Radis"), radis);
        {
            // The block ends the life of this writer before the next one is opened, since Xapian
            // allows one writer at a time on a database.
            SearchIndex index(dir.path());
            QVERIFY(index.openForWriting());
            const IndexUpdate first = index.update();
            QCOMPARE(first.pages, 3);
            QCOMPARE(first.indexed, 3);
        }
        // Same size, another text, an older time; a page removed; a page added; a sub-folder.
        const qint64 before = QFileInfo(dir.filePath("Radis")).lastModified().toSecsSinceEpoch();
        writeFile(dir.filePath("Radis"), changedRadis);
        // The new time is earlier than the indexed one. A check that looked only for files newer
        // than the index would miss this change, as happens when an old copy of a page is
        // restored.
        setModificationTime(dir.filePath("Radis"), before - 100);
        QVERIFY(QFile::remove(dir.filePath("Poireaux")));
        writeFile(dir.filePath("Carottes"), "Carottes de Nantes.");
        QVERIFY(QDir(dir.path()).mkdir("Dossier"));

        SearchIndex index(dir.path());
        QVERIFY(index.openForWriting());
        // Three pages remain: Haricots, Radis and Carottes. The last two are read again or for the
        // first time, Poireaux is removed, and the sub-folder counts as nothing.
        const IndexUpdate second = index.update();
        QCOMPARE(second.pages, 3);
        QCOMPARE(second.indexed, 2);
        QCOMPARE(second.removed, 1);
        QCOMPARE(titles(index.search("vingt", 10)), QStringList{"Radis"});
        QCOMPARE(titles(index.search("huit", 10)), QStringList{});
        QCOMPARE(titles(index.search("poireaux", 10)), QStringList{});
        QCOMPARE(titles(index.search("nantes", 10)), QStringList{"Carottes"});
        QCOMPARE(index.pageCount(), 3);

        // A second update straight afterwards must have nothing to do, which shows that the new
        // sizes and times were recorded.
        const IndexUpdate third = index.update();
        QCOMPARE(third.indexed, 0);
        QCOMPARE(third.removed, 0);
    }

    void theFreshnessCheckSeesEveryChange_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<bool>("needsUpdate");
        QTest::addColumn<int>("indexed");
        QTest::addColumn<int>("removed");
        QTest::newRow("nothing changed") << "none" << false << 0 << 0;
        QTest::newRow("same time, another size") << "size" << true << 1 << 0;
        QTest::newRow("same size, another time") << "time" << true << 1 << 0;
        QTest::newRow("a page removed") << "remove" << true << 0 << 1;
        QTest::newRow("a page added") << "add" << true << 1 << 0;
        // A rename is seen as one page that went and one that came, so it counts in both numbers.
        QTest::newRow("a page renamed") << "rename" << true << 1 << 1;
        QTest::newRow("a name differing by its last byte") << "lastByte" << true << 1 << 1;
        QTest::newRow("a page replaced by a folder") << "folder" << true << 0 << 1;
    }

    void theFreshnessCheckSeesEveryChange()
    {
        QFETCH(QString, change);
        QFETCH(bool, needsUpdate);
        QFETCH(int, indexed);
        QFETCH(int, removed);
        // Enough pages for names to share places in the table of names.
        QTemporaryDir dir;
        const int pages = 300;
        for (int i = 0; i < pages; ++i)
            writeFile(dir.filePath(QStringLiteral("Note %1").arg(i)), "Semis de radis.");
        const QString page = dir.filePath("Note 123");
        // A fixed time in the past, set before the index is built, so that the cases below can put
        // back exactly this time or move it by one second.
        setModificationTime(page, 1700000000);
        QVERIFY(buildIndex(dir.path()));

        if (change == "size") {
            writeFile(page, "Semis de radis roses.");
            // Writing the file gave it the current time. Putting the old one back leaves the size
            // as the only difference.
            setModificationTime(page, 1700000000);
        } else if (change == "time") {
            setModificationTime(page, 1700000001);
        } else if (change == "remove") {
            QVERIFY(QFile::remove(page));
        } else if (change == "add") {
            writeFile(dir.filePath("Note 300"), "Semis de radis.");
        } else if (change == "rename") {
            QVERIFY(QFile::rename(page, dir.filePath("Note cent vingt-trois")));
        } else if (change == "lastByte") {
            // The new name is as long as "Note 123" and shares all but its last byte, so a
            // comparison that stopped short would take the two for the same page.
            QVERIFY(QFile::rename(page, dir.filePath("Note 12_")));
        } else if (change == "folder") {
            QVERIFY(QFile::remove(page));
            QVERIFY(QDir(dir.path()).mkdir("Note 123"));
        }

        SearchIndex index(dir.path());
        QVERIFY(index.openForReading());
        // The quick check is asked first, on an object opened for reading. The same object is then
        // opened for writing, and the update must agree with what the check said.
        QCOMPARE(index.needsUpdate(), needsUpdate);
        QVERIFY(index.openForWriting());
        const IndexUpdate update = index.update();
        QCOMPARE(update.indexed, indexed);
        QCOMPARE(update.removed, removed);
        // Only plain files are pages: in the case of the folder, "Note 123" still exists but must
        // not be counted.
        QCOMPARE(index.pageCount(), QDir(dir.path()).entryList(QDir::Files).size());
        QVERIFY(!index.needsUpdate());
    }

    void aSaveIsSearchableAtOnce()
    {
        QTemporaryDir dir;
        writeFile(dir.filePath("Semis"), "Semer en avril.");
        writeFile(dir.filePath("Autre"), "Rien.");
        SearchIndex writer(dir.path());
        QVERIFY(writer.openForWriting());
        QVERIFY(writer.update().complete);
        SearchIndex reader(dir.path());
        QVERIFY(reader.openForReading());
        QCOMPARE(titles(reader.search("avril", 10)), QStringList{"Semis"});

        writeFile(dir.filePath("Semis"), "Semer en mars, voir [[Autre]].");
        // A saved page is indexed on its own, without a full update and without a call to commit
        // here. It must all the same be visible to the writer at once and to another reader once
        // that one reopens.
        QVERIFY(writer.indexPage("Semis"));
        QCOMPARE(titles(writer.search("mars", 10)), QStringList{"Semis"});
        // A Xapian reader keeps seeing the revision that it opened. Without this call the next
        // searches would still answer from the old text.
        QVERIFY(reader.reopen());
        QCOMPARE(titles(reader.search("mars", 10)), QStringList{"Semis"});
        QCOMPARE(titles(reader.search("avril", 10)), QStringList{});
        QCOMPARE(reader.linksTo("Autre"), QStringList{"Semis"});

        writeFile(dir.filePath("Nouvelle"), "Une page toute neuve.");
        QVERIFY(writer.indexPage("Nouvelle"));
        QVERIFY(QFile::remove(dir.filePath("Semis")));
        // Calling indexPage for a file that no longer exists takes the page out of the index, with
        // its words and its links. This is how a deletion reaches the index without a full update.
        QVERIFY(writer.indexPage("Semis"));
        QVERIFY(reader.reopen());
        QCOMPARE(titles(reader.search("neuve", 10)), QStringList{"Nouvelle"});
        QCOMPARE(titles(reader.search("mars", 10)), QStringList{});
        QCOMPARE(reader.linksTo("Autre"), QStringList{});
    }

    void theCacheHoldsTheIndexNotTheWiki()
    {
        const QString cache =
            QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
        const QString folder = SearchIndex::folderFor(wiki);
        QVERIFY2(folder.startsWith(cache + "/Halvek/Pluvo/"), qPrintable(folder));
        QVERIFY(QFileInfo(folder).isDir());
        QVERIFY(!QDir(folder).entryList(QDir::Files).isEmpty());
        // Hidden entries are listed too, so a lock or a temporary file written into the wiki would
        // make this fail.
        QCOMPARE(
            sorted(QDir(wiki).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot)),
            sorted({"Arrosage", "Courgettes", "Grelinette", "Paillage", "Salades", "Tomates",
                    "Été au jardin"}));

        // One folder per wiki, whatever path leads to it.
        QVERIFY(QFile::link(wiki, root.filePath("lien")));
        // The symbolic link and the path with ".." must be resolved before the folder is chosen.
        // Otherwise one wiki would have several indexes that are brought up to date separately.
        QCOMPARE(SearchIndex::folderFor(root.filePath("lien")), folder);
        QCOMPARE(SearchIndex::folderFor(wiki + "/../potager/"), folder);
        // This path does not exist, yet it must be given a folder of its own.
        QVERIFY(SearchIndex::folderFor(root.filePath("autre")) != folder);
    }

    void aDamagedIndexIsRebuilt_data()
    {
        QTest::addColumn<QString>("damage");
        QTest::newRow("files overwritten") << "garbage";
        QTest::newRow("files truncated") << "truncate";
        QTest::newRow("a file instead of the folder") << "file";
        QTest::newRow("files removed") << "empty";
    }

    void aDamagedIndexIsRebuilt()
    {
        QFETCH(QString, damage);
        QTemporaryDir dir;
        writeFile(dir.filePath("Fraises"), "Fraises des bois.");
        QVERIFY(buildIndex(dir.path()));
        const QString folder = SearchIndex::folderFor(dir.path());
        if (damage == "file") {
            QVERIFY(QDir(folder).removeRecursively());
            // An ordinary file now stands where the folder was, so the writer has to remove it
            // before it can create its index.
            writeFile(folder, "not an index");
        } else {
            for (const QString &name : QDir(folder).entryList(QDir::Files)) {
                const QString path = folder + "/" + name;
                if (damage == "garbage")
                    writeFile(path, QByteArray(8192, '\x5a'));
                else if (damage == "truncate")
                    writeFile(path, QByteArray());
                else
                    QVERIFY(QFile::remove(path));
            }
        }

        {
            // Reading a damaged index finds nothing but does not fail.
            SearchIndex reader(dir.path());
            // A damaged index may be refused or may open, depending on the damage, so the result
            // is not checked. What matters is that neither the search nor linksTo, which is called
            // in both cases, lets an exception out.
            if (reader.openForReading())
                reader.search("fraises", 10);
            reader.linksTo("Fraises");
        }
        SearchIndex index(dir.path());
        // Opening for writing must succeed whatever the damage, by starting a new index. The
        // update then fills it from the pages, which are the only source needed.
        QVERIFY2(index.openForWriting(), qPrintable(index.errorString()));
        QVERIFY(index.update().complete);
        QCOMPARE(titles(index.search("fraise", 10)), QStringList{"Fraises"});
        QVERIFY(QFileInfo(folder).isDir());
    }

    // Xapian opens the files of the index folder itself: a FIFO among them would hold a
    // reader or a writer for ever, and the window with it. Anything but plain files there is
    // refused by a reader and makes a writer build the index anew.
    void strangeFilesInTheIndexFolderAreNeverWaitedFor_data()
    {
        QTest::addColumn<QString>("name"); // in the index folder; empty: the folder itself
        QTest::addColumn<QString>("kind"); // fifo, folder
        QTest::newRow("a FIFO for its version file") << "iamglass"
                                                     << "fifo";
        QTest::newRow("a FIFO for a table") << "postlist.glass"
                                            << "fifo";
        QTest::newRow("a FIFO for its lock") << "flintlock"
                                             << "fifo";
        QTest::newRow("a folder for a table") << "termlist.glass"
                                              << "folder";
        QTest::newRow("a FIFO for the index folder") << ""
                                                     << "fifo";
    }

    void strangeFilesInTheIndexFolderAreNeverWaitedFor()
    {
        QFETCH(QString, name);
        QFETCH(QString, kind);
        QTemporaryDir dir;
        writeFile(dir.filePath("Fraises"), "Fraises des bois.");
        const auto makeStrange = [&](const QString &folder) {
            const QString path = name.isEmpty() ? folder : folder + "/" + name;
            // Checks that the file is there before it is replaced. If the index's files had other
            // names, the test would otherwise put a FIFO where nothing looks.
            QVERIFY2(QFileInfo::exists(path), qPrintable(path));
            if (name.isEmpty())
                QVERIFY(QDir(path).removeRecursively());
            else
                QVERIFY(QFile::remove(path));
            const QByteArray file = QFile::encodeName(path);
            // A failed check inside this lambda leaves only the lambda. That is why each call is
            // followed by a look at currentTestFailed, which stops the test itself.
            QCOMPARE(kind == "fifo" ? ::mkfifo(file.constData(), 0644)
                                    : ::mkdir(file.constData(), 0755),
                     0);
        };

        // The command line (killed after a minute when it hangs) answers.
        QTemporaryDir cache;
        QCOMPARE(runSearch({dir.path(), "fraises"}, cache.path()).exitCode, 0);
        // The tool has a cache of its own, so its folder is not the one that folderFor gives in
        // this process. It is found by listing, and there must be exactly one because the cache
        // was empty before the run.
        const QDir indexes(cache.path() + "/Halvek/Pluvo/search");
        const QStringList found = indexes.entryList(QDir::Dirs | QDir::NoDotAndDotDot);
        QCOMPARE(found.size(), 1);
        makeStrange(indexes.filePath(found.first()));
        if (QTest::currentTestFailed())
            return;
        const Run run = runSearch({dir.path(), "fraises"}, cache.path());
        // The tool must get over the strange file by itself: it builds the index anew and gives
        // the same answer as a first run.
        QVERIFY2(run.exitCode == 0, qPrintable(run.err));
        QCOMPARE(run.lines, QStringList{"Fraises"});

        // A reader of the window refuses the index without waiting; a writer builds it anew.
        // (Should one open the FIFO all the same, a writer lets it go after a few seconds.)
        QVERIFY(buildIndex(dir.path()));
        const QString folder = SearchIndex::folderFor(dir.path());
        makeStrange(folder);
        if (QTest::currentTestFailed())
            return;
        const QString strange = name.isEmpty() ? folder : folder + "/" + name;
        FifoWriter writer(strange);
        SearchIndex reader(dir.path());
        QVERIFY(!reader.openForReading());
        // The message names the exact path and what was expected there: a folder when the index
        // folder itself was replaced, otherwise a plain file.
        QCOMPARE(reader.errorString(),
                 QStringLiteral("index de recherche inutilisable : « %1 » n'est pas un %2")
                     .arg(strange, name.isEmpty() ? "dossier" : "fichier ordinaire"));
        SearchIndex index(dir.path());
        QVERIFY2(index.openForWriting(), qPrintable(index.errorString()));
        QVERIFY(index.update().complete);
        QCOMPARE(titles(index.search("fraises", 10)), QStringList{"Fraises"});
        writer.stop();
    }

    // A page whose file cannot be read is indexed by its title; the rename, which takes from
    // the index which pages it need not read, is told that the index does not know it. It is
    // not read again until it changes: an update finds nothing to do.
    void anUnreadablePageIsNotTakenAsKnown()
    {
        QTemporaryDir dir;
        writeFile(dir.filePath("Ail"), "Ail rose.");
        makeUnreadablePage(dir.filePath("Illisible"), "read error");
        QVERIFY(buildIndex(dir.path()));
        SearchIndex index(dir.path());
        QVERIFY(index.openForReading());
        // Although the page could not be read, the index counts as up to date. If it did not, each
        // opening of the wiki would try the same file again.
        QVERIFY(!index.needsUpdate());
        QCOMPARE(index.pageCount(), 2);
        QHash<QByteArray, QByteArray> stamps;
        QVERIFY(index.indexedStamps(&stamps));
        // Only the page that was really read has a stamp here, whereas the page count above
        // includes both.
        QCOMPARE(stamps.keys(), QList<QByteArray>{"Ail"});
        QCOMPARE(titles(index.search("illisible", 10)), QStringList{"Illisible"});
    }

    void unreadableWikiKeepsTheIndex()
    {
        QTemporaryDir dir;
        writeFile(dir.filePath("Ail"), "Ail rose.");
        QVERIFY(buildIndex(dir.path()));
        const QString moved = dir.path() + "-moved";
        QVERIFY(QDir().rename(dir.path(), moved));
        SearchIndex index(dir.path());
        QVERIFY(index.openForWriting());
        // A missing folder must not be taken for a wiki without pages, as that would remove
        // everything from the index. The update reports that it is not complete and leaves what it
        // had.
        QVERIFY(!index.update().complete);
        QCOMPARE(titles(index.search("ail", 10)), QStringList{"Ail"});
        // Puts the folder back under the name that QTemporaryDir knows, so that it is deleted at
        // the end.
        QVERIFY(QDir().rename(moved, dir.path()));
    }

    void visibleText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("visible");
        // Each tag becomes one space, so the words on either side of it do not join: "Titre" and
        // "x" stay two words.
        QTest::newRow("tags") << "<h2>Titre</h2>x<br/>"
                              << " Titre x ";
        // A less-than sign followed by a space or a digit does not begin a tag and stays in the
        // text.
        QTest::newRow("a lone less-than") << "a < b et 3<4"
                                          << "a < b et 3<4";
        QTest::newRow("unclosed tag") << "a <b et c"
                                      << "a <b et c";
        // Decimal 233 and hexadecimal E9 are the same character, é. A name that is not known is
        // kept as it was written.
        QTest::newRow("entities") << "&lt;&amp;&#233;&#xE9;&inconnu;"
                                  << "<&éé&inconnu;";
        // Without a label the target is shown; with one, the label takes its place. Spaces stand
        // for the brackets, hence the three in a row: one after the first link, the one between
        // the links, and one before the label.
        QTest::newRow("links") << "[[Page]] [[Cible]]((le label))"
                               << " Page   le label ";
        // A label must follow the link at once. After a space, the double parentheses are ordinary
        // text.
        QTest::newRow("no label after a space") << "[[a]] ((b))"
                                                << " a  ((b))";
        QTest::newRow("empty link") << "[[]]"
                                    << "[[]]";
        QTest::newRow("markers") << "a\n##body##\nb"
                                 << "a\n \nb";
        // The first two brackets open the link, and the third belongs to its target.
        QTest::newRow("nested brackets") << "[[[a]]"
                                         << " [a ";
        QTest::newRow("bracket runs") << "[[[[x]y]]"
                                      << "[[[[x]y]]";
        // The first label is never closed, so its text stays as written. The search for its end
        // must not swallow the second link, whose own label is still recognised.
        QTest::newRow("label after a failed label") << "[[a]]((b) [[c]]((d))"
                                                    << " a ((b)  d ";
    }

    void visibleText()
    {
        QFETCH(QString, text);
        QFETCH(QString, visible);
        // The leading colons are needed: inside the class, the name alone means this test method
        // and not the function under test.
        QCOMPARE(::visibleText(text), visible);
    }

    void commandLine_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<QString>("error");
        // Qt Test runs initTestCase before the data functions, so the path is already set when
        // these rows are built.
        const QString w = wiki;
        QTest::newRow("found, best first")
            << QStringList{w, "courgette"} << 0 << QStringList{"Courgettes", "Paillage"} << "";
        QTest::newRow("several words") << QStringList{w, "tomate", "cerise"} << 0
                                       << QStringList{"Tomates", "Courgettes"} << "";
        QTest::newRow("limit") << QStringList{"--limit", "1", w, "courgette"} << 0
                               << QStringList{"Courgettes"} << "";
        // The codes checked here are 0 for results, 1 for none, 2 for a wrong call and 3 when some
        // file names are not valid. Scripts can thus tell an empty result from an error.
        QTest::newRow("nothing found") << QStringList{w, "artichaut"} << 1 << QStringList{} << "";
        QTest::newRow("links to") << QStringList{"--links-to", "Paillage", w} << 0
                                  << QStringList{"Été au jardin"} << "";
        QTest::newRow("nothing links to")
            << QStringList{"--links-to", "Grelinette", w} << 1 << QStringList{} << "";
        QTest::newRow("missing folder")
            << QStringList{w + "/absent", "x"} << 2 << QStringList{} << "n'existe pas";
        QTest::newRow("not a folder")
            << QStringList{w + "/Tomates", "x"} << 2 << QStringList{} << "n'est pas un dossier";
        QTest::newRow("no query") << QStringList{w} << 2 << QStringList{} << "voir --help";
        QTest::newRow("bad limit")
            << QStringList{"--limit", "zéro", w, "x"} << 2 << QStringList{} << "--limit";
        QTest::newRow("unknown option")
            << QStringList{"--nope", w, "x"} << 2 << QStringList{} << "voir --help";
        // Once the folder is given, the arguments are words of the query, so a leading dash means
        // exclusion and not an option.
        QTest::newRow("-word after the folder excludes it")
            << QStringList{w, "courgette", "-juillet"} << 0 << QStringList{"Courgettes"} << "";
        QTest::newRow("-word first after the folder")
            << QStringList{w, "-juillet", "courgette"} << 0 << QStringList{"Courgettes"} << "";
        QTest::newRow("-- before the folder still works")
            << QStringList{"--", w, "courgette", "-juillet"} << 0 << QStringList{"Courgettes"}
            << "";
        // Here "--limit" and "1" come after the folder and must not cut the list: both pages are
        // printed, whereas the same option before the folder gives one.
        QTest::newRow("options after the folder are words")
            << QStringList{w, "courgette", "--limit", "1"} << 0
            << QStringList{"Courgettes", "Paillage"} << "";
        QTest::newRow("a word no page holds: the best pages")
            << QStringList{w, "courgette", "potiron"} << 0 << QStringList{"Courgettes", "Paillage"}
            << "";
        // The suggestion goes to the error output and the code stays 1, so a program that reads
        // the standard output receives no title.
        QTest::newRow("typo: a suggestion")
            << QStringList{w, "pailis"} << 1 << QStringList{} << "Vouliez-vous dire : paillis";
        // With this option the corrected word is searched at once, hence the code 0 and the
        // titles. The error output still tells which word was used.
        QTest::newRow("typo with --suggest")
            << QStringList{"--suggest", w, "pailis"} << 0
            << QStringList{"Paillage", "Été au jardin"} << "Recherche de : paillis";
        // Files that are no pages were not searched: the results, a note and its own code.
        const QString one = "pluvo-search : 1 fichier du dossier a un nom qui n'est pas valide "
                            "dans l'encodage du système : il n'est pas une page du wiki.\n";
        const QString two = "pluvo-search : 2 fichiers du dossier ont un nom qui n'est pas "
                            "valide dans l'encodage du système : ils ne sont pas des pages du "
                            "wiki.\n";
        // The results are printed as usual, but the code becomes 3 instead of 0, so a caller knows
        // that part of the folder was not searched.
        QTest::newRow("a name not valid in the locale")
            << QStringList{oneNameNotValid, "tomate"} << 3 << QStringList{"Tomates", "Semis"}
            << one;
        // Code 3 also takes the place of 1: that files were left out is told before the fact that
        // nothing was found.
        QTest::newRow("names not valid in the locale, nothing found")
            << QStringList{twoNamesNotValid, "artichaut"} << 3 << QStringList{} << two;
        QTest::newRow("names not valid in the locale, links to")
            << QStringList{"--links-to", "Tomates", twoNamesNotValid} << 3 << QStringList{"Semis"}
            << two;
    }

    void commandLine()
    {
        QFETCH(QStringList, arguments);
        QFETCH(int, exitCode);
        QFETCH(QStringList, lines);
        QFETCH(QString, error);
        // Each row has an empty cache, so its first run is forced to build the index and its
        // second one can use it.
        QTemporaryDir cache;
        // The first run writes the index, the second only reads it: both say the same.
        for (const char *index : {"written", "read"}) {
            const Run run = runSearch(arguments, cache.path());
            QVERIFY2(run.exitCode == exitCode,
                     qPrintable(QStringLiteral("index %1: code %2").arg(index).arg(run.exitCode)));
            QCOMPARE(run.lines, lines);
            QVERIFY2(run.err.contains(error), qPrintable(run.err));
            // The check above holds for an empty expected text whatever was printed. This one
            // closes the gap: the error output must be empty exactly when no message is expected.
            QCOMPARE(run.err.isEmpty(), error.isEmpty());
        }
    }

    void commandLineUsesTheWindowsIndex()
    {
        QTemporaryDir dir;
        writeFile(dir.filePath("Basilic"), "Basilic en pot.");
        // The tool is given this process's own cache folder, so both must come to the same index
        // folder for the same wiki.
        const QString cache =
            QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
        // Makes sure that no index exists yet, so the folder seen after the run can only come from
        // the tool.
        QVERIFY(!QFileInfo::exists(SearchIndex::folderFor(dir.path())));
        Run run = runSearch({dir.path(), "basilic"}, cache);
        QCOMPARE(run.exitCode, 0);
        QVERIFY(QFileInfo(SearchIndex::folderFor(dir.path())).isDir());

        // While the window writes the index, the tool searches what it holds.
        SearchIndex writer(dir.path());
        // The writer stays open, and holds the lock, while the tool runs. The tool cannot update
        // the index then, but must still answer from it instead of failing or waiting.
        QVERIFY(writer.openForWriting());
        run = runSearch({dir.path(), "pot"}, cache);
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(run.lines, QStringList{"Basilic"});
    }

    void commandLineUnusableIndex()
    {
        QTemporaryDir cache;
        // The cache folder is a plain file here, so no folder can be created below it, whatever
        // the rights of the user.
        writeFile(cache.filePath("fichier"), "");
        const Run run = runSearch({wiki, "tomate"}, cache.filePath("fichier"));
        QCOMPARE(run.exitCode, 2);
        QVERIFY2(run.err.contains("index de recherche inutilisable"), qPrintable(run.err));
    }

    void commandLineOnAFullDisk()
    {
        // No room to write an index: an error, and no crash.
        QTemporaryDir cache;
        // No file that the tool writes may grow past 4096 bytes, which is too little for an index.
        // Code 2 rather than -1 also shows that the tool ended by itself.
        Run run = runSearch({wiki, "tomate"}, cache.path(), 4096);
        QCOMPARE(run.exitCode, 2);
        QVERIFY2(run.err.contains("pas assez de place"), qPrintable(run.err));
        // An index written before is searched as it is, with a warning, when a page changed.
        QTemporaryDir dir;
        writeFile(dir.filePath("Tomates"), "Tomate cerise.");
        // Without a limit this run writes a complete index, which the limited run below will find.
        QCOMPARE(runSearch({dir.path(), "tomate"}, cache.path()).exitCode, 0);
        writeFile(dir.filePath("Poivrons"), "Poivrons rouges.");
        // The new page makes the index out of date, and the limit keeps it from being updated. The
        // old index can still answer for Tomates, so the code is 0, and the warning tells that
        // changes may be missing.
        run = runSearch({dir.path(), "cerise"}, cache.path(), 4096);
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(run.lines, QStringList{"Tomates"});
        QVERIFY2(run.err.contains("non mis à jour"), qPrintable(run.err));
    }

    void aDiskWithRoomForPartOfTheWorstCase()
    {
        // 8 MB of text: the worst case of its index is more than the room (twice the file size
        // limit), each batch's worst case is not. The index is written batch after batch.
        QTemporaryDir dir;
        QTemporaryDir cache;
        const QByteArray line = "Semis de tomates en pleine terre, arrosage du matin.\n";
        for (int i = 0; i < 8; ++i) {
            // The line is 53 bytes long, so the whole division gives 18,867 copies, or 999,951
            // bytes. Eight such pages make up the 8 MB.
            QByteArray text = line.repeated(1000000 / line.size());
            // Only the last page made holds this word. Finding it shows that the indexing went on
            // to the page that has it and did not stop when the first batch was written.
            if (i == 7)
                text += "Et des courgettes.\n";
            writeFile(dir.filePath(QStringLiteral("Page %1").arg(i)), text);
        }
        const Run run = runSearch({dir.path(), "courgettes"}, cache.path(), 50 * 1000 * 1000);
        QVERIFY2(run.exitCode == 0, qPrintable(run.err));
        QCOMPARE(run.lines, QStringList{"Page 7"});
    }

    void aFirstIndexInPartsHoldsWhatOneWriterWrites_data()
    {
        QTest::addColumn<int>("pages");
        QTest::addColumn<int>("writers");
        QTest::newRow("two writers") << 60 << 2;
        // 61 pages cannot be split equally among three writers: 20 each leaves one over, which
        // must be neither lost nor indexed twice.
        QTest::newRow("three writers, pages not shared evenly") << 61 << 3;
        QTest::newRow("four writers") << 97 << 4;
        // Eight writers for three pages: the split must cope with writers that would have nothing
        // to do.
        QTest::newRow("more writers than pages") << 3 << 8;
    }

    void aFirstIndexInPartsHoldsWhatOneWriterWrites()
    {
        QFETCH(int, pages);
        QFETCH(int, writers);
        QTemporaryDir dir;
        makeVariedWiki(dir.path(), pages);
        // Builds a first index from nothing with the given number of writers and returns its
        // contents as text. The old folder is removed first, because an existing index would only
        // be updated and the parts would not be used.
        auto firstIndex = [&](int writerCount, IndexUpdate *update) {
            QDir(SearchIndex::folderFor(dir.path())).removeRecursively();
            SearchIndex index(dir.path());
            index.setFirstIndexWriters(writerCount, 2);
            if (!index.openForWriting())
                return QStringList{index.errorString()};
            *update = index.update();
            // The index is closed before Xapian reads its folder directly, so what is compared is
            // what was really written.
            index.close();
            return indexContents(SearchIndex::folderFor(dir.path()));
        };
        IndexUpdate one;
        // One writer gives the reference. Any number of writers must give the same page numbers,
        // positions and frequencies, so how the work was shared cannot be seen in the result.
        const QStringList byOne = firstIndex(1, &one);
        IndexUpdate several;
        const QStringList bySeveral = firstIndex(writers, &several);
        QVERIFY(several.complete);
        QCOMPARE(several.indexed, pages);
        // The sizes are compared first, which also keeps the loop below within both lists.
        // Comparing line by line then shows which entry differs.
        QCOMPARE(bySeveral.size(), byOne.size());
        for (int i = 0; i < byOne.size(); ++i)
            QCOMPARE(bySeveral.at(i), byOne.at(i));
        QCOMPARE(partFolders(SearchIndex::folderFor(dir.path())), QStringList());
        QCOMPARE(sorted(search(dir.path(), "occupé")).size(),
                 sorted(search(dir.path(), "occupee")).size());
    }

    void aFirstIndexInPartsStoppedIsTakenUpAgain_data()
    {
        QTest::addColumn<int>("stopAt");
        QTest::newRow("in the first part") << 5;
        QTest::newRow("in another part") << 60;
    }

    void aFirstIndexInPartsStoppedIsTakenUpAgain()
    {
        // Stopped (the window closed), the index keeps what it wrote itself and drops the other
        // parts; the next update indexes the rest, and the index holds what one writer writes.
        QFETCH(int, stopAt);
        QTemporaryDir dir;
        makeVariedWiki(dir.path(), 120);
        const QString folder = SearchIndex::folderFor(dir.path());
        QDir(folder).removeRecursively();
        {
            SearchIndex index(dir.path());
            index.setFirstIndexWriters(1, 2);
            QVERIFY(index.openForWriting());
            QVERIFY(index.update().complete);
        }
        // The reference is taken from an index that was never interrupted. The folder is then
        // removed, so the second build is a first index too.
        const QStringList byOne = indexContents(folder);
        QDir(folder).removeRecursively();
        {
            SearchIndex index(dir.path());
            index.setFirstIndexWriters(2, 2);
            QVERIFY(index.openForWriting());
            // The update stops as soon as the callback returns false. With a limit of 5, it is
            // told to stop at the first call that reports five or more pages done.
            const IndexUpdate stopped = index.update([&](int done, int) { return done < stopAt; });
            QVERIFY(!stopped.complete);
            QVERIFY(stopped.indexed < 120);
            QCOMPARE(partFolders(folder), QStringList());
        }
        // What was kept can be used before the work is finished: each page names "Jardin" in a
        // link, so a single page kept is enough for a result.
        QVERIFY(!search(dir.path(), "jardin").isEmpty());
        SearchIndex index(dir.path());
        index.setFirstIndexWriters(2, 2);
        QVERIFY(index.openForWriting());
        QVERIFY(index.update().complete);
        index.close();
        // The interrupted and resumed index must equal the uninterrupted one down to its page
        // numbers, so the second update has to carry on in the same order.
        QCOMPARE(indexContents(folder), byOne);
    }

    void aPageSavedDuringTheFirstIndexIsThereOnce_data()
    {
        QTest::addColumn<int>("writers");
        QTest::addColumn<int>("savedPage");
        QTest::newRow("one writer, a page not read yet") << 1 << 100;
        QTest::newRow("in parts, a page of the first part") << 2 << 10;
        QTest::newRow("in parts, a page of another part") << 2 << 100;
    }

    void aPageSavedDuringTheFirstIndexIsThereOnce()
    {
        // A page saved while the first index is written is indexed at once (the window does
        // so); the update that reaches it afterwards must neither add it a second time nor put
        // back the text it may have read before the save.
        QFETCH(int, writers);
        QFETCH(int, savedPage);
        QTemporaryDir dir;
        const auto title = [](int i) {
            // Numbers are padded to three digits, so 7 becomes "Page 007" and the order of the
            // names is that of the numbers. This is what lets the rows say in which part a page
            // lies.
            return QStringLiteral("Page %1").arg(i, 3, 10, QChar('0'));
        };
        for (int i = 0; i < 120; ++i)
            writeFile(dir.filePath(title(i)),
                      QString("Semis numéro %1 de carottes.").arg(i).toUtf8());
        QDir(SearchIndex::folderFor(dir.path())).removeRecursively();
        SearchIndex index(dir.path());
        index.setFirstIndexWriters(writers, 2);
        QVERIFY(index.openForWriting());
        bool saved = false;
        const IndexUpdate update = index.update([&](int done, int) {
            // The save happens in the middle of the update, from its own callback, and only once
            // it has succeeded is it not tried again. Waiting for three pages makes sure that the
            // update is under way.
            if (done >= 3 && !saved) {
                writeFile(dir.filePath(title(savedPage)), "Récolte de potirons.");
                saved = index.indexPage(title(savedPage));
            }
            return true;
        });
        QVERIFY(saved);
        QVERIFY(update.complete);
        // A page added twice would make this 121.
        QCOMPARE(index.pageCount(), 120);
        QCOMPARE(titles(index.search("potirons", 100)), QStringList{title(savedPage)});
        // The saved page no longer speaks of carrots, so 119 of the 120 remain. A count of 120
        // would mean that the text read before the save had been put back.
        QCOMPARE(index.search("carottes", 200).size(), 119);
        index.close();
        QCOMPARE(search(dir.path(), "potirons"), QStringList{title(savedPage)});
    }

    void aFirstIndexInPartsOnAFullDisk()
    {
        // The parts cannot be written: the update fails cleanly, leaves no part behind, and the
        // index is written whole once there is room.
        QTemporaryDir dir;
        makeVariedWiki(dir.path(), 400);
        const QString folder = SearchIndex::folderFor(dir.path());
        QDir(folder).removeRecursively();
        struct rlimit saved;
        QCOMPARE(getrlimit(RLIMIT_FSIZE, &saved), 0);
        // The index is written by this process itself here, so the signal must be ignored in the
        // test program. Otherwise the first write past the limit would end all the tests.
        const auto previous = std::signal(SIGXFSZ, SIG_IGN);
        IndexUpdate update;
        QString error;
        {
            SearchIndex index(dir.path());
            index.setFirstIndexWriters(2, 2);
            QVERIFY(index.openForWriting());
            struct rlimit small = saved;
            // Only the soft limit is lowered. The hard one stays as it was, which lets the process
            // raise the limit again below.
            small.rlim_cur = 64 * 1024;
            // The limit comes after the index was opened, so it is the update that meets the lack
            // of room and not the opening.
            QCOMPARE(setrlimit(RLIMIT_FSIZE, &small), 0);
            update = index.update();
            error = index.errorString();
            // The limit is lifted before the block ends, so neither the closing of the index nor
            // the following tests run under it.
            QCOMPARE(setrlimit(RLIMIT_FSIZE, &saved), 0);
        }
        std::signal(SIGXFSZ, previous);
        QVERIFY(!update.complete);
        QVERIFY(!error.isEmpty());
        QCOMPARE(partFolders(folder), QStringList());
        QVERIFY(buildIndex(dir.path()));
        // "mot399" stands only in the last of the 400 pages, so finding it shows that the later
        // build had all the room it needed.
        QCOMPARE(search(dir.path(), "mot399"), QStringList{"Note 399"});
        QCOMPARE(partFolders(folder), QStringList());
    }

    void aReaderSeesTheIndexAfterItsCompaction_data()
    {
        QTest::addColumn<int>("pages");
        QTest::addColumn<int>("writers");
        QTest::newRow("first index in parts") << 60 << 2;
        QTest::newRow("first index by one writer, compacted") << 1500 << 1;
    }

    void aReaderSeesTheIndexAfterItsCompaction()
    {
        // The window's reader opened the empty index before the first index was written,
        // then compacted into a folder put in the place of the index's.
        QFETCH(int, pages);
        QFETCH(int, writers);
        QTemporaryDir dir;
        makeVariedWiki(dir.path(), pages);
        QByteArray filler;
        // Makes 400 words whose numbers are multiples of 7919, from mot0 to mot3159681. None of
        // them is mot42, so the search at the end still has a single page to find.
        for (int i = 0; i < 400; ++i)
            filler += " mot" + QByteArray::number(i * 7919);
        // Only the large case gets the added words, to make its index big. The page number is
        // joined to the last of them, so that word differs from page to page.
        if (pages > 100) {
            for (int p = 0; p < pages; ++p)
                writeFile(dir.filePath(QStringLiteral("Note %1").arg(p)),
                          readFile(dir.filePath(QStringLiteral("Note %1").arg(p))) + filler +
                              QByteArray::number(p));
        }
        QDir(SearchIndex::folderFor(dir.path())).removeRecursively();
        SearchIndex writer(dir.path());
        writer.setFirstIndexWriters(writers, 2);
        QVERIFY(writer.openForWriting());
        SearchIndex reader(dir.path());
        // The reader is opened between the writer's opening and its update. The index exists but
        // is empty then, which is the state that a window finds for a new wiki.
        QVERIFY(reader.openForReading());
        QCOMPARE(reader.pageCount(), 0);
        QVERIFY(writer.update().complete);
        // The files that the reader holds open belong to a folder that has been replaced since.
        // Reopening must therefore go by the path again, or the reader would go on seeing no
        // pages.
        QVERIFY(reader.reopen());
        QCOMPARE(reader.pageCount(), pages);
        QCOMPARE(titles(reader.search("mot42", 10)), QStringList{"Note 42"});
    }

    void partsLeftByAStoppedProgramAreRemoved()
    {
        QTemporaryDir dir;
        makeVariedWiki(dir.path(), 10);
        const QString folder = SearchIndex::folderFor(dir.path());
        QVERIFY(buildIndex(dir.path()));
        // Imitates what a program stopped in the middle of a first index leaves: a part folder
        // with an unfinished file beside a complete index.
        QVERIFY(QDir().mkpath(folder + ".part3"));
        writeFile(folder + ".part3/postlist.glass", "partial");
        // A new page gives the second build real work, so the test also shows that the removal of
        // the leftover does not disturb an update.
        writeFile(dir.filePath("Note 10"), "Une note de plus.");
        QVERIFY(buildIndex(dir.path()));
        QCOMPARE(partFolders(folder), QStringList());
        QCOMPARE(search(dir.path(), "plus"), QStringList{"Note 10"});
    }

    void aSearchWritesNothing()
    {
        QTemporaryDir dir;
        QTemporaryDir cache;
        writeFile(dir.filePath("Fèves"), "Fèves semées en novembre.");
        writeFile(dir.filePath("Pois"), "Pois ramés.");
        QCOMPARE(runSearch({dir.path(), "fèves"}, cache.path()).exitCode, 0);
        // folderFor answers for this process's cache. The tool uses another one but names the
        // index folder in the same way, so exchanging the start of the path gives the tool's
        // folder.
        const QString folder =
            SearchIndex::folderFor(dir.path())
                .replace(QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation),
                         cache.path());
        const QStringList before = folderState(folder);
        QVERIFY(!before.isEmpty());
        // Lets the clock move on, so a file written again by the runs below would have another
        // time in milliseconds than the one recorded.
        QTest::qWait(20);
        // Whether anything is found does not matter here: any code from 0 upwards means that the
        // tool ran to its normal end, and -1 that it did not.
        for (const QString &query : {"fèves", "pois -fèves", "absent", "fèves*"})
            QVERIFY(runSearch({dir.path(), query}, cache.path()).exitCode >= 0);
        QCOMPARE(folderState(folder), before);

        // A page changed: then the index is written.
        writeFile(dir.filePath("Pois"), "Pois ramés, semés en mars.");
        Run run = runSearch({dir.path(), "mars"}, cache.path());
        QCOMPARE(run.lines, QStringList{"Pois"});
        // The counterpart of the check above: it shows that folderState does notice a written
        // index, so the earlier equality means something.
        QVERIFY(folderState(folder) != before);
    }

    void aSearchInTheWindowWritesNothing()
    {
        QTemporaryDir dir;
        writeFile(dir.filePath("Fèves"), "Fèves semées en novembre.");
        QVERIFY(buildIndex(dir.path()));
        const QStringList before = folderState(SearchIndex::folderFor(dir.path()));
        {
            // What the window's worker does when it opens a wiki whose pages did not change.
            SearchIndex index(dir.path());
            QVERIFY(index.openForWriting());
            QVERIFY(!index.needsUpdate());
            const IndexUpdate update = index.update();
            QCOMPARE(update.indexed, 0);
            QCOMPARE(titles(index.search("fèves", 10)), QStringList{"Fèves"});
            // A commit with nothing to write succeeds and must leave the files alone, as the
            // comparison after this block checks.
            QVERIFY(index.commit());
        }
        QCOMPARE(folderState(SearchIndex::folderFor(dir.path())), before);
    }

    void anIndexOfAnOlderFormatIsRebuilt()
    {
        QTemporaryDir dir;
        writeFile(dir.filePath("Ail"), "Ail rose de Lautrec.");
        QVERIFY(buildIndex(dir.path()));
        {
            // The number is changed through Xapian directly, in a block of its own, so that the
            // lock is released before SearchIndex opens the folder.
            Xapian::WritableDatabase db(
                QFile::encodeName(SearchIndex::folderFor(dir.path())).toStdString(),
                Xapian::DB_OPEN);
            db.set_metadata("pluvo-format", "1");
            db.commit();
        }
        SearchIndex reader(dir.path());
        // A reader cannot rebuild anything, so it refuses the index and says why. Only opening for
        // writing replaces it.
        QVERIFY(!reader.openForReading());
        QVERIFY(reader.errorString().contains("version précédente"));
        SearchIndex index(dir.path());
        QVERIFY(index.openForWriting());
        // The page itself did not change. That it is indexed all the same shows that the old index
        // was thrown away and not just updated.
        QCOMPARE(index.update().indexed, 1);
        // The reader that was refused can be used again: a failed opening leaves it able to open
        // the new index.
        QVERIFY(reader.openForReading());
        QCOMPARE(titles(reader.search("ail", 10)), QStringList{"Ail"});
    }

    void hugePagesAreIndexedByTheirStart_data()
    {
        QTest::addColumn<qint64>("size");
        // The size is past the 2,147,483,647 that a 32-bit int can hold. The cast comes first, so
        // the product is computed in 64 bits.
        QTest::newRow("2.5 GB") << qint64(2500) * 1024 * 1024;
        QTest::newRow("17 GB") << qint64(17) * 1024 * 1024 * 1024;
    }

    void hugePagesAreIndexedByTheirStart()
    {
        QFETCH(qint64, size);
        QTemporaryDir dir;
        QTemporaryDir cache;
        writeFile(dir.filePath("Radis"), "Radis roses.");
        writeFile(dir.filePath("disque.img"), "Sauvegarde du disque entier.\n");
        QFile image(dir.filePath("disque.img"));
        // Lengthening a file this way adds zero bytes. On file systems with sparse files they take
        // almost no room, so the test does not need a disk of that size.
        QVERIFY(image.resize(size));

        // The command line.
        Run run = runSearch({dir.path(), "sauvegarde"}, cache.path());
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(run.lines, QStringList{"disque.img"});
        QCOMPARE(runSearch({dir.path(), "radis"}, cache.path()).lines, QStringList{"Radis"});

        // The window's index: the page is said to be partial, in the update and the excerpt.
        SearchIndex index(dir.path());
        QVERIFY(index.openForWriting());
        const IndexUpdate update = index.update();
        QVERIFY(update.complete);
        // The update succeeds although it did not read the whole page, and lists the page by name
        // so that the user can be told.
        QCOMPARE(update.partial, QStringList{"disque.img"});
        const QVector<SearchHit> hits = index.search("sauvegarde", 10);
        QCOMPARE(hits.size(), 1);
        QVERIFY(hits.first().partial);
        QVERIFY2(hits.first().snippet.contains("<b>Sauvegarde</b>"),
                 qPrintable(hits.first().snippet));
        QVERIFY2(hits.first().snippet.contains("page trop grande"),
                 qPrintable(hits.first().snippet));
    }

    // Runs of letters longer than any word: an encoded picture, a pasted key, a line of one
    // letter. Xapian refuses terms past 245 bytes; one such run used to keep the whole index from
    // being written, for the window and the command line.
    void runsLongerThanAnyWordAreSkipped_data()
    {
        QTest::addColumn<QByteArray>("run");
        QTest::newRow("300 letters") << QByteArray(300, 'a');
        // Eight times 32 characters make 256 bytes in one run, past the 245 of a term.
        QTest::newRow("250 digits and letters")
            << QByteArray("iVBORw0KGgoAAAANSUhEUgAAAAEAAAAB").repeated(8);
        // Each é takes two bytes in UTF-8, so 130 letters make 260 bytes. This run would slip past
        // a limit that counted letters instead of bytes.
        QTest::newRow("accented, 130 letters") << QString(130, QChar(0xe9)).toUtf8();
        // 60 times 4 plus 3 makes 243 bytes, although each part has only three letters. A compound
        // is also searchable as a whole, so the length of the joined word matters here and not
        // only that of its parts.
        QTest::newRow("a compound of 60 parts") << QByteArray("mot-").repeated(60) + "fin";
        QTest::newRow("300,001 letters, too long to edit") << QByteArray(300001, 'a');
    }

    void runsLongerThanAnyWordAreSkipped()
    {
        QFETCH(QByteArray, run);
        QTemporaryDir dir;
        QTemporaryDir cache;
        makeWiki(dir.path());
        // The words looked for stand after the long run, so finding them shows that only the run
        // was skipped and that the rest of the page was read.
        writeFile(dir.filePath("Clé"), "Clé publique : " + run + " copiée du serveur.");

        const Run tool = runSearch({dir.path(), "serveur"}, cache.path());
        // The run is skipped without a message, and the code stays 0.
        QCOMPARE(tool.err, QString());
        QCOMPARE(tool.exitCode, 0);
        QCOMPARE(tool.lines, QStringList{"Clé"});

        SearchIndex index(dir.path());
        QVERIFY(index.openForWriting());
        QVERIFY(index.update().complete);
        QCOMPARE(titles(index.search(QStringLiteral("copiée"), 10)), QStringList{"Clé"});
        // The other pages must be found as in a wiki without such a run, in the same order as in
        // the queries above.
        QCOMPARE(titles(index.search(QStringLiteral("courgettes"), 10)),
                 (QStringList{"Courgettes", "Paillage"}));
    }

    void aFailedCommitIsSurvived_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::newRow("cache folder removed") << "removed";
        QTest::newRow("a file instead of the cache folder") << "file";
    }

    void aFailedCommitIsSurvived()
    {
        QFETCH(QString, fault);
        QTemporaryDir dir;
        for (int i = 0; i < 60; ++i)
            writeFile(dir.filePath(QString("Page %1").arg(i)),
                      QString("Semis numéro %1 de carottes.").arg(i).toUtf8());
        const QString folder = SearchIndex::folderFor(dir.path());
        {
            SearchIndex index(dir.path());
            QVERIFY(index.openForWriting());
            bool faulted = false;
            const IndexUpdate update = index.update([&](int done, int) {
                if (done == 20) {
                    // The folder is taken away under a writer that is at work, as when the user
                    // empties the cache while the program runs.
                    QDir(folder).removeRecursively();
                    if (fault == "file")
                        writeFile(folder, "pas un index");
                    faulted = true;
                    // Commits at once, so that the fault is met at this point of the update and
                    // not at some later write. The update goes on afterwards and has to notice the
                    // failure itself.
                    index.commit();
                }
                // The callback does not ask for a stop, so the update can be incomplete only
                // because of the fault.
                return true;
            });
            QVERIFY(faulted);
            QVERIFY(!update.complete);
            QVERIFY(!index.errorString().isEmpty());
            // Used after the failure: nothing happens, nothing breaks.
            index.search("carottes", 10);
            index.linksTo("Page 1");
            index.indexPage("Page 1");
            // Once a commit has failed, the object stays unusable for writing and says so. A new
            // object has to be opened, as below.
            QVERIFY(!index.commit());
        }
        // The index is rebuilt when it can be.
        if (fault == "file")
            QVERIFY(QFile::remove(folder));
        SearchIndex index(dir.path());
        QVERIFY2(index.openForWriting(), qPrintable(index.errorString()));
        QVERIFY(index.update().complete);
        QCOMPARE(index.search("carottes", 100).size(), 60);
    }

    void theSpaceBoundHoldsForVariedText_data()
    {
        // Indexes measured: text bytes, pages, index bytes.
        QTest::addColumn<qint64>("textBytes");
        QTest::addColumn<qint64>("pages");
        QTest::addColumn<qint64>("indexBytes");
        const qint64 mb = 1024 * 1024;
        // The index takes more than ten times the room of its text here, because varied words
        // share little. This is the row with the largest index for a text of some size.
        QTest::newRow("36 MB of varied words") << 36 * mb << qint64(12000) << 379 * mb;
        QTest::newRow("100,000 generated notes") << 115 * mb << qint64(100000) << 462 * mb;
        QTest::newRow("French manual pages") << 11 * mb << qint64(1214) << 35 * mb;
        // Here the index is 25 times the text, about 524 bytes for each page. A bound that
        // followed the size of the text alone would be too low for many short pages.
        QTest::newRow("100,000 pages of a few words") << 2 * mb << qint64(100000) << 50 * mb;
    }

    void theSpaceBoundHoldsForVariedText()
    {
        QFETCH(qint64, textBytes);
        QFETCH(qint64, pages);
        QFETCH(qint64, indexBytes);
        // The bound may be higher than what was measured but not lower: an estimate that is too
        // small would let the writing start without enough room.
        QVERIFY(indexBytesFor(textBytes, pages) >= indexBytes);
    }

    void commandLineHelpAndVersion()
    {
        QTemporaryDir cache;
        Run run = runSearch({"--help"}, cache.path());
        QCOMPARE(run.exitCode, 0);
        QVERIFY(run.lines.join('\n').contains("--links-to"));
        QVERIFY(run.lines.join('\n').contains("Code de sortie"));
        run = runSearch({"--version"}, cache.path());
        QCOMPARE(run.exitCode, 0);
        // The version macro is a string literal that the compiler joins to the name before it, so
        // the output must be exactly this one line.
        QCOMPARE(run.lines, QStringList{"pluvo-search " PLUVO_VERSION});
    }
};

QTEST_GUILESS_MAIN(TestSearchIndex)
#include "tst_searchindex.moc"
