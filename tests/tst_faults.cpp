// Faults met while saving and exporting from the main window: a full disk, a wiki folder that
// goes away while a page is open, a page file replaced by a folder, an export into a file.
// In every case the previous files stay whole, the user is told, the model lists no page
// that does not exist, and nothing crashes.
//
// A full disk is a limit on the size of the files that a process may write (RLIMIT_FSIZE)
// with SIGXFSZ ignored, so that a write past it fails with EFBIG. The limit must hold from
// the start of a process of its own: the test starts this very binary again with
// PLUVO_FAULTS_SCENARIO set, and main() then sets the limit, builds the window, plays the
// scenario and prints what the user saw and what the model holds; the test checks that and
// the files left behind.

#include "app/editwindow.h"
#include "childprocess.h"
#include "closinganswers.h"
#include "common/filesizesignal.h"
#include "editor/wtextzone.h"
#include "modalanswerer.h"
#include "otheruser.h"
#include "testfiles.h"
#include "testsettings.h"
#include "windowdriver.h"

#include <QtTest>

#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The boxes seen, without the export's progress.
QStringList boxes(const QStringList &seen)
{
    QStringList out;
    for (const QString &s : seen) {
        if (s != QLatin1String("Pluvo - Export"))
            out << s;
    }
    return out;
}

const QString tooLarge = QStringLiteral("fichier trop grand pour le disque");

// ---- The scenarios played by the child process ------------------------------------------

QString escaped(QString text)
{
    return text.replace(QLatin1Char('\\'), QLatin1String("\\\\"))
        .replace(QLatin1Char('\n'), QLatin1String("\\n"));
}

QString unescaped(const QString &text)
{
    QString out;
    for (int i = 0; i < text.size(); ++i) {
        if (text[i] == QLatin1Char('\\') && i + 1 < text.size()) {
            ++i;
            out += text[i] == QLatin1Char('n') ? QChar(QLatin1Char('\n')) : text[i];
        } else {
            out += text[i];
        }
    }
    return out;
}

// PLUVO_FAULTS_SCENARIO: "save" (opens PLUVO_FAULTS_PAGE, types PLUVO_FAULTS_TEXT_SIZE
// characters and goes back to the view, which saves), "index" (generates the index page) or
// "export" (exports into PLUVO_FAULTS_DEST), on the wiki PLUVO_FAULTS_WIKI. The question
// about unsaved pages is answered PLUVO_FAULTS_AT_EXIT ("save" or "discard").
// Prints "box", "page", "tree" and "tab" lines, "closing" before the window goes, the boxes
// seen while it went, then "end".
int playScenario(const QString &scenario)
{
    useTestSettings();
    QSettings().clear();
    const QString wiki = qEnvironmentVariable("PLUVO_FAULTS_WIKI");
    const bool save = qEnvironmentVariable("PLUVO_FAULTS_AT_EXIT") == QLatin1String("save");

    QTextStream out(stdout);
    out.setCodec("UTF-8");
    ModalAnswerer answerer;
    answerer.setFallback([save](QWidget *w) { answerAnything(w, save); });
    int before = 0;
    {
        EditWindow window;
        window.openWiki(wiki);
        if (scenario == QLatin1String("save")) {
            window.openPage(qEnvironmentVariable("PLUVO_FAULTS_PAGE"));
            const int size = qEnvironmentVariableIntValue("PLUVO_FAULTS_TEXT_SIZE");
            editCurrentPage(window, QStringLiteral("nouveau texte ") + QString(size, 'x'))
                ->viewMode();
        } else if (scenario == QLatin1String("index")) {
            window.generateIndex();
        } else if (scenario == QLatin1String("export")) {
            window.exportWiki(qEnvironmentVariable("PLUVO_FAULTS_DEST"));
        } else {
            return 2;
        }
        for (const QString &box : boxes(answerer.seen))
            out << "box\t" << escaped(box) << '\n';
        for (const QString &title : EditWindowInspector::pageFiles(window))
            out << "page\t" << escaped(title) << '\n';
        for (const QString &line : treeLines(window))
            out << "tree\t" << escaped(line) << '\n';
        for (const QString &title : tabTexts(window))
            out << "tab\t" << escaped(title) << '\n';
        out << "closing\n";
        out.flush();
        before = boxes(answerer.seen).size();
    }
    for (const QString &box : boxes(answerer.seen).mid(before))
        out << "box\t" << escaped(box) << '\n';
    out << "end\n";
    return 0;
}

