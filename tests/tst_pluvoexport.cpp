/*
 * Runs the command-line exporter as a child process on small wikis built in temporary folders, and
 * checks its exit code, its two output streams and the files it leaves. One test drives the
 * application's own export dialog with equivalent settings and demands byte-identical files from
 * both. The others cover the command line, failures on single pages, progress on a terminal and
 * forced exports into the wiki. makeWiki() and pageNames() describe the same seven pages, so they
 * have to change together, along with the page counts written into the expected messages.
 */
#include "app/editwindow.h"
#include "childprocess.h"
#include "modalanswerer.h"
#include "testfiles.h"
#include "testsettings.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

#include <csignal>
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

namespace {

const QString exporter = QStringLiteral(PLUVO_EXPORT_BIN);

// The titles of the pages that makeWiki() writes. Adding one shifts the counts elsewhere, such as
// "1 page sur 8" (seven plus one) and "3/7" on the progress bar.
QStringList pageNames()
{
    return {"Accueil",     "Binaire",         "category_C#%", "category_Légumes",
            "L'été #2 ?%", "Notes & <idées>", "Tomates"};
}

QStringList htmlNames(QStringList titles)
{
    // The suffix goes on before the sort because it can change the order: "Gros" sorts before
    // "Gros aussi", but "Gros.html" sorts after "Gros aussi.html", as a space comes before a dot.
    for (QString &title : titles)
        title += ".html";
    titles.sort();
    return titles;
}

// Fills a folder with awkward cases: names holding URL and HTML special characters, an empty page,
// a link to a page that does not exist, mixed line endings and a subfolder that must not be
// exported. A failed QVERIFY here leaves only this function; the calling test goes on.
void makeWiki(const QString &dir)
{
    // As 7 and 256 share no factor, the 512 bytes hold each byte value exactly twice, including
    // zero bytes and sequences that are not valid UTF-8: 0, 7, 14, and at i = 37 the value wraps
    // to 3.
    QByteArray binary;
    for (int i = 0; i < 512; ++i)
        binary.append(char(i * 7 % 256));
    writeFile(dir + "/Accueil", "Bienvenue.\n[[Tomates]] et [[L'été #2 ?%]]((l'été))\n"
                                "[[Notes & <idées>]]\n##body##\n[[Absente]]\r\n");
    writeFile(dir + "/Tomates", "<h2>Tomates</h2>\nRouges.\n----\nFin");
    // A page that starts with a UTF-8 byte order mark. The literal is split because "C" is a
    // hexadecimal digit, so "\xbfChaud" would be read as one longer escape.
    writeFile(dir + "/L'été #2 ?%", "\xef\xbb\xbf"
                                    "Chaud.");
    writeFile(dir + "/Notes & <idées>", "");
    writeFile(dir + "/Binaire", binary);
    writeFile(dir + "/category_Légumes", "[[Tomates]]\n[[L'été #2 ?%]]");
    writeFile(dir + "/category_C#%", "[[Tomates]]\n[[category_C#%]]");
    QVERIFY(QDir(dir).mkdir("sous-dossier"));
}

// Puts a limit on the size of the files that the child process writes, as a full disk does.
class SizeLimitedProcess : public QProcess
{
public:
    explicit SizeLimitedProcess(rlim_t limit) : limit(limit) {}

protected:
    // QProcess calls this in the child, between fork and exec, so the limit never touches the test
    // program. Both the limit and the ignored signal survive exec. Without SIG_IGN, SIGXFSZ would
    // kill the exporter at the first write past the limit; ignored, it lets the write fail with
    // EFBIG, which the exporter can report.
    void setupChildProcess() override
    {
        struct rlimit rl = {limit, limit};
        setrlimit(RLIMIT_FSIZE, &rl);
        std::signal(SIGXFSZ, SIG_IGN);
    }

private:
    rlim_t limit;
};

struct Run
{
    // Stays at -1, which is no normal exit status, until a result is filled in.
    int exitCode = -1;
    QString out;
    QString err;
};

// Callers that need a special child, such as fullDisk() with its size limit, pass their own
// process, which must outlive the call.
Run runExporter(const QStringList &arguments, QProcess *process = nullptr)
{
    const ProcessRun run = runProcess(exporter, arguments, {}, 60000, process);
    return {run.exitCode, run.outText(), run.errText()};
}

} // namespace

