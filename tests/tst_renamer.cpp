// Renaming a page with every link to it rewritten, all or nothing: what is rewritten (and what
// is not), byte for byte; the pages found through an index and the pages it does not know; a
// failure in the middle undone; a program killed after each step of the journal, then the next
// start finishing or undoing it; the undo of a rename; the model after a rename or a removal.
#include "wikiwrites.h"
#include "core/folderstamps.h"
#include "core/linkindex.h"
#include "core/linkingpages.h"
#include "core/markup.h"
#include "core/pagestore.h"
#include "core/renamer.h"
#include "core/wikimodel.h"
#include "testfiles.h"
#include "unreadablepages.h"

#include <QTextCodec>
#include <QtTest>

#include <csignal>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using Files = QMap<QString, QByteArray>;

// Each key is both page title and file name, written as it stands. Files already in the folder and
// not named in the map stay, so the tests call this on a fresh temporary folder.
void makeWiki(const QString &dir, const Files &files)
{
    QDir().mkpath(dir);
    for (auto it = files.cbegin(); it != files.cend(); ++it)
        writeFile(dir + QLatin1Char('/') + it.key(), it.value());
}

// Every entry of the folder, hidden ones included, with its bytes ("<folder>" for a folder).
Files snapshot(const QString &dir)
{
    // A map keyed by name makes one comparison of two snapshots catch a missing file, an extra one
    // and changed bytes alike. A journal left behind shows up as an extra entry, so comparing with
    // a plain wiki also proves that it is gone.
    Files files;
    for (const QString &name : entries(dir)) {
        const QString path = dir + QLatin1Char('/') + name;
        files.insert(name, QFileInfo(path).isDir() ? QByteArray("<folder>") : readFile(path));
    }
    return files;
}

// Text for a failed comparison. Each file is cut to 60 bytes because A3 holds about 100,000; the
// cut may fall inside a UTF-8 character, which matters little in a message.
QString describe(const Files &files)
{
    QStringList lines;
    for (auto it = files.cbegin(); it != files.cend(); ++it)
        lines << it.key() + QStringLiteral(": ") + QString::fromUtf8(it.value().left(60));
    return lines.join(QLatin1Char('\n'));
}

// The pages of the step wiki once renamed, or once the rename is undone.
QStringList stepPages(bool renamed)
{
    // The titles must stand in the order of QStringList::sort(), since they are compared with the
    // result of sorted(): "A3" comes before "Ancien" ('3' before 'n') and "Nouveau" before
    // "category_C" ('N' before 'c'). Autre is left out, having no link to rewrite.
    return {"A1", "A2", "A3", renamed ? "Nouveau" : "Ancien", "category_C"};
}

// Takes its list by value, so the caller's list keeps its order. Used where a test checks which
// pages were waited for, not in what order.
QStringList sorted(QStringList titles)
{
    titles.sort();
    return titles;
}

// An index whose answers the test sets.
class FakeIndex : public LinkIndex
{
public:
    // When false, both queries report failure though they still fill their output, so a caller
    // that ignores the result would work from stale answers.
    bool usable = true;
    // Link target to the titles of the pages holding it, the reverse of what a page's text gives.
    QMap<QString, QStringList> links;
    // Keyed by encoded file name, not by title as a QString; the value is the size and time of the
    // file when it was indexed. A page changed later no longer matches its stamp.
    QHash<QByteArray, QByteArray> stamps;

    // A title nobody links to gives an empty list and still succeeds: "no link" and "index
    // unusable" are told apart by the result alone.
    bool linksTo(const QString &title, QStringList *titles) override
    {
        *titles = links.value(title);
        return usable;
    }
    bool indexedStamps(QHash<QByteArray, QByteArray> *all) override
    {
        *all = stamps;
        return usable;
    }
    // Every page of the folder as it is now, indexed with the links it holds.
    void indexAll(const PageStore &store)
    {
        // Both maps are emptied first, so that indexing again drops pages and links that have
        // gone. The tests call this before they change the folder, which is what makes the index
        // out of date.
        links.clear();
        stamps.clear();
        for (const QString &title : store.titles()) {
            QString text;
            store.readText(title, &text);
            for (const QString &target : extractLinks(text))
                links[target].append(title);
            stamps.insert(QFile::encodeName(title), store.stampOf(title).sizeAndTime());
        }
    }
};

// Plans and applies in one go, with no index, so the linking pages are found without one. The
// error is that of whichever half failed; applyRename() is not reached when the plan is refused,
// and done is filled only on success, ready for undoPlan() or titlesAfter().
bool rename(const QString &dir, const QString &from, const QString &to, QString *error,
            bool updateLinks = true, RenamePlan *done = nullptr)
{
    // The braces matter: with parentheses, Renamer renamer(PageStore(dir)) would declare a
    // function taking a PageStore named dir.
    Renamer renamer{PageStore(dir)};
    RenamePlan plan;
    if (!renamer.plan(from, to, updateLinks, nullptr, &plan, error) || !applyRename(renamer, plan, error))
        return false;
    if (done)
        *done = plan;
    return true;
}

// The small wiki of the step table: the third page to rewrite (A3) is large.
const QString oldTitle = QStringLiteral("Ancien");
// stepWiki(), stepWikiAfter(), stepPages() and the expected messages spell these two titles out,
// so a change here has to be made there too.
const QString newTitle = QStringLiteral("Nouveau");

// Five pages hold the link and are numbered from 0 in title order: A1, A2, A3, Ancien, category_C.
// The step table relies on this: page 2 is A3 and page 4 is category_C. A3 must stay above the
// 50,000-byte limit set by renameInChild(), and the others below it.
Files stepWiki()
{
    return {{"A1", "Voir [[Ancien]].\n"},
            {"A2", "[[Ancien]]((libellé)) et [[Ancien]]\n"},
            {"A3", "Grande page [[Ancien]]\n" + QByteArray(100000, 'x') + '\n'},
            {"Ancien", "La page, et [[Ancien]] vers elle-même.\n"},
            {"Autre", "Aucun lien.\n"},
            {"category_C", "[[Ancien]]\n[[Autre]]\n"}};
}

Files stepWikiAfter()
{
    Files after = stepWiki();
    // The renamed page is taken out before the loop and put back under its new title with its own
    // link rewritten. Autre goes through the loop unchanged, as it holds no such link; in A2 both
    // links change and the label stays.
    after.remove("Ancien");
    for (auto it = after.begin(); it != after.end(); ++it)
        it->replace("[[Ancien]]", "[[Nouveau]]");
    after.insert("Nouveau", "La page, et [[Nouveau]] vers elle-même.\n");
    return after;
}