// PLUVO_FAULTS_SCENARIO "close": opens PLUVO_FAULTS_PAGE, types PLUVO_FAULTS_TEXT_SIZE
// characters, moves the wiki folder to PLUVO_FAULTS_MOVE_TO if given, then closes the page by
// PLUVO_FAULTS_ROAD: "tab" (its tab), "window" (the window, shown) or "wiki" (opening the wiki
// PLUVO_FAULTS_OTHER). The question is answered Save until then. Prints the boxes, the tabs,
// the text of the page's editor if it is still open, the window's visibility and title and
// the remembered wiki; then the window goes with its questions answered Discard.
// "unreadable": opens PLUVO_FAULTS_PAGE, types PLUVO_FAULTS_TYPED if not empty and goes back
// to the view; every question is answered as PLUVO_FAULTS_AT_EXIT says.
int playClosing(const QString &scenario)
{
    useTestSettings();
    QSettings().clear();
    const QString wiki = qEnvironmentVariable("PLUVO_FAULTS_WIKI");
    const QString title = qEnvironmentVariable("PLUVO_FAULTS_PAGE");
    bool save = scenario == QLatin1String("close") ||
                qEnvironmentVariable("PLUVO_FAULTS_AT_EXIT") == QLatin1String("save");

    QTextStream out(stdout);
    out.setCodec("UTF-8");
    ModalAnswerer answerer;
    answerer.setFallback([&save](QWidget *w) { answerAnything(w, save); });
    int before = 0;
    {
        EditWindow window;
        window.show();
        window.openWiki(wiki);
        window.openPage(title);
        if (scenario == QLatin1String("close")) {
            const int size = qEnvironmentVariableIntValue("PLUVO_FAULTS_TEXT_SIZE");
            editCurrentPage(window, QStringLiteral("nouveau texte ") + QString(size, 'x'));
            const QString moveTo = qEnvironmentVariable("PLUVO_FAULTS_MOVE_TO");
            if (!moveTo.isEmpty() && !QDir().rename(wiki, moveTo))
                return 4;
            const QString road = qEnvironmentVariable("PLUVO_FAULTS_ROAD");
            if (road == QLatin1String("tab"))
                window.closeTab(tabs(window)->currentIndex());
            else if (road == QLatin1String("window"))
                window.close();
            else
                window.openWiki(qEnvironmentVariable("PLUVO_FAULTS_OTHER"));
        } else {
            const QString typed = qEnvironmentVariable("PLUVO_FAULTS_TYPED");
            if (!typed.isEmpty())
                editCurrentPage(window, typed)->viewMode();
        }
        for (const QString &box : boxes(answerer.seen))
            out << "box\t" << escaped(box) << '\n';
        for (const QString &tab : tabTexts(window))
            out << "tab\t" << escaped(tab) << '\n';
        for (int i = 0; i < tabs(window)->count(); ++i) {
            if (tabs(window)->tabText(i) == title) {
                out << "text\t" << escaped(editorText(window, i)) << '\n';
            }
        }
        out << "visible\t" << (window.isVisible() ? "yes" : "no") << '\n';
        out << "title\t" << escaped(window.windowTitle()) << '\n';
        out << "remembered\t"
            << escaped(QSettings().value(QStringLiteral("lastWikiLocation")).toString()) << '\n';
        out << "closing\n";
        out.flush();
        before = boxes(answerer.seen).size();
        if (scenario == QLatin1String("close"))
            save = false;
    }
    for (const QString &box : boxes(answerer.seen).mid(before))
        out << "box\t" << escaped(box) << '\n';
    out << "end\n";
    return 0;
}

struct ChildRun
{
    bool finished = false; // normally, with exit code 0, through "end"
    QString diagnostics;
    QStringList boxes;        // seen while the window was open
    QStringList closingBoxes; // seen while it went
    QStringList pages;
    QStringList tree;
    QStringList tabs;
    QMap<QString, QString> values; // the other lines, by key
};