// QtTest runs the private slots in the order of their declaration, and feeds a slot with the rows
// of the slot of the same name ending in _data. A slot without such a partner runs once.
class TestPluvoExport : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void sameFilesAsTheWindow_data();
    void sameFilesAsTheWindow();
    void exitCodes_data();
    void exitCodes();
    void helpAndVersionInFrench_data();
    void helpAndVersionInFrench();
    void unreadablePage();
    void namesNotValidInTheLocale();
    void fullDisk();
    void progressOnATerminal();
    void forcedExportKeepsPages_data();
    void forcedExportKeepsPages();
};

void TestPluvoExport::initTestCase()
{
    useTestSettings();
    // clear() empties whatever store a default QSettings resolves to at that moment, so
    // useTestSettings() has to come first.
    QSettings().clear();
    // A failure in initTestCase() makes QtTest give up the remaining tests, so a missing exporter
    // is reported once, with its path.
    QVERIFY2(QFileInfo(exporter).isExecutable(), qPrintable(exporter));
}

// Each row states one configuration twice: as a name, boxes and links page for the dialog, and as
// arguments for the tool. Boxes that are not listed keep the state the dialog gives them, so the
// rows also tie the tool's defaults to the dialog's: "index" is typed into the dialog but never
// passed as an argument.
void TestPluvoExport::sameFilesAsTheWindow_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QStringList>("unchecked"); // boxes of the options dialog
    QTest::addColumn<QString>("linksPage");
    QTest::addColumn<QStringList>("arguments");

    QTest::newRow("defaults") << "" << QStringList{} << "index" << QStringList{};
    QTest::newRow("name everywhere") << "Mon wiki « été » & <co>" << QStringList{} << "index"
                                     << QStringList{"--name", "Mon wiki « été » & <co>"};
    QTest::newRow("name out of the titles, no categories")
        << "Carnet" << QStringList{"checkBoxNameTitle", "checkBoxCategoriesLinks"} << "index"
        << QStringList{"--name", "Carnet", "--no-name-in-title", "--no-categories"};
    QTest::newRow("heading without link") << "Carnet" << QStringList{"checkBoxIndexLink"} << "index"
                                          << QStringList{"--name", "Carnet", "--no-heading-link"};
    QTest::newRow("heading linking to another page")
        << "Carnet" << QStringList{} << "L'été #2 ?%"
        << QStringList{"--name", "Carnet", "--links-page", "L'été #2 ?%"};
    // Also covers the --name=value spelling, where the other rows pass the value as a separate
    // argument.
    QTest::newRow("no heading") << "Carnet" << QStringList{"checkBoxNameTop"} << "index"
                                << QStringList{"--name=Carnet", "--no-heading"};
}

void TestPluvoExport::sameFilesAsTheWindow()
{
    QFETCH(QString, name);
    QFETCH(QStringList, unchecked);
    QFETCH(QString, linksPage);
    QFETCH(QStringList, arguments);

    QTemporaryDir wiki, root;
    makeWiki(wiki.path());
    const QString byWindow = root.path() + "/fenetre";
    const QString byTool = root.path() + "/outil";
    QVERIFY(QDir().mkdir(byWindow));

    {
        EditWindow window;
        window.openWiki(wiki.path());
        // The answers are queued before exportWiki() because its dialogs are modal: the test
        // cannot act on them from the next line while the call is still waiting.
        ModalAnswerer answerer;
        answerer.expect(closing([&](QWidget *w) {
            // A failed check returns from the lambda only, leaving the dialog's fields and its
            // export button untouched.
            QVERIFY(w->inherits("exportDialog"));
            w->findChild<QLineEdit *>("lineEditNom")->setText(name);
            w->findChild<QLineEdit *>("lineEditLinksPage")->setText(linksPage);
            for (const QString &box : unchecked)
                w->findChild<QCheckBox *>(box)->setChecked(false);
            w->findChild<QPushButton *>("exportButton")->click();
        }));
        answerer.expectButton(QMessageBox::Ok);
        window.exportWiki(byWindow);
        // Index 1 is the second dialog, after the options dialog at index 0. value() yields an
        // empty entry when there was no second dialog, so the comparison fails instead of reading
        // out of range.
        QCOMPARE(answerer.seen.value(1), QStringLiteral("Exporté !|Exportation terminée !"));
    }

    // Success must be silent here, as the output is a pipe; progressOnATerminal() covers what is
    // shown on a terminal.
    const Run run = runExporter(arguments + QStringList{wiki.path(), byTool});
    QCOMPARE(run.err, QString());
    QCOMPARE(run.out, QString());
    QCOMPARE(run.exitCode, 0);

    // The window's result is checked against the known names first; otherwise two equally
    // incomplete exports would pass as equal.
    QCOMPARE(entries(byWindow), htmlNames(pageNames()));
    QCOMPARE(entries(byTool), entries(byWindow));
    for (const QString &file : entries(byWindow))
        QCOMPARE(readFile(byTool + "/" + file), readFile(byWindow + "/" + file));
}