// Runs the rename of the step wiki in a child process. With a full disk, the child may write no
// file larger than 50,000 bytes once the journal is written (A3 then fails). The child kills
// itself after the step (and page) given, or ends with 0 when the rename failed as the fault
// wants, 1 otherwise; the error of a failure goes to the pipe.
int renameInChild(const QString &dir, bool fullDisk, RenameStep killStep, int killPage,
                  QString *error)
{
    // The child has its own copy of the memory, so what it writes to its variables is lost to the
    // parent: the pipe carries the error text and the exit status carries the verdict. The result
    // is -1 when the pipe fails or the child ends in some other way.
    int pipeEnds[2];
    if (::pipe(pipeEnds) != 0)
        return -1;
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(pipeEnds[0]);
        // Going past RLIMIT_FSIZE raises SIGXFSZ, which by default kills the process. Once it is
        // ignored, the write fails with an error instead, and the rename gets to run its undo.
        signal(SIGXFSZ, SIG_IGN);
        Renamer renamer{PageStore(dir)};
        // Called by the renamer after each step, with the page number where the step has one. The
        // captures are references to locals of this function, which outlive the renamer's work in
        // the child.
        renamer.stepHook = [&](RenameStep step, int page) {
            if (fullDisk && step == RenameStep::JournalWritten) {
                // Set from the hook rather than before the rename, so that the journal itself is
                // not limited. A1 and A2 are far below 50,000 bytes and can be written, then
                // restored under the same limit; A3, at over 100,000, cannot be written.
                const struct rlimit limit = {50000, 50000};
                setrlimit(RLIMIT_FSIZE, &limit);
            }
            // A negative killPage matches any page, so the child dies the first time the step is
            // reached. SIGKILL cannot be caught: no destructor runs and nothing is tidied up, as
            // in a real crash.
            if (step == killStep && (page == killPage || killPage < 0))
                ::kill(::getpid(), SIGKILL);
        };
        RenamePlan plan;
        QString reason;
        const bool planned = renamer.plan(oldTitle, newTitle, true, nullptr, &plan, &reason);
        const bool applied = planned && applyRename(renamer, plan, &reason);
        // The text is sent before the exit and is short enough to fit in the pipe, so the child
        // does not wait for the parent to read it.
        const QByteArray bytes = reason.toUtf8();
        (void)!::write(pipeEnds[1], bytes.constData(), size_t(bytes.size()));
        // _exit() skips the exit handlers and stdio buffers copied from the parent, which would
        // otherwise run or be printed twice. A status of 1 also covers a rename that succeeded, so
        // a kill step that was not reached cannot pass for a kill.
        _exit(!applied && fullDisk ? 0 : 1);
    }
    ::close(pipeEnds[1]);
    // The parent has just closed its own writing end. Without that, read() would not see the end
    // of the data when the child dies, and the loop below would wait forever. Reading comes before
    // waitpid() so that a child filling the pipe cannot block both sides.
    QByteArray reason;
    char buffer[4096];
    ssize_t got;
    while ((got = ::read(pipeEnds[0], buffer, sizeof buffer)) > 0)
        reason.append(buffer, int(got));
    ::close(pipeEnds[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    *error = QString::fromUtf8(reason);
    // The shell's convention: a child killed by SIGKILL (9) gives 137, which cannot be confused
    // with the 0 and 1 the child returns by itself.
    if (WIFSIGNALED(status))
        return 128 + WTERMSIG(status);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

} // namespace

// Needed for these types to be columns of a test table (addColumn and QFETCH). The macro
// specialises a template of Qt and has to stand outside the unnamed namespace.
Q_DECLARE_METATYPE(RenameStep)
Q_DECLARE_METATYPE(RenameRecovery::Outcome)

class TestRenamer : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs each private slot as a test, except those ending in _data, which it calls first
    // to fill the table of the test of the same name. A test with a table then runs once for each
    // row.
    void retargetLinks_data();
    void retargetLinks();
    void renameRewritesEveryLinkAndNothingElse_data();
    void renameRewritesEveryLinkAndNothingElse();
    void encodingsAndLineBreaksKept_data();
    void encodingsAndLineBreaksKept();
    void encodingThatCannotWriteTheTitleIsRefused();
    void refusals_data();
    void refusals();
    void linkingPagesThroughTheIndex_data();
    void linkingPagesThroughTheIndex();
    void killedAfterEachStep_data();
    void killedAfterEachStep();
    void journalCutShortIsAbandoned();
    void journalHeldByARunningProgramIsLeftAlone();
    void fullDiskOnTheThirdPageUndoesEverything();
    void folderInPlaceOfAPageUndoesEverything_data();
    void folderInPlaceOfAPageUndoesEverything();
    void pageChangedSincePlanIsRefused();
    void unreadablePageRefusesTheRename_data();
    void unreadablePageRefusesTheRename();
    void largePageIndexedByItsStartIsRead();
    void undoRestoresEveryPage();
    void undoRefusedWhenAPageChanged();
    void modelFollows_data();
    void modelFollows();
};