// The child runs as the other user when one is given.
ChildRun runScenario(const QString &scenario, qint64 fileSizeLimit,
                     QMap<QString, QString> variables, const OtherUser *user = nullptr)
{
    variables.insert(QStringLiteral("PLUVO_FAULTS_SCENARIO"), scenario);
    variables.insert(QStringLiteral("PLUVO_FAULTS_FILE_LIMIT"), QString::number(fileSizeLimit));
    const ProcessRun child = user ? user->runThisTest(variables) : runThisTest(variables);
    ChildRun run;
    run.diagnostics = child.diagnostics();
    const QString output = QString::fromUtf8(child.out);
    bool closing = false;
    bool ended = false;
    for (const QString &line : output.split(QLatin1Char('\n'))) {
        const QString key = line.section(QLatin1Char('\t'), 0, 0);
        const QString value = unescaped(line.section(QLatin1Char('\t'), 1));
        if (key == QLatin1String("box"))
            (closing ? run.closingBoxes : run.boxes) << value;
        else if (key == QLatin1String("page"))
            run.pages << value;
        else if (key == QLatin1String("tree"))
            run.tree << value;
        else if (key == QLatin1String("tab"))
            run.tabs << value;
        else if (key == QLatin1String("closing"))
            closing = true;
        else if (key == QLatin1String("end"))
            ended = true;
        else if (!key.isEmpty())
            run.values[key] += value;
    }
    run.finished = child.finished && child.exitCode == 0 && ended;
    return run;
}

// The model and the tree of the child's window are those of a window that opens the wiki
// folder as it is now: every listed page is a file of the folder, and every file is listed.
void verifyModelOfFolder(const ChildRun &run, const QString &wiki)
{
    for (const QString &title : run.pages)
        QVERIFY2(QFileInfo(wiki + QLatin1Char('/') + title).isFile(), qPrintable(title));
    EditWindow fresh;
    fresh.openWiki(wiki);
    QCOMPARE(run.pages, EditWindowInspector::pageFiles(fresh));
    QCOMPARE(run.tree, treeLines(fresh));
}

// A wiki of a few small pages.
void makeWiki(const QString &wiki)
{
    QVERIFY(QDir().mkpath(wiki + "/sous"));
    writeFile(wiki + "/p", "ancien texte de p\n");
    writeFile(wiki + "/q", "[[p]]\n");
    writeFile(wiki + "/category_C", "[[p]]\n");
}

} // namespace

class TestFaults : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void fullDiskWhileSaving_data();
    void fullDiskWhileSaving();
    void fullDiskWhileGeneratingIndex_data();
    void fullDiskWhileGeneratingIndex();
    void fullDiskWhileExporting_data();
    void fullDiskWhileExporting();
    void savingIntoAChangedFolder_data();
    void savingIntoAChangedFolder();
    void exportIntoABadDestination_data();
    void exportIntoABadDestination();
    void failedSaveAtClosingKeepsText_data();
    void failedSaveAtClosingKeepsText();
    void unreadablePageIsNotOverwritten_data();
    void unreadablePageIsNotOverwritten();
    void fullDiskDoesNotKillTheExport();
};

void TestFaults::initTestCase()
{
    useTestSettings();
}

void TestFaults::init()
{
    QSettings().clear();
}

void TestFaults::fullDiskWhileSaving_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<int>("size");
    QTest::addColumn<QString>("atExit");
    QTest::addColumn<bool>("fits");
    // The limit is 4096 bytes.
    QTest::newRow("existing page, saved again at exit") << "p" << 100000 << "save" << false;
    QTest::newRow("existing page, discarded at exit") << "p" << 100000 << "discard" << false;
    QTest::newRow("new page, saved again at exit") << "nouvelle" << 100000 << "save" << false;
    QTest::newRow("new page just over the limit") << "nouvelle" << 4096 << "discard" << false;
    QTest::newRow("new page that fits") << "nouvelle" << 1000 << "save" << true;
}