// The rows fix the meaning of the exit codes: 0 for a finished export, 1 for a folder that cannot
// be used, 2 for a command line that cannot be understood. The message only has to occur somewhere
// in standard error, so some rows give just a fragment; an empty message demands an empty standard
// error.
void TestPluvoExport::exitCodes_data()
{
    QTest::addColumn<QString>("scenario");
    // Arguments, with WIKI and ROOT standing for the wiki folder and a scratch folder.
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("message");      // expected in standard error
    QTest::addColumn<QString>("exportedInto"); // where the HTML files are, or "" for nowhere

    QTest::newRow("export into a new folder") << "" << QStringList{"WIKI", "ROOT/html"} << 0 << ""
                                              << "ROOT/html";
    QTest::newRow("missing destination created with its parents")
        << "" << QStringList{"WIKI", "ROOT/a/b/c"} << 0 << ""
        << "ROOT/a/b/c";
    QTest::newRow("existing destination") << "" << QStringList{"WIKI", "ROOT"} << 0 << ""
                                          << "ROOT";
    QTest::newRow("destination inside the wiki")
        << "" << QStringList{"WIKI", "WIKI/sous-dossier"} << 0 << ""
        << "WIKI/sous-dossier";
    QTest::newRow("empty wiki") << "empty wiki" << QStringList{"WIKI", "ROOT/html"} << 0 << ""
                                << "ROOT/html";
    QTest::newRow("missing wiki folder")
        << "" << QStringList{"ROOT/absent", "ROOT/html"} << 1
        << "pluvo-export : dossier du wiki « ROOT/absent » : le dossier ou le fichier n'existe "
           "pas.\n"
        << "";
    QTest::newRow("wiki folder is a file")
        << "" << QStringList{"WIKI/Tomates", "ROOT/html"} << 1
        << "pluvo-export : dossier du wiki « WIKI/Tomates » : ce n'est pas un dossier.\n"
        << "";
    QTest::newRow("destination is a file")
        << "file in root" << QStringList{"WIKI", "ROOT/fichier"} << 1
        << "pluvo-export : dossier d'export « ROOT/fichier » : ce n'est pas un dossier.\n"
        << "";
    QTest::newRow("destination under a file")
        << "file in root" << QStringList{"WIKI", "ROOT/fichier/html"} << 1
        << "pluvo-export : dossier d'export « ROOT/fichier/html » : impossible de le créer : un "
           "élément du chemin n'est pas un dossier.\n"
        << "";
    QTest::newRow("destination is the wiki folder")
        << "" << QStringList{"WIKI", "WIKI"} << 1
        << "pluvo-export : le dossier d'export « WIKI » est le dossier du wiki lui-même : les "
           "fichiers HTML seraient écrits à côté des pages. Ajoutez --force pour exporter quand "
           "même.\n"
        << "";
    QTest::newRow("the wiki folder through a symbolic link")
        << "link to wiki" << QStringList{"WIKI", "ROOT/lien"} << 1 << "Ajoutez --force"
        << "";
    // Both spellings lead to the same folder, so comparing the two paths as plain text would not
    // be enough to catch this.
    QTest::newRow("the wiki folder spelled otherwise")
        << "" << QStringList{"WIKI/", "WIKI/./"} << 1 << "Ajoutez --force"
        << "";
    QTest::newRow("forced into the wiki folder")
        << "" << QStringList{"--force", "WIKI", "WIKI/."} << 0 << ""
        << "WIKI";
    QTest::newRow("no arguments") << "" << QStringList{} << 2
                                  << "pluvo-export : il faut un dossier de wiki et un dossier "
                                     "d'export (voir --help).\n"
                                  << "";
    QTest::newRow("one argument") << "" << QStringList{"WIKI"} << 2 << "(voir --help)"
                                  << "";
    QTest::newRow("three arguments")
        << "" << QStringList{"WIKI", "ROOT/a", "ROOT/b"} << 2 << "(voir --help)"
        << "";
    QTest::newRow("unknown option") << "" << QStringList{"--nom", "x", "WIKI", "ROOT/html"} << 2
                                    << "pluvo-export : option inconnue « nom » (voir --help).\n"
                                    << "";
    // Short options may be bundled, so -xy counts as two unknown options and gets the plural
    // message.
    QTest::newRow("unknown short options")
        << "" << QStringList{"-xy", "WIKI", "ROOT/html"} << 2
        << "pluvo-export : options inconnues : x, y (voir --help).\n"
        << "";
    QTest::newRow("option without its value")
        << "" << QStringList{"WIKI", "ROOT/html", "--name"} << 2
        << "pluvo-export : valeur manquante après « --name » (voir --help).\n"
        << "";
    QTest::newRow("value given to an option that takes none")
        << "" << QStringList{"--force=oui", "WIKI", "ROOT/html"} << 2
        << "pluvo-export : valeur inattendue après « --force » (voir --help).\n"
        << "";
}