void TestRenamer::retargetLinks_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("to");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<int>("count");
    const QString a = QStringLiteral("Ancien");
    const QString n = QStringLiteral("Nouveau");
    QTest::newRow("plain") << "Voir [[Ancien]]." << a << n << "Voir [[Nouveau]]." << 1;
    QTest::newRow("labelled") << "[[Ancien]]((le libellé))" << a << n << "[[Nouveau]]((le libellé))"
                              << 1;
    QTest::newRow("several") << "[[Ancien]], [[Ancien]]((x)) et [[Ancien]]" << a << n
                             << "[[Nouveau]], [[Nouveau]]((x)) et [[Nouveau]]" << 3;
    QTest::newRow("the word alone stays")
        << "Ancien et ancien" << a << n << "Ancien et ancien" << 0;
    QTest::newRow("a label naming the page stays")
        << "[[Autre]]((Ancien))" << a << n << "[[Autre]]((Ancien))" << 0;
    QTest::newRow("other case is another page")
        << "[[ancien]] [[ANCIEN]]" << a << n << "[[ancien]] [[ANCIEN]]" << 0;
    // Titles are compared with their case, so [[Tomates]] is not a link to "tomates". The result
    // holds two links to the new title, yet the count is 1: it tells the links changed, not the
    // links found afterwards.
    QTest::newRow("case only") << "[[tomates]] et [[Tomates]]"
                               << "tomates"
                               << "Tomates"
                               << "[[Tomates]] et [[Tomates]]" << 1;
    QTest::newRow("colon") << "[[Recette : soupe]]"
                           << "Recette : soupe"
                           << "Recette : potage"
                           << "[[Recette : potage]]" << 1;
    QTest::newRow("percent") << "[[100 % bio]] [[100%bio]]"
                             << "100 % bio"
                             << "Bio à 100 %"
                             << "[[Bio à 100 %]] [[100%bio]]" << 1;
    QTest::newRow("hash") << "[[C# notes]]((voir))"
                          << "C# notes"
                          << "#C"
                          << "[[#C]]((voir))" << 1;
    // Accents are not folded: "Ete a Noel" is another title.
    QTest::newRow("accents") << "[[Été à Noël]] [[Ete a Noel]]"
                             << "Été à Noël"
                             << "Hiver"
                             << "[[Hiver]] [[Ete a Noel]]" << 1;
    // The whole target has to match, its spaces included: neither "Tomates" nor "Tom " with a
    // space at the end is a link to "Tom".
    QTest::newRow("a prefix of another title") << "[[Tomates]] [[Tom]] [[Tom ]]"
                                               << "Tom"
                                               << "Tim"
                                               << "[[Tomates]] [[Tim]] [[Tom ]]" << 1;
    QTest::newRow("a longer title holding it")
        << "[[Les Ancien]] [[Anciens]]" << a << n << "[[Les Ancien]] [[Anciens]]" << 0;
    // An extra bracket before the link becomes part of the target, while one after it is left as
    // text. Of the three runs only the middle one is a link to "Ancien", hence a count of 1, and
    // its third closing bracket is kept.
    QTest::newRow("inside a longer bracket run")
        << "[[[Ancien]]] [[Ancien]]] [[[[Ancien]]" << a << n
        << "[[[Ancien]]] [[Nouveau]]] [[[[Ancien]]" << 1;
    // The first [[ is not closed before the next one, so the link runs on to the first ]] and its
    // target is "x [[Ancien". Only the second [[Ancien]] stands by itself and changes.
    QTest::newRow("after an unclosed link")
        << "[[x [[Ancien]] [[Ancien]]" << a << n << "[[x [[Ancien]] [[Nouveau]]" << 1;
    QTest::newRow("spaces inside")
        << "[[ Ancien ]] [[Ancien ]]" << a << n << "[[ Ancien ]] [[Ancien ]]" << 0;
    // An empty link must not swallow the next one, nor stop the search.
    QTest::newRow("empty link before") << "[[]] [[Ancien]]" << a << n << "[[]] [[Nouveau]]" << 1;
    // The text mixes \r\n, a lone \r, a no-break space and a paragraph separator, characters that
    // reading or editing text easily normalises. Each has to come out as it went in.
    QTest::newRow("line breaks and no-break spaces kept")
        << QStringLiteral("a\r\n[[Ancien]]\u00a0\r\n[[Ancien]]\rb\u2029") << a << n
        << QStringLiteral("a\r\n[[Nouveau]]\u00a0\r\n[[Nouveau]]\rb\u2029") << 2;
    // One closing bracket does not end a link, two do: the target of [[a]b]] is "a]b", and it is
    // followed with or without a label.
    QTest::newRow("a title holding a bracket") << "[[a]b]] [[a]b]]((l))"
                                               << "a]b"
                                               << "ab"
                                               << "[[ab]] [[ab]]((l))" << 2;
    QTest::newRow("no link at all") << "Ancien" << a << n << "Ancien" << 0;
}

void TestRenamer::retargetLinks()
{
    QFETCH(QString, text);
    QFETCH(QString, from);
    QFETCH(QString, to);
    QFETCH(QString, expected);
    QFETCH(int, count);
    // Starts at -1 so that a call which leaves it unset fails even in the rows that expect 0.
    int changed = -1;
    // The leading :: is required: inside the class, the plain name is this test slot, which hides
    // the free function.
    QCOMPARE(::retargetLinks(text, from, to, &changed), expected);
    QCOMPARE(changed, count);
    // Counting and rewriting have to agree on what a link is, or a plan would announce another
    // number of links than the rename changes.
    QCOMPARE(countLinksTo(text, from), count);
    // What the list reading (categories, backlinks) finds follows.
    if (count > 0) {
        // extractLinks() reads the rewritten text afresh: the old target must be gone from it and
        // the new one present. With a count of 0 this is skipped, since the new title need not
        // appear at all.
        QVERIFY(!extractLinks(expected).contains(from) || from == to);
        QVERIFY(extractLinks(expected).contains(to));
    }
}

// Every page of a small wiki, written from templates where %T stands for a link target (which
// follows the rename) and %W for the old title written as text (which stays).
void TestRenamer::renameRewritesEveryLinkAndNothingElse_data()
{
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("to");
    QTest::newRow("plain") << "Ancien"
                           << "Nouveau";
    QTest::newRow("case only") << "tomates"
                               << "Tomates";
    QTest::newRow("colon") << "Recette : soupe"
                           << "Recette : potage";
    QTest::newRow("percent") << "100 % bio"
                             << "Bio à 100%";
    QTest::newRow("hash") << "C# notes"
                          << "Notes #2";
    QTest::newRow("accents") << "Été à Noël"
                             << "Œuvres d'hiver";
    QTest::newRow("prefix of another title") << "Tom"
                                             << "Tim";
    QTest::newRow("category page") << "category_Légumes"
                                   << "category_Potager";
    QTest::newRow("page into a category page") << "Légumes"
                                               << "category_Légumes";
}

void TestRenamer::renameRewritesEveryLinkAndNothingElse()
{
    QFETCH(QString, from);
    QFETCH(QString, to);
    // The %T links number one in the renamed page, one in "Lien simple", two in "Lien libellé" and
    // one in "category_Liste": 5 links in 4 pages, the totals checked below. "Voisins" gathers
    // near misses, such as [[Toms]], [[x Tom]] and [[Tom ]] when the old title is "Tom", and must
    // come out untouched.
    const QMap<QString, QString> templates{
        {from, "Texte de %W.\n[[%T]] vers elle-même.\n"},
        {"Lien simple", "Voir [[%T]].\r\nLe mot %W reste.\r\n"},
        {"Lien libellé", "[[%T]]((le libellé %W)) et [[%T]]\n"},
        {"category_Liste", "[[%T]]\n[[Autre]]\n"},
        {"Autre", "Rien ici, pas même [[Autre]] ni %W.\n"},
        {"Voisins", "[[%Ws]] [[x %W]] [[%W ]] [[[%W]]]\n"},
    };
    QTemporaryDir root;
    const QString dir = root.path() + "/wiki";
    Files before;
    Files expected;
    for (auto it = templates.cbegin(); it != templates.cend(); ++it) {
        QString text = *it;
        // %W is filled with the old title in both versions and %T with the old title before, the
        // new one after. What the two maps differ by is then exactly what the rename may change:
        // link targets and the name of the renamed page's file.
        text.replace("%W", from);
        before.insert(it.key(), text.replace("%T", from).toUtf8());
        QString after = *it;
        after.replace("%W", from);
        expected.insert(it.key() == from ? to : it.key(), after.replace("%T", to).toUtf8());
    }
    makeWiki(dir, before);
    RenamePlan plan;
    QString error;
    QVERIFY2(rename(dir, from, to, &error, true, &plan), qPrintable(error));
    QCOMPARE(snapshot(dir), expected);
    QCOMPARE(plan.linkCount(), 5);
    QCOMPARE(plan.pages.size(), 4);
    QCOMPARE(PageStore(dir).titles().contains(from), false);
}

// A page keeps its encoding, its byte-order mark, its line breaks and its no-break spaces: only
// the bytes of the link targets change.
void TestRenamer::encodingsAndLineBreaksKept_data()
{
    QTest::addColumn<QByteArray>("codec");
    QTest::addColumn<bool>("byteOrderMark");
    QTest::newRow("UTF-8") << QByteArray("UTF-8") << false;
    QTest::newRow("UTF-8 with a byte-order mark") << QByteArray("UTF-8") << true;
    QTest::newRow("Windows-1252") << QByteArray("windows-1252") << false;
    QTest::newRow("UTF-16LE with a byte-order mark") << QByteArray("UTF-16LE") << true;
}