// The limit of a full disk reached while the editor of a window saves: the warning names the
// page, the file keeps its previous text, no temporary file stays, and a new page whose save
// failed does not enter the model or the tree.
void TestFaults::fullDiskWhileSaving()
{
    QFETCH(QString, title);
    QFETCH(int, size);
    QFETCH(QString, atExit);
    QFETCH(bool, fits);
    QTemporaryDir root;
    const QString wiki = root.path() + "/wiki";
    makeWiki(wiki);
    const QStringList files = entries(wiki);
    const QStringList pages{"category_C", "p", "q"};

    const ChildRun run = runScenario("save", 4096,
                                     {{"PLUVO_FAULTS_WIKI", wiki},
                                      {"PLUVO_FAULTS_PAGE", title},
                                      {"PLUVO_FAULTS_TEXT_SIZE", QString::number(size)},
                                      {"PLUVO_FAULTS_AT_EXIT", atExit}});
    QVERIFY2(run.finished, qPrintable(run.diagnostics));
    QCOMPARE(run.tabs, QStringList{title});
    const QString text = QStringLiteral("nouveau texte ") + QString(size, 'x');

    if (fits) {
        QCOMPARE(run.boxes, QStringList());
        QCOMPARE(run.closingBoxes, QStringList());
        QCOMPARE(readFile(wiki + "/" + title), text.toUtf8());
        QStringList withNew = QStringList(pages) << title;
        withNew.sort(Qt::CaseInsensitive);
        QCOMPARE(run.pages, withNew);
        verifyModelOfFolder(run, wiki);
        return;
    }

    QCOMPARE(run.boxes, QStringList{saveFailure(title, tooLarge)});
    QStringList closing{closingQuestion(title)};
    if (atExit == QLatin1String("save"))
        closing << saveFailure(title, tooLarge);
    QCOMPARE(run.closingBoxes, closing);
    QCOMPARE(entries(wiki), files);
    QCOMPARE(readFile(wiki + "/p"), QByteArray("ancien texte de p\n"));
    QCOMPARE(run.pages, pages);
    verifyModelOfFolder(run, wiki);
}

void TestFaults::fullDiskWhileGeneratingIndex_data()
{
    QTest::addColumn<bool>("indexBefore");
    QTest::newRow("first index") << false;
    QTest::newRow("index of an earlier run") << true;
}

// The index page of a large wiki does not fit: the warning names it, an earlier index stays
// whole, and an index that was never written is not a page of the model.
void TestFaults::fullDiskWhileGeneratingIndex()
{
    QFETCH(bool, indexBefore);
    QTemporaryDir root;
    const QString wiki = root.path() + "/wiki";
    makeWiki(wiki);
    for (int i = 0; i < 80; ++i)
        writeFile(wiki + QStringLiteral("/Une page au titre assez long, numéro %1").arg(i), "");
    // An index generated before: replaced without a question.
    const QByteArray earlierIndex = "<h3>Categories</h3>\n<h3>Uncategorized pages</h3>\n"
                                    "[[ancienne]]\n<h3>All pages</h3>\n[[ancienne]]\n";
    if (indexBefore)
        writeFile(wiki + "/index", earlierIndex);
    const QStringList files = entries(wiki);
    QStringList pages = entries(wiki);
    pages.removeOne("sous");
    pages.sort(Qt::CaseInsensitive);

    const ChildRun run = runScenario(
        "index", 4096, {{"PLUVO_FAULTS_WIKI", wiki}, {"PLUVO_FAULTS_AT_EXIT", "discard"}});
    QVERIFY2(run.finished, qPrintable(run.diagnostics));
    const QString failure = QStringLiteral("Enregistrement impossible|La page « index » n'a pas "
                                           "pu être enregistrée : ") +
                            tooLarge + QStringLiteral(".");
    QCOMPARE(entries(wiki), files);
    QCOMPARE(run.pages, pages);
    verifyModelOfFolder(run, wiki);
    QCOMPARE(run.tabs, QStringList{"index"});
    if (indexBefore) {
        QCOMPARE(run.boxes, QStringList{failure});
        QCOMPARE(run.closingBoxes, QStringList());
        QCOMPARE(readFile(wiki + "/index"), earlierIndex);
    } else {
        // The index tab opened on the way has no file: closing it asks (the page is then
        // opened again), and so does the window's closing.
        QCOMPARE(run.boxes, (QStringList{failure, closingQuestion("index")}));
        QCOMPARE(run.closingBoxes, QStringList{closingQuestion("index")});
    }
}