void TestPluvoExport::exitCodes()
{
    QFETCH(QString, scenario);
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    QFETCH(QString, message);
    QFETCH(QString, exportedInto);

    // Both folders are new for each row and removed at the end of it, so rows cannot see each
    // other's files.
    QTemporaryDir wiki, root;
    if (scenario != "empty wiki")
        makeWiki(wiki.path());
    if (scenario == "file in root")
        writeFile(root.path() + "/fichier", "x");
    if (scenario == "link to wiki")
        QVERIFY(QFile::link(wiki.path(), root.path() + "/lien"));
    // Taken after the scenario is set up and before the exporter runs, so that a difference
    // afterwards is the exporter's doing.
    const QStringList pagesBefore = entries(wiki.path());
    // Takes its argument by value because replace() changes the string in place. "ROOT/a/b/c"
    // becomes the scratch folder's path followed by "/a/b/c"; the same is done to arguments,
    // messages and the destination.
    auto expand = [&](QString s) {
        return s.replace("WIKI", wiki.path()).replace("ROOT", root.path());
    };
    for (QString &argument : arguments)
        argument = expand(argument);

    const Run run = runExporter(arguments);
    QCOMPARE(run.exitCode, exitCode);
    if (message.isEmpty())
        QCOMPARE(run.err, QString());
    else
        QVERIFY2(run.err.contains(expand(message)), qPrintable(run.err));
    if (exitCode == 0)
        QCOMPARE(run.out, QString());

    // Nothing but the exported files is written, and only where they belong.
    const QStringList pages = scenario == "empty wiki" ? QStringList() : pageNames();
    QStringList wikiAfter = pagesBefore;
    if (exportedInto == "WIKI")
        wikiAfter = pagesBefore + htmlNames(pages);
    // The joined list needs sorting again because the names interleave: "Accueil.html" belongs
    // between "Accueil" and "Binaire".
    wikiAfter.sort();
    QCOMPARE(entries(wiki.path()), wikiAfter);
    // An export into the wiki itself is already covered by the comparison above, where the folder
    // holds pages and HTML files together.
    if (!exportedInto.isEmpty() && exportedInto != "WIKI")
        QCOMPARE(entries(expand(exportedInto)), htmlNames(pages));
    // Most failing rows name ROOT/html as destination: a refused command must not even create the
    // folder.
    if (exitCode != 0)
        QVERIFY(!QFileInfo::exists(root.path() + "/html"));
}

void TestPluvoExport::helpAndVersionInFrench_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("expected"); // the beginning of standard output

    const QString help = QStringLiteral("Utilisation : pluvo-export [options] WIKI_DIR DEST_DIR\n"
                                        "\n"
                                        "Exporte un wiki Pluvo en pages HTML liées entre elles");
    const QString version = QStringLiteral("pluvo-export " PLUVO_VERSION "\n");
    QTest::newRow("--help") << QStringList{"--help"} << help;
    QTest::newRow("-h") << QStringList{"-h"} << help;
    // Help wins although the destination is missing, which would otherwise be an error with exit
    // code 2.
    QTest::newRow("--help among other arguments")
        << QStringList{"--name", "x", "--help", "WIKI"} << help;
    QTest::newRow("--version") << QStringList{"--version"} << version;
    QTest::newRow("-v") << QStringList{"-v"} << version;
}