void TestRenamer::encodingsAndLineBreaksKept()
{
    QFETCH(QByteArray, codec);
    QFETCH(bool, byteOrderMark);
    QTextCodec *textCodec = QTextCodec::codecForName(codec);
    const auto encoded = [&](const QString &text) {
        // IgnoreHeader stops the UTF-16 codec from putting a byte-order mark before each text it
        // encodes. Without it, the encoded link searched for below would begin with a mark and not
        // be found in the middle of the page.
        QTextCodec::ConverterState state(QTextCodec::IgnoreHeader);
        return textCodec->fromUnicode(text.constData(), text.size(), &state);
    };
    // The target occurs twice, and the label "le pâté" differs from it by case. windows-1252 has
    // no U+2029, so in that row the page holds the codec's replacement for it from the start, and
    // that too must be kept.
    const QString text =
        QStringLiteral("Été\u00a0:\r\n[[Pâté]]((le pâté))\r\n[[Pâté]]\rfin\u00a0\u2029");
    QByteArray before = encoded(text);
    // EF BB BF marks UTF-8; FF FE marks UTF-16 with the low byte first.
    if (byteOrderMark)
        before.prepend(codec == "UTF-8" ? QByteArray("\xef\xbb\xbf") : QByteArray("\xff\xfe"));
    QTemporaryDir dir;
    makeWiki(dir.path(), {{"Pâté", "x"}, {"p", before}, {"q", "Pas de lien.\r\n"}});
    QString error;
    QVERIFY2(rename(dir.path(), "Pâté", "Rôti", &error), qPrintable(error));
    // Only the bytes of the two targets differ.
    QByteArray expected = before;
    // Makes sure that the expected bytes are built from two real replacements: were the encoded
    // link not found, expected would equal before, and the comparison would demand a page left
    // unrewritten.
    QCOMPARE(expected.count(encoded("[[Pâté]]")), 2);
    expected.replace(encoded("[[Pâté]]"), encoded("[[Rôti]]"));
    QCOMPARE(readFile(dir.path() + "/p"), expected);
    QCOMPARE(readFile(dir.path() + "/q"), QByteArray("Pas de lien.\r\n"));
    QCOMPARE(readFile(dir.path() + "/Rôti"), QByteArray("x"));
}

// A page whose encoding cannot write the new title refuses the whole rename.
void TestRenamer::encodingThatCannotWriteTheTitleIsRefused()
{
    QTemporaryDir dir;
    // In windows-1252 "É" is one byte, C9, followed here by "t", which is not valid UTF-8. Page
    // "a" could take the new title, but "b" has no way to write "Ĉ", and one such page is enough
    // to refuse the rename.
    const QByteArray latin =
        QTextCodec::codecForName("windows-1252")->fromUnicode(QStringLiteral("Été : [[Pâté]]\n"));
    const Files before{{"Pâté", "x"}, {"a", "[[Pâté]]\n"}, {"b", latin}};
    makeWiki(dir.path(), before);
    QString error;
    QVERIFY(!rename(dir.path(), "Pâté", "Ĉapelo", &error));
    QCOMPARE(error, QStringLiteral("la page « b » est enregistrée en windows-1252, qui ne peut "
                                   "pas écrire le titre « Ĉapelo »"));
    QCOMPARE(snapshot(dir.path()), before);
}

void TestRenamer::refusals_data()
{
    // An empty reason means that the title is accepted; otherwise the text is compared word for
    // word.
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("to");
    QTest::addColumn<bool>("updateLinks");
    QTest::addColumn<QString>("reason");
    const QString a = QStringLiteral("Ancien");
    QTest::newRow("empty") << a << "" << true
                           << "ce titre ne désigne pas un fichier du dossier du wiki";
    QTest::newRow("hidden") << a << ".cache" << true
                            << "un titre ne peut pas commencer par un point (le fichier serait "
                               "caché)";
    QTest::newRow("slash") << a << "a/b" << true
                           << "ce titre ne désigne pas un fichier du dossier du wiki";
    QTest::newRow("dot dot") << a << ".." << true
                             << "ce titre ne désigne pas un fichier du dossier du wiki";
    QTest::newRow("same title") << a << a << true << "c'est déjà le titre de la page";
    QTest::newRow("taken") << a << "Autre" << true << "une page de ce titre existe déjà";
    QTest::newRow("a folder") << a << "dossier" << true
                              << "un dossier de ce nom existe déjà dans le wiki";
    QTest::newRow("no page file") << "Absente"
                                  << "Nouveau" << true
                                  << "la page « Absente » n'a pas de fichier dans le dossier du "
                                     "wiki";
    const QString unlinkable = QStringLiteral("ce titre ne peut pas s'écrire dans un lien "
                                              "[[...]] (il contient « ]] », finit par « ] » ou "
                                              "contient un saut de ligne)");
    // Written in a link, such a title would be read back as another one: "x]" gives [[x]]], which
    // ends at the first ]] and names "x", with a bracket left over.
    QTest::newRow("brackets, links updated") << a << "x]]y" << true << unlinkable;
    QTest::newRow("a bracket at the end, links updated") << a << "x]" << true << unlinkable;
    QTest::newRow("a line break, links updated") << a << "x\ny" << true << unlinkable;
    // The same title is accepted when links are not updated, since it is then written in no link.
    QTest::newRow("a bracket at the end, links kept") << a << "x]" << false << "";
    QTest::newRow("case only") << a << "ANCIEN" << true << "";
}

void TestRenamer::refusals()
{
    QFETCH(QString, from);
    QFETCH(QString, to);
    QFETCH(bool, updateLinks);
    QFETCH(QString, reason);
    QTemporaryDir dir;
    const Files before{{"Ancien", "[[Ancien]]"}, {"Autre", "[[Ancien]]"}};
    makeWiki(dir.path(), before);
    // Needed by the row "a folder". It is not in before, so it is taken out of the snapshot at the
    // end.
    QDir(dir.path()).mkdir("dossier");
    Renamer renamer{PageStore(dir.path())};
    // refusal() is asked first, then plan() has to fail with the same words. Rows with an accepted
    // title stop after the first check and rename nothing.
    QCOMPARE(renamer.refusal(from, to, updateLinks), reason);
    if (reason.isEmpty())
        return;
    RenamePlan plan;
    QString error;
    QVERIFY(!renamer.plan(from, to, updateLinks, nullptr, &plan, &error));
    QCOMPARE(error, reason);
    // A plan made some other way is refused all the same.
    if (renamer.refusal(from, to, false) == reason) {
        plan.oldTitle = from;
        plan.newTitle = to;
        QVERIFY(!applyRename(renamer, plan, &error));
        QCOMPARE(error, reason + QStringLiteral(". Rien n'a été changé."));
    }
    Files after = snapshot(dir.path());
    after.remove("dossier");
    QCOMPARE(after, before);
}