void TestFaults::fullDiskWhileExporting_data()
{
    QTest::addColumn<qint64>("limit");
    QTest::addColumn<QStringList>("exported");
    QTest::addColumn<QString>("report");
    const QString large = QStringLiteral("« grande » : le fichier « grande.html » n'a pas pu être "
                                         "écrit (") +
                          tooLarge + QStringLiteral(")");
    QTest::newRow("one page too large")
        << qint64(8192) << QStringList{"category_C.html", "p.html", "q.html"}
        << QStringLiteral("1 page sur 4 n'a pas pu être exportée :\n") + large +
               QStringLiteral("\n\nLes autres pages ont été exportées.");
    QString all = QStringLiteral("4 pages sur 4 n'ont pas pu être exportées :");
    for (const QString &title : {"category_C", "grande", "p", "q"})
        all +=
            QStringLiteral("\n« %1 » : le fichier « %1.html » n'a pas pu être écrit (").arg(title) +
            tooLarge + QStringLiteral(")");
    QTest::newRow("no page fits") << qint64(200) << QStringList() << all;
}

// An export that fills the disk: the box does not claim success but counts the pages left
// out, each HTML file is whole or absent, and no temporary file stays.
void TestFaults::fullDiskWhileExporting()
{
    QFETCH(qint64, limit);
    QFETCH(QStringList, exported);
    QFETCH(QString, report);
    QTemporaryDir root;
    const QString wiki = root.path() + "/wiki";
    const QString dest = root.path() + "/html";
    makeWiki(wiki);
    writeFile(wiki + "/grande", QByteArray(20000, 'g'));
    QVERIFY(QDir().mkpath(dest));
    const QStringList files = entries(wiki);

    const ChildRun run = runScenario("export", limit,
                                     {{"PLUVO_FAULTS_WIKI", wiki},
                                      {"PLUVO_FAULTS_DEST", dest},
                                      {"PLUVO_FAULTS_AT_EXIT", "save"}});
    QVERIFY2(run.finished, qPrintable(run.diagnostics));
    QCOMPARE(run.boxes, (QStringList{"Options d'export", "Exportation incomplète|" + report}));
    QCOMPARE(run.closingBoxes, QStringList());
    QCOMPARE(entries(dest), exported);
    for (const QString &name : exported)
        QVERIFY2(readFile(dest + "/" + name).endsWith("</body></html>"), qPrintable(name));
    QCOMPARE(entries(wiki), files);
    QCOMPARE(readFile(wiki + "/p"), QByteArray("ancien texte de p\n"));
}

void TestFaults::savingIntoAChangedFolder_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QString>("reason");
    const QString gone = QStringLiteral("le dossier ou le fichier n'existe pas");
    QTest::newRow("folder gone") << "p"
                                 << "folder gone" << gone;
    QTest::newRow("new page, folder gone") << "nouvelle"
                                           << "folder gone" << gone;
    const QString folder = QStringLiteral("c'est un dossier");
    QTest::newRow("page replaced by a folder") << "p"
                                               << "page is a folder" << folder;
    QTest::newRow("new page named as a folder") << "sous"
                                                << "none" << folder;
}

// The folder changes under an open window between opening a page and saving it: the warning
// names the page, the previous file is whole wherever it went, nothing is written in its
// place, and the model and tree stay as they were. Closing the window asks about the page.
void TestFaults::savingIntoAChangedFolder()
{
    QFETCH(QString, title);
    QFETCH(QString, fault);
    QFETCH(QString, reason);
    QTemporaryDir root;
    const QString wiki = root.path() + "/wiki";
    makeWiki(wiki);

    ModalAnswerer answerer;
    answerer.setFallback([](QWidget *w) { answerAnything(w, false); });
    {
        EditWindow window;
        window.openWiki(wiki);
        const QStringList pages = EditWindowInspector::pageFiles(window);
        const QStringList tree = treeLines(window);
        QCOMPARE(pages, (QStringList{"category_C", "p", "q"}));
        window.openPage(title);
        WTextZone *zone = editCurrentPage(window, QStringLiteral("nouveau texte"));
        QSignalSpy saved(zone, &WTextZone::pageSaved);
        if (fault == QLatin1String("folder gone")) {
            QVERIFY(QDir().rename(wiki, root.path() + "/ailleurs"));
        } else if (fault == QLatin1String("page is a folder")) {
            QVERIFY(QFile::rename(wiki + "/p", root.path() + "/ancien-p"));
            QVERIFY(QDir(wiki).mkdir("p"));
        }
        zone->viewMode();

        QCOMPARE(saved.count(), 0);
        QCOMPARE(answerer.seen.size(), 1);
        const QString prefix = QStringLiteral("Enregistrement impossible|La page « ") + title +
                               QStringLiteral(" » n'a pas pu être enregistrée : ");
        const QString box = answerer.seen.first();
        QVERIFY2(box.startsWith(prefix) &&
                     box.endsWith(".\nLe fichier garde son contenu précédent.") &&
                     box.size() > saveFailure(title, QString()).size(),
                 qPrintable(box));
        QCOMPARE(box, saveFailure(title, reason));
        QCOMPARE(EditWindowInspector::pageFiles(window), pages);
        QCOMPARE(treeLines(window), tree);
        QCOMPARE(tabTexts(window), QStringList{title});
    }
    QCOMPARE(answerer.seen.size(), 2);
    QCOMPARE(answerer.seen.last(), closingQuestion(title));

    if (fault == QLatin1String("folder gone")) {
        QVERIFY(!QFileInfo::exists(wiki));
        QCOMPARE(entries(root.path() + "/ailleurs"), (QStringList{"category_C", "p", "q", "sous"}));
        QCOMPARE(readFile(root.path() + "/ailleurs/p"), QByteArray("ancien texte de p\n"));
    } else {
        QCOMPARE(entries(wiki), (QStringList{"category_C", "p", "q", "sous"}));
        QCOMPARE(entries(wiki + "/p"), QStringList());
        QCOMPARE(entries(wiki + "/sous"), QStringList());
        if (fault == QLatin1String("page is a folder"))
            QCOMPARE(readFile(root.path() + "/ancien-p"), QByteArray("ancien texte de p\n"));
        else
            QCOMPARE(readFile(wiki + "/p"), QByteArray("ancien texte de p\n"));
    }
}