void TestPluvoExport::helpAndVersionInFrench()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, expected);

    const Run run = runExporter(arguments);
    QCOMPARE(run.exitCode, 0);
    QCOMPARE(run.err, QString());
    QVERIFY2(run.out.startsWith(expected), qPrintable(run.out));
    // The version rows end here; the checks below concern the help text only.
    if (!expected.startsWith("Utilisation"))
        return;
    // The newlines around each text make it match a whole line, including the column where the
    // descriptions start.
    for (const QString &line :
         {"\nOptions :\n", "\n  -h, --help           Affiche cette aide.\n",
          "\n  -v, --version        Affiche la version.\n",
          "\n  --name <NOM>         Nom du wiki (vide par défaut).\n", "\nArguments :\n",
          "\n  WIKI_DIR             Le dossier du wiki à exporter.\n"})
        QVERIFY2(run.out.contains(line), qPrintable(line));
    // Nothing left of Qt's own English texts, nor the path the program was run from.
    for (const QString &english : {"Usage", "Displays", "help-all", "Arguments:", "Options:"})
        QVERIFY2(!run.out.contains(english), qPrintable(english));
    // Looks for the folder of the program rather than its name, since the name rightly appears in
    // the usage line.
    QVERIFY(!run.out.contains(QFileInfo(exporter).absolutePath()));
}

// One page that cannot be read must not stop the others: the run ends with 1, the seven good pages
// are exported, and no "Cassée.html" is left. The total of 8 is those seven plus the broken link.
void TestPluvoExport::unreadablePage()
{
    QTemporaryDir wiki, root;
    makeWiki(wiki.path());
    // Opens as a file, but reading it fails.
    QVERIFY(QFile::link("/proc/self/mem", wiki.path() + "/Cassée"));
    const QString dest = root.path() + "/html";

    const Run run = runExporter({wiki.path(), dest});
    QCOMPARE(run.exitCode, 1);
    // An exact comparison, so the error for the page and the summary must be the whole of standard
    // error.
    QCOMPARE(run.err, "pluvo-export : lecture de « " + wiki.path() +
                          "/Cassée » impossible : erreur d'entrée-sortie.\n"
                          "pluvo-export : 1 page sur 8 n'a pas pu être exportée.\n");
    QCOMPARE(entries(dest), htmlNames(pageNames()));
}

// A file whose name the locale cannot decode is no page: it is counted and the export is not
// whole.
void TestPluvoExport::namesNotValidInTheLocale()
{
    QTemporaryDir wiki, root;
    makeWiki(wiki.path());
    // Calls open() directly because the name is raw bytes: a lone 0xE9 is "é" in Latin-1 but an
    // incomplete sequence in UTF-8, and a QString could not carry it unchanged through QFile.
    const int fd =
        ::open((QFile::encodeName(wiki.path()) + "/caf\xe9").constData(), O_WRONLY | O_CREAT, 0644);
    QVERIFY(fd >= 0);
    ::close(fd);
    const QString dest = root.path() + "/html";

    const Run run = runExporter({wiki.path(), dest});
    QCOMPARE(run.exitCode, 1);
    QVERIFY2(run.err.contains("1 fichier du dossier a un nom qui n'est pas valide dans l'encodage "
                              "du système"),
             qPrintable(run.err));
    QCOMPARE(entries(dest), htmlNames(pageNames()));
}

// The limit of 8192 bytes applies to each file, not to their sum, so the small pages pass while
// the pages of 20000 and 30000 bytes fail. That gives 2 failures out of 9.
void TestPluvoExport::fullDisk()
{
    QTemporaryDir wiki, root, reference;
    makeWiki(wiki.path());
    writeFile(wiki.path() + "/Gros", QByteArray(20000, 'g'));
    writeFile(wiki.path() + "/Gros aussi", QByteArray(30000, 'h'));
    const QString dest = root.path() + "/html";
    QVERIFY(QDir().mkdir(dest));
    // Files that were there stay whole when their replacement cannot be written.
    writeFile(dest + "/Gros.html", "ancien");

    SizeLimitedProcess limited(8192);
    const Run run = runExporter({wiki.path(), dest}, &limited);
    QCOMPARE(run.exitCode, 1);
    for (const QString big : {"Gros", "Gros aussi"})
        QVERIFY2(run.err.contains("pluvo-export : écriture de « " + dest + "/" + big +
                                  ".html » impossible : fichier trop grand pour le disque.\n"),
                 qPrintable(run.err));
    QVERIFY2(run.err.endsWith("pluvo-export : 2 pages sur 9 n'ont pas pu être exportées.\n"),
             qPrintable(run.err));

    // The small pages are written whole, the big ones not at all, and no temporary is left.
    QCOMPARE(runExporter({wiki.path(), reference.path()}).exitCode, 0);
    // "Gros.html" is expected only because the old file was there before the run; "Gros
    // aussi.html" had no earlier version, so it must be absent.
    QCOMPARE(entries(dest), htmlNames(pageNames() + QStringList{"Gros"}));
    QCOMPARE(readFile(dest + "/Gros.html"), QByteArray("ancien"));
    for (const QString &title : pageNames())
        QCOMPARE(readFile(dest + "/" + title + ".html"),
                 readFile(reference.path() + "/" + title + ".html"));
}