// The index names the pages to read; each is checked against its file, and the pages changed
// since they were indexed are read too, so that the rename misses none.
void TestRenamer::linkingPagesThroughTheIndex_data()
{
    // Chooses what the test does to the folder by comparing this text, so the words here and in
    // linkingPagesThroughTheIndex() must stay the same: a mismatch would leave the folder
    // unchanged.
    QTest::addColumn<QString>("change");
    QTest::addColumn<QStringList>("indexed");  // LinkSearch::Indexed
    QTest::addColumn<QStringList>("complete"); // LinkSearch::Complete
    QTest::addColumn<bool>("fromIndex");
    // followed: the pages changed since they were indexed are found from the folder as a window
    // follows it, listed before the change, rather than from a listing made now.
    QTest::addColumn<bool>("followed");
    const QStringList linking{"a", "b", "category_C"};
    for (const bool followed : {false, true}) {
        const QByteArray how = followed ? ", the folder followed" : "";
        const auto row = [&how](const char *name) -> QTestData & {
            return QTest::newRow((name + how).constData());
        };
        row("index up to date") << "" << linking << linking << true << followed;
        // The index still names b, but the search checks the file and drops it, even in the quick
        // mode.
        row("a page that no longer links") << "b lost its link" << QStringList{"a", "category_C"}
                                           << QStringList{"a", "category_C"} << true << followed;
        // Here the two modes part: the index has no link for d, so the quick search misses it,
        // while the complete one sees that d's stamp has changed and reads it.
        row("a page that links since")
            << "d links since" << linking << QStringList{"a", "b", "category_C", "d"} << true
            << followed;
        row("a page the index does not hold")
            << "e is new" << linking << QStringList{"a", "b", "category_C", "e"} << true
            << followed;
        // Without an index both modes fall back on reading the pages, so both find d, and
        // fromIndex is false.
        row("no index") << "no index" << QStringList{"a", "b", "category_C", "d"}
                        << QStringList{"a", "b", "category_C", "d"} << false << followed;
    }
}

void TestRenamer::linkingPagesThroughTheIndex()
{
    QFETCH(QString, change);
    QFETCH(QStringList, indexed);
    QFETCH(QStringList, complete);
    QFETCH(bool, fromIndex);
    QFETCH(bool, followed);
    QTemporaryDir dir;
    makeWiki(dir.path(), {{"Ancien", "x"},
                          {"a", "[[Ancien]]"},
                          {"b", "[[Ancien]] [[Ancien]]((deux))"},
                          {"category_C", "[[Ancien]]"},
                          {"d", "pas de lien"}});
    const PageStore store(dir.path());
    FakeIndex index;
    index.indexAll(store);
    FolderStamps stamps(store);
    // The list itself is not used: the call makes stamps read the folder before the change, so
    // that the search below has to notice the change by itself.
    QVector<PageStore::Entry> before;
    if (followed)
        QVERIFY(stamps.entries(&before));
    FolderStamps *now = followed ? &stamps : nullptr;
    if (change == QLatin1String("b lost its link")) {
        // The new text is 30 bytes long and the old one 29. The stamp holds size and time, so the
        // change shows even if both writes fall within the same tick of the file system's clock.
        writeFile(dir.path() + "/b", "plus de lien, un peu plus long");
    } else if (change == QLatin1String("d links since")) {
        writeFile(dir.path() + "/d", "[[Ancien]] maintenant");
    } else if (change == QLatin1String("e is new")) {
        writeFile(dir.path() + "/e", "[[Ancien]]");
    } else if (change == QLatin1String("no index")) {
        index.usable = false;
        writeFile(dir.path() + "/d", "[[Ancien]] maintenant");
    }
    const LinkingPages quick = findLinkingPages(store, "Ancien", &index, LinkSearch::Indexed);
    QCOMPARE(quick.titles(), indexed);
    QCOMPARE(quick.fromIndex, fromIndex);
    const LinkingPages all =
        findLinkingPages(store, "Ancien", &index, LinkSearch::Complete, KeepBytes::No, now);
    QCOMPARE(all.titles(), complete);
    // Two links in b, the plain one and the labelled one. When b has lost its links it is not in
    // the list: indexOf() gives -1, value(-1) gives a default entry, and its count is 0.
    QCOMPARE(all.pages.value(complete.indexOf("b")).links, change.startsWith("b") ? 0 : 2);

    // The rename rewrites what the complete search found.
    Renamer renamer(store);
    // The rename gets the same followed folder as the search above, or none, so that both ways of
    // finding changed pages are tried through plan() too.
    renamer.stamps = now;
    RenamePlan plan;
    QString error;
    QVERIFY2(renamer.plan("Ancien", "Nouveau", true, &index, &plan, &error), qPrintable(error));
    QVERIFY2(applyRename(renamer, plan, &error), qPrintable(error));
    for (const QString &title : store.titles()) {
        QString text;
        store.readText(title, &text);
        QVERIFY2(!text.contains("[[Ancien]]"), qPrintable(title));
    }
}

// The kill table: a program killed right after a step of the rename; the next start finishes
// the rename or undoes it, never leaves it half done, and the journal is gone.
void TestRenamer::killedAfterEachStep_data()
{
    QTest::addColumn<bool>("fullDisk");
    QTest::addColumn<RenameStep>("step");
    QTest::addColumn<int>("page");
    QTest::addColumn<RenameRecovery::Outcome>("outcome");
    using O = RenameRecovery::Outcome;
    // From here on the next start goes forward: a complete journal is enough to finish the rename,
    // even with no page changed yet.
    QTest::newRow("journal written") << false << RenameStep::JournalWritten << -1 << O::Finished;
    QTest::newRow("page file moved") << false << RenameStep::PageMoved << -1 << O::Finished;
    QTest::newRow("first page written") << false << RenameStep::PageWritten << 0 << O::Finished;
    QTest::newRow("third page written") << false << RenameStep::PageWritten << 2 << O::Finished;
    QTest::newRow("last page written") << false << RenameStep::PageWritten << 4 << O::Finished;
    QTest::newRow("pages on the disk") << false << RenameStep::Synced << -1 << O::Finished;
    // The last step comes after the journal has gone: the rename is complete and the next start
    // finds nothing to do.
    QTest::newRow("journal removed") << false << RenameStep::Finished << -1 << O::Nothing;
    // Once an undo has begun, the next start carries it through instead of finishing the rename,
    // though the recovering process has no size limit and could write A3. Pages 1 and 0 in the
    // rows below are A2 and A1, the two written before A3 failed.
    QTest::newRow("full disk, undo started") << true << RenameStep::UndoStarted << -1 << O::Undone;
    QTest::newRow("full disk, second page restored")
        << true << RenameStep::PageRestored << 1 << O::Undone;
    QTest::newRow("full disk, first page restored")
        << true << RenameStep::PageRestored << 0 << O::Undone;
    QTest::newRow("full disk, page file moved back")
        << true << RenameStep::PageMovedBack << -1 << O::Undone;
}