void TestFaults::exportIntoABadDestination_data()
{
    QTest::addColumn<QString>("destination"); // under the temporary folder
    QTest::addColumn<int>("failed");
    QTest::addColumn<QString>("reason");
    // A destination that cannot be a folder is said before any page (failed 0).
    QTest::newRow("destination is a file") << "fichier" << 0 << "ce n'est pas un dossier";
    QTest::newRow("destination under a file")
        << "fichier/html" << 0
        << "le dossier n'a pas pu être créé (un élément du chemin n'est pas un dossier)";
    QTest::newRow("a file name taken by a folder") << "html" << 1 << "c'est un dossier";
}

// An export into a destination that cannot take the files: the box is a warning that counts
// the pages left out, never the announcement of a finished export, and nothing is written.
void TestFaults::exportIntoABadDestination()
{
    QFETCH(QString, destination);
    QFETCH(int, failed);
    QFETCH(QString, reason);
    QTemporaryDir root;
    const QString wiki = root.path() + "/wiki";
    makeWiki(wiki);
    writeFile(root.path() + "/fichier", "un fichier");
    QVERIFY(QDir().mkpath(root.path() + "/html/p.html"));
    const QStringList files = entries(wiki);

    ModalAnswerer answerer;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    answerer.setFallback([&icon](QWidget *w) {
        if (auto *box = qobject_cast<QMessageBox *>(w))
            icon = box->icon();
        answerAnything(w, false);
    });
    {
        EditWindow window;
        window.openWiki(wiki);
        window.exportWiki(root.path() + "/" + destination);
    }

    const QStringList seen = boxes(answerer.seen);
    QCOMPARE(seen.size(), 2);
    QCOMPARE(seen.first(), QStringLiteral("Options d'export"));
    const QString count =
        failed == 1 ? QStringLiteral("1 page sur 3 n'a pas pu être exportée :")
                    : QStringLiteral("%1 pages sur 3 n'ont pas pu être exportées :").arg(failed);
    if (failed == 0) {
        QCOMPARE(seen[1], "Exportation impossible|L'export n'a pas pu se faire dans « " +
                              root.path() + "/" + destination + " » : " + reason + ".");
    } else {
        QVERIFY2(seen[1].startsWith("Exportation incomplète|" + count), qPrintable(seen[1]));
        QVERIFY2(seen[1].contains(" n'a pas pu être écrit (" + reason + ")"), qPrintable(seen[1]));
    }
    QCOMPARE(icon, QMessageBox::Warning);
    QCOMPARE(readFile(root.path() + "/fichier"), QByteArray("un fichier"));
    QCOMPARE(entries(wiki), files);
    QStringList html{"p.html"};
    if (failed == 1)
        html << "category_C.html"
             << "q.html";
    html.sort();
    QCOMPARE(entries(root.path() + "/html"), html);
    QCOMPARE(entries(root.path() + "/html/p.html"), QStringList());
}