void TestPluvoExport::progressOnATerminal()
{
    // The exporter shows progress on a terminal, which a QProcess pipe is not; script runs it
    // inside a pseudo-terminal.
    const QString script = QStandardPaths::findExecutable("script");
    if (script.isEmpty())
        QSKIP("no script command to give the exporter a terminal");
    QTemporaryDir wiki, root;
    makeWiki(wiki.path());
    const QString dest = root.path() + "/html";
    // The command goes through a shell as one string. Each argument is put in single quotes, and a
    // quote inside it closes the string, adds an escaped quote and opens it again: l'été becomes
    // 'l'\''été'.
    auto quote = [](QString s) { return "'" + s.replace("'", "'\\''") + "'"; };
    QProcess p;
    // -e makes script return the exporter's own exit code, which is checked below; -q drops
    // script's own messages, and the recording goes to /dev/null.
    p.start(script,
            {"-qec", quote(exporter) + " " + quote(wiki.path()) + " " + quote(dest), "/dev/null"});
    QVERIFY(p.waitForFinished(60000));
    const QString out = QString::fromLocal8Bit(p.readAll());
    QCOMPARE(p.exitCode(), 0);
    // The bar has 30 cells and rounds down: 3 of 7 pages give 12.86 cells, drawn as 12, and 42.86
    // %, shown as 42. The leading carriage return redraws the line in place.
    QVERIFY2(out.contains("\r[############------------------]  42 % (3/7)"), qPrintable(out));
    // The program's final newline arrives as "\r\n" because the terminal layer adds the carriage
    // return.
    QVERIFY2(out.contains("\r[##############################] 100 % (7/7)\r\n"), qPrintable(out));
    QVERIFY2(out.contains("pluvo-export : 7 pages exportées dans « " + dest + " »."),
             qPrintable(out));
    QCOMPARE(entries(dest), htmlNames(pageNames()));
}

// Three ways to name the same folder, since the protection of pages must not depend on how the
// destination is spelled.
void TestPluvoExport::forcedExportKeepsPages_data()
{
    QTest::addColumn<QString>("destination");
    QTest::newRow("the wiki folder") << "WIKI";
    QTest::newRow("with a trailing separator") << "WIKI/";
    QTest::newRow("through a symbolic link") << "ROOT/lien";
}

// --force writes the HTML files beside the pages, but never over a page.
void TestPluvoExport::forcedExportKeepsPages()
{
    QFETCH(QString, destination);
    QTemporaryDir root;
    const QString wiki = root.path() + "/wiki";
    QVERIFY(QDir().mkdir(wiki));
    QVERIFY(QFile::link(wiki, root.path() + "/lien"));
    // The page "notes" would be exported as "notes.html", which is itself a page here, so that one
    // is refused. The page "notes.html" goes to "notes.html.html", which is free: one failure out
    // of two.
    writeFile(wiki + "/notes", "Voir [[notes.html]].");
    writeFile(wiki + "/notes.html", "Ma page.");
    destination.replace("WIKI", wiki).replace("ROOT", root.path());

    const Run run = runExporter({"--force", wiki, destination});
    QCOMPARE(run.exitCode, 1);
    QVERIFY2(run.err.contains("c'est le fichier de la page « notes.html » du wiki, que l'export "
                              "ne remplace jamais."),
             qPrintable(run.err));
    QVERIFY2(run.err.contains("1 page sur 2 n'a pas pu être exportée."), qPrintable(run.err));
    QCOMPARE(readFile(wiki + "/notes.html"), QByteArray("Ma page."));
    // Shows that the refusal concerns one page only and the other was still exported.
    QVERIFY(readFile(wiki + "/notes.html.html").startsWith("<!DOCTYPE HTML>"));
}

// With Qt Widgets in use this main creates a QApplication, which EditWindow needs. The moc output
// is included below because the Q_OBJECT class is declared in this .cpp, and it must come after
// that declaration.
QTEST_MAIN(TestPluvoExport)
#include "tst_pluvoexport.moc"