void TestRenamer::killedAfterEachStep()
{
    QFETCH(bool, fullDisk);
    QFETCH(RenameStep, step);
    QFETCH(int, page);
    QFETCH(RenameRecovery::Outcome, outcome);
    QTemporaryDir root;
    const QString dir = root.path() + "/wiki";
    makeWiki(dir, stepWiki());
    QString error;
    // 137 proves that the step was reached; had the child gone past it, the status would be 0 or 1
    // and the rest of the test would mean nothing.
    QCOMPARE(renameInChild(dir, fullDisk, step, page, &error), 128 + SIGKILL);
    // Killed in the middle: the journal is there (but for the last row).
    QCOMPARE(QFile::exists(dir + "/.pluvo-renommage"), step != RenameStep::Finished);

    // The pages the killed program wrote never waited for the disk: the recovery waits for
    // every page of the rename, whoever wrote it, before the journal goes.
    Renamer recovering{PageStore(dir)};
    QStringList waited;
    bool journalThere = false;
    recovering.syncHook = [&](const QStringList &titles) { waited += titles; };
    // Notes whether the journal still exists at the moment the pages have reached the disk.
    // Removed earlier, a power cut could lose pages with nothing left to repair them from.
    recovering.stepHook = [&](RenameStep reached, int) {
        if (reached == RenameStep::Synced)
            journalThere = QFile::exists(dir + "/.pluvo-renommage");
    };
    const RenameRecovery recovery = recoverRename(recovering);
    QCOMPARE(recovery.outcome, outcome);
    if (outcome == RenameRecovery::Outcome::Nothing) {
        QCOMPARE(waited, QStringList());
    } else {
        // All five pages are expected whatever the step of the kill, each under its final title:
        // the new one for the renamed page after a finish, the old one after an undo.
        QCOMPARE(sorted(waited), stepPages(outcome == RenameRecovery::Outcome::Finished));
        QVERIFY(journalThere);
    }
    const Files expected =
        outcome == RenameRecovery::Outcome::Undone ? stepWiki() : stepWikiAfter();
    const Files found = snapshot(dir);
    QVERIFY2(found == expected, qPrintable(describe(found)));
    if (outcome == RenameRecovery::Outcome::Finished)
        QCOMPARE(recovery.message(), QStringLiteral("Le renommage interrompu de « Ancien » en "
                                                    "« Nouveau » a été terminé."));
    if (outcome == RenameRecovery::Outcome::Undone)
        QCOMPARE(recovery.message(), QStringLiteral("Le renommage interrompu de « Ancien » en "
                                                    "« Nouveau » a été annulé : le wiki est tel "
                                                    "qu'avant."));
    // A second start has nothing left to do.
    QCOMPARE(recoverIn(dir).outcome, RenameRecovery::Outcome::Nothing);
}

// A program killed while it wrote the journal had changed no page yet.
void TestRenamer::journalCutShortIsAbandoned()
{
    QTemporaryDir root;
    const QString dir = root.path() + "/wiki";
    makeWiki(dir, stepWiki());
    QString error;
    QCOMPARE(renameInChild(dir, false, RenameStep::JournalWritten, -1, &error), 128 + SIGKILL);
    QFile journal(dir + "/.pluvo-renommage");
    QVERIFY(journal.open(QIODevice::ReadWrite));
    // Half a journal stands for one whose writing was cut off. The child was killed before it
    // moved or wrote a page, so dropping the journal is enough to leave the wiki as it was.
    QVERIFY(journal.resize(journal.size() / 2));
    journal.close();
    const RenameRecovery recovery = recoverIn(dir);
    QCOMPARE(recovery.outcome, RenameRecovery::Outcome::Abandoned);
    QCOMPARE(recovery.message(), QStringLiteral("Un renommage interrompu avant d'avoir rien "
                                                "changé a été abandonné."));
    QCOMPARE(snapshot(dir), stepWiki());
}

// While a program holds the journal, a start (of Pluvo, of pluvo-rename) leaves it alone, and
// no second rename begins.
void TestRenamer::journalHeldByARunningProgramIsLeftAlone()
{
    QTemporaryDir root;
    const QString dir = root.path() + "/wiki";
    makeWiki(dir, stepWiki());
    QString error;
    QCOMPARE(renameInChild(dir, false, RenameStep::PageWritten, 0, &error), 128 + SIGKILL);
    // Holds the first page rewritten, the others not yet, and the journal; comparing with it later
    // shows that neither attempt touched any of them.
    const Files halfway = snapshot(dir);
    const int fd = ::open(QFile::encodeName(dir + "/.pluvo-renommage").constData(), O_RDWR);
    QVERIFY(fd >= 0);
    // A flock() lock belongs to the opening of the file, not to the process, so the lock taken
    // here conflicts with the renamer's own opening in this same process. The dead child's lock,
    // if it had one, went with it, so this call does not wait.
    QCOMPARE(::flock(fd, LOCK_EX), 0);
    Renamer renamer{PageStore(dir)};
    QCOMPARE(recoverRename(renamer).outcome, RenameRecovery::Outcome::Busy);
    RenamePlan plan;
    // The plan is accepted, since it changes nothing; it is the applying that is refused. The
    // titles have no part in the unfinished rename, so the journal alone is the cause.
    QVERIFY(renamer.plan("Autre", "Autre page", false, nullptr, &plan, &error));
    QVERIFY(!applyRename(renamer, plan, &error));
    QCOMPARE(error, QStringLiteral("un autre renommage est en cours ou inachevé dans ce wiki. "
                                   "Rien n'a été changé."));
    QCOMPARE(snapshot(dir), halfway);
    ::close(fd);
    // Closing the descriptor just above released the lock: the same renamer that found the wiki
    // busy can now finish the rename.
    QCOMPARE(recoverRename(renamer).outcome, RenameRecovery::Outcome::Finished);
    QCOMPARE(snapshot(dir), stepWikiAfter());
}

// The disk is full when the third page is written: the two pages written and the page file go
// back as they were, and the message names the page and the reason.
void TestRenamer::fullDiskOnTheThirdPageUndoesEverything()
{
    QTemporaryDir root;
    const QString dir = root.path() + "/wiki";
    makeWiki(dir, stepWiki());
    QString error;
    // The kill step is Finished, which a failed rename does not reach, so the child runs to its
    // end and returns 0. Were the rename to succeed, the kill would give 137 and fail the test.
    QCOMPARE(renameInChild(dir, true, RenameStep::Finished, -1, &error), 0);
    QCOMPARE(error, QStringLiteral("la page « A3 » n'a pas pu être réécrite : fichier trop grand "
                                   "pour le disque. Le renommage a été annulé : rien n'a été "
                                   "changé."));
    QCOMPARE(snapshot(dir), stepWiki());
}