void TestFaults::failedSaveAtClosingKeepsText_data()
{
    QTest::addColumn<QString>("fault"); // "disk", "gone" or "none"
    QTest::addColumn<QString>("road");
    for (const char *fault : {"disk", "gone", "none"}) {
        for (const char *road : {"tab", "window", "wiki"})
            QTest::addRow("%s, %s", fault, road) << fault << road;
    }
}

// The user answers Save to the closing question and the save fails: the tab stays open with its
// text, the window stays open and says why, and another wiki is not opened. With no fault,
// each road closes as before.
void TestFaults::failedSaveAtClosingKeepsText()
{
    QFETCH(QString, fault);
    QFETCH(QString, road);
    QTemporaryDir root;
    const QString wiki = root.path() + "/wiki";
    const QString other = root.path() + "/autre";
    makeWiki(wiki);
    QVERIFY(QDir().mkpath(other));
    writeFile(other + "/a", "a\n");
    const QString moved = root.path() + "/ailleurs";
    const int size = fault == "none" ? 10 : 100000;
    const QString text = QStringLiteral("nouveau texte ") + QString(size, 'x');

    const ChildRun run = runScenario("close", fault == "disk" ? 4096 : 0,
                                     {{"PLUVO_FAULTS_WIKI", wiki},
                                      {"PLUVO_FAULTS_OTHER", other},
                                      {"PLUVO_FAULTS_PAGE", "p"},
                                      {"PLUVO_FAULTS_TEXT_SIZE", QString::number(size)},
                                      {"PLUVO_FAULTS_MOVE_TO", fault == "gone" ? moved : ""},
                                      {"PLUVO_FAULTS_ROAD", road}});
    QVERIFY2(run.finished, qPrintable(run.diagnostics));
    const QString page = (fault == "gone" ? moved : wiki) + "/p";

    if (fault == "none") {
        QCOMPARE(run.boxes, QStringList{closingQuestion("p")});
        QCOMPARE(readFile(page), text.toUtf8());
        // A closed window keeps its tabs until it goes.
        QCOMPARE(run.tabs, road == "window" ? QStringList{"p"} : QStringList());
        QCOMPARE(run.values.value("visible"), road == "window" ? "no" : "yes");
        QCOMPARE(run.values.value("title"), road == "wiki"     ? "Pluvo - autre"
                                            : road == "window" ? "Pluvo - wiki - p"
                                                               : "Pluvo - wiki");
        QCOMPARE(run.values.value("remembered"), road == "wiki" ? other : wiki);
        return;
    }
    const QString reason =
        fault == "disk" ? tooLarge : QStringLiteral("le dossier ou le fichier n'existe pas");
    QStringList expected{closingQuestion("p"), saveFailure("p", reason)};
    if (road == "window")
        expected << QStringLiteral("Fermeture annulée|Pluvo reste ouvert : la page « p » n'a pas "
                                   "pu être enregistrée et son texte serait perdu.");
    QCOMPARE(run.boxes, expected);
    QCOMPARE(run.tabs, QStringList{"p"});
    QCOMPARE(run.values.value("text"), text);
    QCOMPARE(run.values.value("visible"), QStringLiteral("yes"));
    QCOMPARE(run.values.value("title"), QStringLiteral("Pluvo - wiki - p"));
    QCOMPARE(run.values.value("remembered"), wiki);
    QCOMPARE(run.closingBoxes, QStringList{closingQuestion("p")});
    QCOMPARE(readFile(page), QByteArray("ancien texte de p\n"));
    QCOMPARE(entries(page.left(page.size() - 2)), (QStringList{"category_C", "p", "q", "sous"}));
}

void TestFaults::unreadablePageIsNotOverwritten_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("answers");
    QTest::addColumn<bool>("replaced");
    QTest::newRow("nothing typed") << ""
                                   << "save" << false;
    QTest::newRow("text typed, replacing refused") << "nouveau"
                                                   << "discard" << false;
    QTest::newRow("text typed, replacing confirmed") << "nouveau"
                                                     << "save" << true;
}