// A page turned into a folder once the journal is written fails the rename: every page written
// goes back, on the disk, under its title from before. The renamed page links to itself: once
// rewritten, it goes back under its old title.
void TestRenamer::folderInPlaceOfAPageUndoesEverything_data()
{
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QStringList>("restored");
    // The fault comes at page 2: A1 and A2 are written back. The renamed page, not yet rewritten
    // at that point, is moved back without its content being restored, so it is not in the list.
    QTest::newRow("a page before the renamed page") << "A3" << QStringList{"A1", "A2"};
    QTest::newRow("a page after the renamed page, once it is rewritten")
        << "category_C" << QStringList{"A1", "A2", "A3", "Ancien"};
}

void TestRenamer::folderInPlaceOfAPageUndoesEverything()
{
    QFETCH(QString, folder);
    QFETCH(QStringList, restored);
    QTemporaryDir root;
    const QString dir = root.path() + "/wiki";
    makeWiki(dir, stepWiki());
    Renamer renamer{PageStore(dir)};
    QStringList waited;
    renamer.syncHook = [&](const QStringList &titles) { waited += titles; };
    // The page is swapped from inside the rename, after the plan and the journal, when the checks
    // made beforehand have already passed and the failure can come only from the writing.
    renamer.stepHook = [&](RenameStep step, int) {
        if (step == RenameStep::JournalWritten) {
            QFile::remove(dir + "/" + folder);
            QDir(dir).mkdir(folder);
        }
    };
    RenamePlan plan;
    QString error;
    QVERIFY(renamer.plan(oldTitle, newTitle, true, nullptr, &plan, &error));
    QVERIFY(!applyRename(renamer, plan, &error));
    QCOMPARE(error, QStringLiteral("la page « %1 » n'a pas pu être réécrite : c'est un dossier. "
                                   "Le renommage a été annulé : rien n'a été changé.")
                        .arg(folder));
    // The undo restores what the rename changed. The folder put there in the meantime is not its
    // doing and stays.
    Files expected = stepWiki();
    expected.insert(folder, "<folder>");
    QCOMPARE(snapshot(dir), expected);
    QCOMPARE(sorted(waited), restored);
}

void TestRenamer::pageChangedSincePlanIsRefused()
{
    QTemporaryDir root;
    const QString dir = root.path() + "/wiki";
    makeWiki(dir, stepWiki());
    Renamer renamer{PageStore(dir)};
    RenamePlan plan;
    QString error;
    QVERIFY(renamer.plan(oldTitle, newTitle, true, nullptr, &plan, &error));
    // Changed between plan and apply. The page still holds the link, so it is the difference from
    // the planned bytes that refuses the rename: going on would overwrite the new text with the
    // old one rewritten.
    writeFile(dir + "/A2", "Changé entre-temps : [[Ancien]]\n");
    // Taken after the edit, so the comparison at the end also shows that the edit survives.
    Files expected = snapshot(dir);
    QVERIFY(!applyRename(renamer, plan, &error));
    QCOMPARE(error, QStringLiteral("la page « A2 » a changé pendant le renommage. Rien n'a été "
                                   "changé."));
    QCOMPARE(snapshot(dir), expected);
}

void TestRenamer::unreadablePageRefusesTheRename_data()
{
    QTest::addColumn<QStringList>("kinds"); // of the pages Page0, Page1...
    QTest::addColumn<bool>("throughIndex");
    QTest::addColumn<QString>("reason"); // empty: the rename goes through
    const QString why = QStringLiteral(" pour y mettre à jour les liens : ");
    const QString tooLarge = QStringLiteral("fichier trop grand pour être lu en entier (plus de "
                                            "64 Mo)");
    QTest::newRow("larger than the read bound")
        << QStringList{"too large"} << false
        << "la page « Page0 » ne peut pas être lue en entier" + why + tooLarge;
    QTest::newRow("larger than the read bound, the index naming it")
        << QStringList{"too large"} << true
        << "la page « Page0 » ne peut pas être lue en entier" + why + tooLarge;
    QTest::newRow("a read error") << QStringList{"read error"} << false
                                  << "la page « Page0 » ne peut pas être lue en entier" + why +
                                         "erreur d'entrée-sortie";
    // Opening a FIFO to read it blocks until someone writes to it, so the kind of file has to be
    // known before the page is opened.
    QTest::newRow("a FIFO where the index names a linking page")
        << QStringList{"fifo"} << true
        << "la page « Page0 » ne peut pas être lue en entier" + why +
               "ce n'est pas un fichier ordinaire";
    QTest::newRow("a folder where the index names a linking page")
        << QStringList{"folder"} << true
        << "la page « Page0 » ne peut pas être lue en entier" + why + "c'est un dossier";
    QTest::newRow("several pages")
        << QStringList{"too large", "read error"} << false
        << "ces pages ne peuvent pas être lues en entier" + why + "« Page0 » (" + tooLarge +
               "), « Page1 » (erreur d'entrée-sortie)";
    // A page gone since it was indexed holds no link: nothing to refuse.
    QTest::newRow("a linking page removed since it was indexed")
        << QStringList{"removed"} << true << QString();
}

// A page that may link to the renamed page and cannot be read whole would keep its links to a
// title that no longer exists: the rename is refused before anything changes, naming it.
void TestRenamer::unreadablePageRefusesTheRename()
{
    QFETCH(QStringList, kinds);
    QFETCH(bool, throughIndex);
    QFETCH(QString, reason);
    QTemporaryDir root;
    const QString dir = root.path() + "/wiki";
    const Files pages{{"A1", "Voir [[Ancien]].\n"}, {"Ancien", "La page.\n"}, {"Autre", "Rien.\n"}};
    Files linking = pages;
    for (int i = 0; i < kinds.size(); ++i)
        linking.insert(QStringLiteral("Page%1").arg(i), "Aussi [[Ancien]].\n");
    makeWiki(dir, linking);
    const PageStore store(dir);
    FakeIndex index;
    // Indexed while every page is still ordinary, so the index goes on naming Page0 as a linking
    // page after it has been removed or made unreadable.
    index.indexAll(store);
    for (int i = 0; i < kinds.size(); ++i) {
        const QString path = dir + QStringLiteral("/Page%1").arg(i);
        if (kinds.at(i) == QLatin1String("removed"))
            QVERIFY(QFile::remove(path));
        else
            makeUnreadablePage(path, kinds.at(i));
    }
    // snapshot() would not do here: it reads every file, which hangs on a FIFO.
    const QMap<QString, QByteArray> before = folderOnDisk(dir);

    Renamer renamer(store);
    RenamePlan plan;
    QString error;
    const bool planned =
        renamer.plan(oldTitle, newTitle, true, throughIndex ? &index : nullptr, &plan, &error);
    if (reason.isEmpty()) {
        QVERIFY2(planned, qPrintable(error));
        // A1 alone: in this wiki the page Ancien has no link to itself, and Page0 is gone.
        QCOMPARE(plan.pages.size(), 1);
        QCOMPARE(plan.pages.first().title, QStringLiteral("A1"));
        return;
    }
    QVERIFY(!planned);
    QCOMPARE(error, reason);
    // A refused plan must be empty, so that a caller who applied it by mistake would not rewrite
    // some of the pages.
    QVERIFY(plan.pages.isEmpty());
    QCOMPARE(folderOnDisk(dir), before);
}

// The index reads a large page by its start: a link further on is found by reading the page.
void TestRenamer::largePageIndexedByItsStartIsRead()
{
    QTemporaryDir root;
    const QString dir = root.path() + "/wiki";
    // The link begins at byte 1001, far beyond the 100 bytes the index claims to read.
    const QByteArray large = QByteArray(1000, 'x') + "\n[[Ancien]]\n";
    makeWiki(dir, {{"Ancien", "La page.\n"}, {"Grande", large}});
    const PageStore store(dir);
    // The index read the first 100 bytes of each page: it saw no link in "Grande".
    class StartIndex : public FakeIndex
    {
    public:
        qint64 wholePageSize() const override { return 100; }
    } index;
    // The stamps match the files and links stays empty: nothing looks changed and the index names
    // no page. Only the size of "Grande", 1012 bytes against 100, gives a reason to open it.
    index.stamps.insert("Ancien", store.stampOf("Ancien").sizeAndTime());
    index.stamps.insert("Grande", store.stampOf("Grande").sizeAndTime());
    const LinkingPages found =
        findLinkingPages(store, oldTitle, &index, LinkSearch::Complete, KeepBytes::No);
    QCOMPARE(found.titles(), QStringList{"Grande"});
    QVERIFY(found.unread.isEmpty());
}

void TestRenamer::undoRestoresEveryPage()
{
    QTemporaryDir root;
    const QString dir = root.path() + "/wiki";
    makeWiki(dir, stepWiki());
    RenamePlan done;
    QString error;
    // The plan filled in here is what undoPlan() works from, so it has to be kept for as long as
    // the undo is on offer.
    QVERIFY2(rename(dir, oldTitle, newTitle, &error, true, &done), qPrintable(error));
    QCOMPARE(snapshot(dir), stepWikiAfter());
    // The renamed page links to itself: the undo writes it back, then waits for it, under its
    // old title.
    Renamer renamer{PageStore(dir)};
    QStringList waited;
    renamer.syncHook = [&](const QStringList &titles) { waited += titles; };
    RenamePlan undo;
    QVERIFY2(renamer.undoPlan(done, &undo, &error), qPrintable(error));
    QVERIFY2(applyRename(renamer, undo, &error), qPrintable(error));
    QCOMPARE(snapshot(dir), stepWiki());
    QCOMPARE(sorted(waited), stepPages(false));
}

void TestRenamer::undoRefusedWhenAPageChanged()
{
    QTemporaryDir root;
    const QString dir = root.path() + "/wiki";
    makeWiki(dir, stepWiki());
    RenamePlan done;
    QString error;
    QVERIFY2(rename(dir, oldTitle, newTitle, &error, true, &done), qPrintable(error));
    // The renamed page is edited under its new title. Undoing the rename would put back its old
    // content and lose this text, so undoPlan() refuses before there is anything to apply.
    writeFile(dir + "/Nouveau", "Modifiée après le renommage.\n");
    const Files changed = snapshot(dir);
    RenamePlan undo;
    QVERIFY(!Renamer(PageStore(dir)).undoPlan(done, &undo, &error));
    QCOMPARE(error, QStringLiteral("la page « Nouveau » a été modifiée depuis le renommage"));
    QCOMPARE(snapshot(dir), changed);
}

// After a rename or a removal, the model updated in place is the model of the folder read anew.
void TestRenamer::modelFollows_data()
{
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("to"); // empty: the page is removed
    QTest::addColumn<bool>("updateLinks");
    QTest::newRow("a page of a category") << "Tomates"
                                          << "Tomates cerises" << true;
    QTest::newRow("an uncategorized page") << "Notes"
                                           << "Carnet" << true;
    QTest::newRow("links not updated") << "Tomates"
                                       << "Tomates cerises" << false;
    QTest::newRow("a category page") << "category_Légumes"
                                     << "category_Potager" << true;
    QTest::newRow("a page into a category page") << "Notes"
                                                 << "category_Notes" << true;
    QTest::newRow("removed page") << "Tomates"
                                  << "" << true;
    QTest::newRow("removed category page") << "category_Légumes"
                                           << "" << true;
}

void TestRenamer::modelFollows()
{
    QFETCH(QString, from);
    QFETCH(QString, to);
    QFETCH(bool, updateLinks);
    QTemporaryDir dir;
    // category_Légumes lists itself and is listed by category_Outils, so renaming or removing it
    // touches its own entry and another category's at once. Tomates and Notes link to each other,
    // which makes each a page to rewrite when the other is renamed.
    makeWiki(dir.path(), {{"Tomates", "[[Notes]]"},
                          {"Notes", "[[Tomates]]"},
                          {"Radis", "rien"},
                          {"category_Légumes", "[[Tomates]]\n[[Radis]]\n[[category_Légumes]]"},
                          {"category_Outils", "[[Notes]]\n[[category_Légumes]]"}});
    const PageStore store(dir.path());
    WikiModel model = loadWikiModel(store);
    refreshAfterSave(model, store, "Radis"); // a model that has seen a save
    QString error;
    if (to.isEmpty()) {
        // The folder changes first and the model follows, the order in the rename branch too: the
        // model is then compared with one loaded from the folder in its final state.
        QVERIFY(QFile::remove(dir.path() + QLatin1Char('/') + from));
        refreshAfterRemoval(model, from);
    } else {
        RenamePlan plan;
        QVERIFY2(rename(dir.path(), from, to, &error, updateLinks, &plan), qPrintable(error));
        // titlesAfter() gives the pages of the plan by their titles once renamed, the names under
        // which the model can find them in the folder now.
        refreshAfterRename(model, store, from, to, plan.titlesAfter());
    }
    const WikiModel fresh = loadWikiModel(store);
    QCOMPARE(model.pageFiles, fresh.pageFiles);
    QCOMPARE(model.categories, fresh.categories);
    QCOMPARE(model.uncategorizedPages, fresh.uncategorizedPages);
    // The same names for every title, in any order; the model may keep empty entries.
    QMap<QString, QStringList> mine;
    // Empty entries are dropped on the side of the updated model alone; one in the freshly loaded
    // model would show as a difference.
    QMap<QString, QStringList> theirs;
    for (auto it = model.pageCategories.cbegin(); it != model.pageCategories.cend(); ++it) {
        if (!it->isEmpty())
            mine.insert(it.key(), *it);
    }
    for (auto it = fresh.pageCategories.cbegin(); it != fresh.pageCategories.cend(); ++it)
        theirs.insert(it.key(), *it);
    // The loops go by reference so that the lists inside the maps are sorted, not copies of them.
    for (QStringList &names : mine)
        names.sort();
    for (QStringList &names : theirs)
        names.sort();
    QCOMPARE(mine, theirs);
}

// The guiless form starts a QCoreApplication, so the tests run without a display. The .moc file is
// included below because the Q_OBJECT class is declared in this source file rather than in a
// header.
QTEST_GUILESS_MAIN(TestRenamer)

#include "tst_renamer.moc"