// A page that exists but cannot be read by the user opens empty with a message, and is replaced
// only by a typed text that the user confirms.
void TestFaults::unreadablePageIsNotOverwritten()
{
    QFETCH(QString, typed);
    QFETCH(QString, answers);
    QFETCH(bool, replaced);
    if (!OtherUser::unavailable().isEmpty())
        QSKIP(qPrintable(OtherUser::unavailable()));
    const OtherUser user;
    QVERIFY2(user.error().isEmpty(), qPrintable(user.error()));
    const QString wiki = user.folder() + "/wiki";
    makeWiki(wiki);
    const QByteArray old = "ancien texte de p\n";
    QCOMPARE(::chmod(QFile::encodeName(wiki).constData(), 0777), 0);
    // A page its owner may write but not read.
    QCOMPARE(::chown(QFile::encodeName(wiki + "/p").constData(), OtherUser::id, OtherUser::id), 0);
    QCOMPARE(::chmod(QFile::encodeName(wiki + "/p").constData(), 0200), 0);

    const ChildRun run = runScenario("unreadable", 0,
                                     {{"PLUVO_FAULTS_WIKI", wiki},
                                      {"PLUVO_FAULTS_PAGE", "p"},
                                      {"PLUVO_FAULTS_TYPED", typed},
                                      {"PLUVO_FAULTS_AT_EXIT", answers}},
                                     &user);
    QVERIFY2(run.finished, qPrintable(run.diagnostics));
    QStringList expected{readFailure("p", QStringLiteral("permission refusée"))};
    if (!typed.isEmpty())
        expected << QStringLiteral("Remplacer la page ?|Le fichier de la page « p » existe mais "
                                   "n'a pas pu être lu (permission refusée) : l'onglet ne montre "
                                   "pas son contenu.\nLe remplacer par le texte de l'onglet ?");
    QVERIFY2(run.boxes == expected, qPrintable(run.boxes.join(" ## ").replace("\n", " ")));
    QCOMPARE(run.closingBoxes,
             !typed.isEmpty() && !replaced ? QStringList{closingQuestion("p")} : QStringList());
    QCOMPARE(readFile(wiki + "/p"), replaced ? typed.toUtf8() : old);
    QCOMPARE(entries(wiki), (QStringList{"category_C", "p", "q", "sous"}));
}

// pluvo-export on a full disk: the export fails and says so instead of being killed, and leaves
// no temporary file.
void TestFaults::fullDiskDoesNotKillTheExport()
{
    QTemporaryDir root;
    const QString wiki = root.path() + "/wiki";
    const QString dest = root.path() + "/html";
    makeWiki(wiki);
    writeFile(wiki + "/grande", QByteArray(20000, 'g'));
    QProcess child;
    child.start("prlimit", {"--fsize=8192", "--", PLUVO_EXPORT_BIN, wiki, dest});
    QVERIFY(child.waitForFinished(60000));
    const QString errors = QString::fromUtf8(child.readAllStandardError());
    QCOMPARE(child.exitStatus(), QProcess::NormalExit);
    QCOMPARE(child.exitCode(), 1);
    QVERIFY2(errors.contains(tooLarge), qPrintable(errors));
    QCOMPARE(entries(dest), (QStringList{"category_C.html", "p.html", "q.html"}));
}

int main(int argc, char *argv[])
{
    const QString scenario = qEnvironmentVariable("PLUVO_FAULTS_SCENARIO");
    if (!scenario.isEmpty()) {
        // Before anything else runs, and in this process only: a full disk. The program
        // ignores SIGXFSZ as its main() does.
        const qint64 limit = qEnvironmentVariable("PLUVO_FAULTS_FILE_LIMIT").toLongLong();
        ignoreFileSizeSignal();
        if (limit > 0) {
            const struct rlimit rl = {rlim_t(limit), rlim_t(limit)};
            if (setrlimit(RLIMIT_FSIZE, &rl) != 0)
                return 3;
        }
        QApplication app(argc, argv);
        if (scenario == QLatin1String("close") || scenario == QLatin1String("unreadable"))
            return playClosing(scenario);
        return playScenario(scenario);
    }
    QApplication app(argc, argv);
    app.setAttribute(Qt::AA_Use96Dpi, true);
    TestFaults test;
    QTEST_SET_MAIN_SOURCE_PATH
    return execSuite(&test, argc, argv, {"unreadablePageIsNotOverwritten"});
}

#include "tst_faults.moc"
