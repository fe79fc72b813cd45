/*
 * Tests the export of a page to PDF and its printing, first through `writePdf`, `pdfPathRefusal`
 * and `defaultPdfPath`, then through the menu entries of a real `EditWindow`. In the window tests
 * the answers to the dialogs are queued in a `ModalAnswerer` before the action is triggered,
 * because `trigger()` returns only once its modal dialogs are closed. `init()` rebuilds the wiki
 * folder and the output folder before each test, so a test may leave files in them. The words of a
 * PDF are read back with pdftotext; those checks come last, so that a machine without it still
 * runs the others.
 */
#include "app/editwindow.h"
#include "closinganswers.h"
#include "common/filesizesignal.h"
#include "core/wikitohtml.h"
#include "editor/pagepdf.h"
#include "modalanswerer.h"
#include "testfiles.h"
#include "testsettings.h"
#include "windowdriver.h"

#include <QFileDialog>
#include <QPrintDialog>
#include <QPrinter>
#include <QProcess>
#include <QSettings>
#include <QStandardPaths>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTextDocument>
#include <QtTest>

#include <sys/resource.h>

namespace {

// Shared by the page that `init()` writes and by the expected texts, so both change together.
const QString words = QStringLiteral("Semer les tomates cerises en mars");

// The text of a PDF file as pdftotext reads it; the test is skipped where it is missing.
QString pdfText(const QString &path)
{
    QProcess process;
    // The "-" sends the text to the standard output, and the encoding is fixed so that it can be
    // decoded below whatever the locale.
    process.start(QStringLiteral("pdftotext"),
                  {QStringLiteral("-enc"), QStringLiteral("UTF-8"), path, QStringLiteral("-")});
    // Also true when the program could not start or ran over 30 seconds. The text returned then
    // matches no expected one, and shows the reason in the failure message.
    if (!process.waitForFinished(30000) || process.exitCode() != 0)
        return QStringLiteral("<pdftotext failed: %1>")
            .arg(QString::fromLocal8Bit(process.readAllStandardError()));
    // `simplified()` turns line breaks, form feeds and runs of spaces into single spaces, so the
    // expected texts do not depend on where the lines of the PDF wrap.
    return QString::fromUtf8(process.readAllStandardOutput()).simplified();
}

// A function apart from the skip itself, because QSKIP returns from the function it stands in and
// so has to be written in the test.
bool havePdfToText()
{
    return !QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty();
}

// Answers the save dialog of the PDF with the file path.
ModalAnswerer::Answer saveAs(const QString &path)
{
    // The path is captured by value: the answer runs later, when the dialog opens, and the string
    // passed in is often a temporary that is gone by then.
    return [path](QWidget *w) {
        auto *dialog = qobject_cast<QFileDialog *>(w);
        // Another dialog than the expected one is rejected, so that its event loop ends and the
        // test can go on to fail on its checks instead of hanging.
        if (!dialog) {
            qobject_cast<QDialog *>(w)->reject();
            return;
        }
        // The file is selected before the dialog is closed, as its result is what the dialog has
        // selected. The call below goes through `QDialog` because `QFileDialog` makes `done()`
        // protected.
        dialog->selectFile(path);
        // As accepting it would, without its questions (a folder of that name is opened).
        static_cast<QDialog *>(dialog)->done(QDialog::Accepted);
    };
}

} // namespace

class TestPagePdf : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void writesThePage();
    void failures_data();
    void failures();
    void fullDisk();
    void pathRefusal_data();
    void pathRefusal();
    void defaultPath_data();
    void defaultPath();
    void menuEntriesNeedAPage();
    void exportFromTheWindow();
    void editsNotYetSavedAreExported();
    void wikiFolderRefused();
    void failureSaidNoSuccess();
    void printThroughTheDialog();

private:
    // Lives as long as the test object and is deleted with it. `init()` empties two of its folders
    // but not the root itself, so what a test puts beside them stays for the next ones.
    QTemporaryDir root;
    // Set by `init()`, like `out`: both are still empty in `initTestCase()`.
    QString wiki;
    QString out;
};

// Runs once, before the first `init()`, so the test settings are in place when `init()` clears
// them.
void TestPagePdf::initTestCase()
{
    useTestSettings();
    QVERIFY(root.isValid());
    // The export dialog is expected to offer this folder, so it has to exist; `mkpath` also
    // succeeds when it is already there.
    QVERIFY(QDir().mkpath(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation)));
}

void TestPagePdf::init()
{
    QSettings().clear();
    wiki = root.path() + "/wiki";
    out = root.path() + "/sortie";
    // Removing a folder that does not exist counts as done, so the first call works as the later
    // ones.
    QDir(wiki).removeRecursively();
    QDir(out).removeRecursively();
    QVERIFY(QDir().mkpath(wiki));
    QVERIFY(QDir().mkpath(out));
    // The page has a link, a rule and a last line. Its link names the page written next, and the
    // tests expect it as plain "Semis" in the PDF.
    writeFile(wiki + "/Tomates", (words + " : voir [[Semis]].\n\n----\n\nFin.").toUtf8());
    writeFile(wiki + "/Semis", "En godets.");
}

void TestPagePdf::writesThePage()
{
    QTextDocument document;
    document.setHtml(wikiToHtml(words + " [[Semis]]", QString()));
    const QString path = out + "/Tomates.pdf";
    const PdfOutcome outcome = writePdf(document, "Tomates", path);
    QVERIFY2(outcome.written, qPrintable(outcome.error));
    QVERIFY(readFile(path).startsWith("%PDF"));
    // The closing marker shows that the file was written to its end; it may be followed by a line
    // end, hence `trimmed()`.
    QVERIFY(readFile(path).trimmed().endsWith("%%EOF"));
    // The file must be alone in the folder: a temporary file of the write would show here.
    QCOMPARE(entries(out), QStringList{"Tomates.pdf"});
    if (!havePdfToText())
        QSKIP("pdftotext (poppler-utils) is missing: the words of the PDF are not read");
    // The page number closes the page.
    QCOMPARE(pdfText(path), words + " Semis 1");
}

void TestPagePdf::failures_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("error");
    // The three names are relative to the output folder. "dossier.pdf" and "fichier" are made by
    // the test, while "absent" is not, so each row fails for another reason.
    QTest::newRow("a folder where the file goes") << "dossier.pdf"
                                                  << "c'est un dossier";
    QTest::newRow("a missing folder") << "absent/page.pdf"
                                      << "le dossier ou le fichier n'existe pas";
    QTest::newRow("a file where a folder goes") << "fichier/page.pdf"
                                                << "un élément du chemin n'est pas un dossier";
}

// A failed write says why and leaves nothing behind.
void TestPagePdf::failures()
{
    QFETCH(QString, name);
    QFETCH(QString, error);
    QVERIFY(QDir(out).mkdir("dossier.pdf"));
    writeFile(out + "/fichier", "ancien");
    QTextDocument document;
    document.setPlainText(words);
    const PdfOutcome outcome = writePdf(document, "Tomates", out + "/" + name);
    QVERIFY(!outcome.written);
    QCOMPARE(outcome.error, error);
    // The list is in parentheses because the macro would otherwise take the comma inside the
    // braces as one between its own arguments.
    QCOMPARE(entries(out), (QStringList{"dossier.pdf", "fichier"}));
    QCOMPARE(readFile(out + "/fichier"), QByteArray("ancien"));
    // Looks inside the folder too, where the listing of `out` would not show a file left by the
    // write.
    QVERIFY(QDir(out + "/dossier.pdf").isEmpty());
}

// A disk that fills up during the write: the earlier file stays as it was.
void TestPagePdf::fullDisk()
{
    const QString path = out + "/Tomates.pdf";
    writeFile(path, "ancien");
    QTextDocument document;
    // About 6600 characters. The document needs far more than the 100 bytes allowed below, so the
    // write cannot finish.
    document.setPlainText(words.repeated(200));
    // Kept to be put back, as this test lowers the limit of its own process and not of a child.
    struct rlimit before;
    QCOMPARE(getrlimit(RLIMIT_FSIZE, &before), 0);
    // Must come before the limit: a write past it raises SIGXFSZ, whose default action ends the
    // whole test program.
    ignoreFileSizeSignal();
    // Only the soft limit goes down. The hard one stays, since a process without privileges could
    // not raise it again and the restoring call would fail.
    const struct rlimit limit = {100, before.rlim_max};
    QCOMPARE(setrlimit(RLIMIT_FSIZE, &limit), 0);
    const PdfOutcome outcome = writePdf(document, "Tomates", path);
    // Restored before the first check: a failing one returns, and the following tests would then
    // be held to files of 100 bytes.
    setrlimit(RLIMIT_FSIZE, &before);
    QVERIFY(!outcome.written);
    QCOMPARE(outcome.error, QStringLiteral("fichier trop grand pour le disque"));
    QCOMPARE(readFile(path), QByteArray("ancien"));
    QCOMPARE(entries(out), QStringList{"Tomates.pdf"});
}

void TestPagePdf::pathRefusal_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("refused");
    // The paths are relative to the temporary root. The second and third reach the wiki folder by
    // another spelling, so comparing the strings would not be enough.
    QTest::newRow("in the wiki folder") << "wiki/Tomates.pdf" << true;
    QTest::newRow("in the wiki folder, written with ..") << "sortie/../wiki/Tomates.pdf" << true;
    QTest::newRow("through a link to the wiki folder") << "lien/Tomates.pdf" << true;
    // Accepted: the refusal is for files directly in the wiki folder, not for those of its
    // subfolders.
    QTest::newRow("in a folder of the wiki folder") << "wiki/sous/Tomates.pdf" << false;
    QTest::newRow("elsewhere") << "sortie/Tomates.pdf" << false;
    QTest::newRow("beside the wiki folder") << "Tomates.pdf" << false;
}

void TestPagePdf::pathRefusal()
{
    QFETCH(QString, path);
    QFETCH(bool, refused);
    QVERIFY(QDir(wiki).mkpath("sous"));
    // The link stays in the root for the later rows, where making it again fails without harm: it
    // holds the path of the wiki folder, which `init()` makes anew in the same place.
    QFile::link(wiki, root.path() + "/lien");
    const QString refusal = pdfPathRefusal(root.path() + "/" + path, wiki);
    // An empty string means that the path is accepted; otherwise the string is the reason.
    QCOMPARE(!refusal.isEmpty(), refused);
    // With no wiki folder given, the same paths are accepted, even those refused just above.
    QCOMPARE(pdfPathRefusal(root.path() + "/" + path, QString()), QString());
}

void TestPagePdf::defaultPath_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("path");
    QTest::newRow("a title") << "Tomates cerises"
                             << "/docs/Tomates cerises.pdf";
    // A slash in a title would point into another folder, so it becomes a dash.
    QTest::newRow("a slash") << "Pluie/Beau temps"
                             << "/docs/Pluie-Beau temps.pdf";
    // This title would give an odd file name, so the fixed name "page" takes its place.
    QTest::newRow("two dots") << ".."
                              << "/docs/page.pdf";
}

void TestPagePdf::defaultPath()
{
    QFETCH(QString, title);
    QFETCH(QString, path);
    // Only the string is compared: the folder "/docs" does not need to exist.
    QCOMPARE(defaultPdfPath(title, "/docs"), path);
}

void TestPagePdf::menuEntriesNeedAPage()
{
    EditWindow window;
    QAction *print = action(window, "actionImprimer");
    QAction *pdf = action(window, "actionExporter_la_page_en_PDF");
    // Checked first, as the lines below use both pointers.
    QVERIFY(print && pdf);
    QCOMPARE(print->text(), QStringLiteral("Imprimer…"));
    QCOMPARE(pdf->text(), QStringLiteral("Exporter la page en PDF…"));
    QCOMPARE(print->shortcut(), QKeySequence(QKeySequence::Print));
    // The entries are followed through four states: no wiki, a wiki without a tab, an open page,
    // and the tab closed again. Only the third enables them.
    QVERIFY(!print->isEnabled() && !pdf->isEnabled());
    window.openWiki(wiki);
    QCOMPARE(tabs(window)->count(), 0);
    QVERIFY(!print->isEnabled() && !pdf->isEnabled());
    window.openPage("Tomates");
    QVERIFY(print->isEnabled() && pdf->isEnabled());
    window.closeTab(tabs(window)->currentIndex());
    QCOMPARE(tabs(window)->count(), 0);
    QVERIFY(!print->isEnabled() && !pdf->isEnabled());
}

void TestPagePdf::exportFromTheWindow()
{
    EditWindow window;
    window.openWiki(wiki);
    window.openPage("Tomates");
    const QString path = out + "/Tomates.pdf";
    ModalAnswerer answerer;
    QString offered;
    answerer.expect([&](QWidget *w) {
        // The offered name is read before `saveAs` selects another file, which would replace it.
        // `value(0)` gives an empty string if nothing is selected.
        if (auto *dialog = qobject_cast<QFileDialog *>(w))
            offered = dialog->selectedFiles().value(0);
        saveAs(path)(w);
    });
    action(window, "actionExporter_la_page_en_PDF")->trigger();
    // The two counts go together: no dialog came without an answer, and no answer waited for a
    // dialog that did not come.
    QCOMPARE(answerer.unexpected, 0);
    QCOMPARE(answerer.pending(), 0);
    QCOMPARE(QFileInfo(offered).fileName(), QStringLiteral("Tomates.pdf"));
    QCOMPARE(QFileInfo(offered).absolutePath(),
             QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation));
    QVERIFY(readFile(path).startsWith("%PDF"));
    QCOMPARE(window.statusBar()->currentMessage(),
             QStringLiteral("« Tomates » exportée en PDF dans ") + path);
    // The export must not add a file to the wiki folder, where it would count as a page.
    QCOMPARE(entries(wiki), (QStringList{"Semis", "Tomates"}));
    if (!havePdfToText())
        QSKIP("pdftotext (poppler-utils) is missing: the words of the PDF are not read");
    // Only the start is compared, because the rest of the page and its number follow.
    QVERIFY2(pdfText(path).startsWith(words + " : voir Semis."), qPrintable(pdfText(path)));
}

// What is printed is what the view would show now.
void TestPagePdf::editsNotYetSavedAreExported()
{
    // Declared before the window, so it is destroyed after it: the fallback can still answer a
    // question about the unsaved text while the window goes away.
    ModalAnswerer answerer;
    answerer.setFallback(discardUnsaved);
    EditWindow window;
    window.openWiki(wiki);
    window.openPage("Tomates");
    editCurrentPage(window, "Arroser les [[courgettes]] le soir");
    const QString path = out + "/Tomates.pdf";
    answerer.expect(saveAs(path));
    action(window, "actionExporter_la_page_en_PDF")->trigger();
    QCOMPARE(answerer.unexpected, 0);
    QVERIFY(readFile(path).startsWith("%PDF"));
    // Exporting must not save the page on the way: the text in the zone is still unsaved
    // afterwards.
    QVERIFY(!currentZone(window)->isSaved());
    if (!havePdfToText())
        QSKIP("pdftotext (poppler-utils) is missing: the words of the PDF are not read");
    // The brackets of the link are gone, and the final 1 is the page number.
    QCOMPARE(pdfText(path), QStringLiteral("Arroser les courgettes le soir 1"));
}

// A PDF file in the wiki folder would be a page: the choice is refused and asked again.
void TestPagePdf::wikiFolderRefused()
{
    EditWindow window;
    window.openWiki(wiki);
    window.openPage("Tomates");
    ModalAnswerer answerer;
    // The three answers are used in the order in which the dialogs open: a refused place, the
    // message box, then an accepted place.
    answerer.expect(saveAs(wiki + "/Tomates.pdf"));
    answerer.expectButton(QMessageBox::Ok);
    answerer.expect(saveAs(out + "/Tomates.pdf"));
    action(window, "actionExporter_la_page_en_PDF")->trigger();
    QCOMPARE(answerer.unexpected, 0);
    QCOMPARE(answerer.pending(), 0);
    const QString dialog = QStringLiteral("Exporter la page en PDF");
    // An entry of `seen` is the title of the dialog, followed for a message box by "|" and its
    // text. The third entry shows that the choice was asked again.
    QCOMPARE(answerer.seen,
             (QStringList{dialog,
                          dialog + "|Un fichier PDF enregistré dans le dossier du wiki y "
                                   "deviendrait une page. Choisissez un autre dossier.",
                          dialog}));
    QCOMPARE(entries(wiki), (QStringList{"Semis", "Tomates"}));
    QVERIFY(readFile(out + "/Tomates.pdf").startsWith("%PDF"));
}

void TestPagePdf::failureSaidNoSuccess()
{
    EditWindow window;
    window.openWiki(wiki);
    window.openPage("Tomates");
    // A folder with the name of the file makes the write fail after the dialog has been accepted,
    // which is the step under test.
    QVERIFY(QDir(out).mkdir("Tomates.pdf"));
    ModalAnswerer answerer;
    answerer.expect(saveAs(out + "/Tomates.pdf"));
    answerer.expectButton(QMessageBox::Ok);
    action(window, "actionExporter_la_page_en_PDF")->trigger();
    QCOMPARE(answerer.unexpected, 0);
    QCOMPARE(answerer.seen,
             (QStringList{"Exporter la page en PDF",
                          "Export en PDF impossible|La page « Tomates » n'a pas pu être exportée "
                          "en PDF dans « " +
                              out + "/Tomates.pdf » : c'est un dossier."}));
    // The status bar must not announce an export; a message about indexing may be there and is let
    // through.
    QVERIFY2(saysNothingButIndexing(window.statusBar()->currentMessage()),
             qPrintable(window.statusBar()->currentMessage()));
}

void TestPagePdf::printThroughTheDialog()
{
    EditWindow window;
    window.openWiki(wiki);
    window.openPage("Tomates");
    const QString path = out + "/imprimée.pdf";
    ModalAnswerer answerer;
    QString title;
    answerer.expect([&](QWidget *w) {
        auto *dialog = qobject_cast<QPrintDialog *>(w);
        QVERIFY(dialog);
        // Copied now, as the dialog can no longer be asked once `trigger()` has returned.
        title = dialog->windowTitle();
        // The printer of the dialog is turned towards a PDF file, so the test needs no real
        // printer and can read what was printed.
        dialog->printer()->setOutputFormat(QPrinter::PdfFormat);
        dialog->printer()->setOutputFileName(path);
        static_cast<QDialog *>(dialog)->done(QDialog::Accepted);
    });
    action(window, "actionImprimer")->trigger();
    QCOMPARE(answerer.unexpected, 0);
    QCOMPARE(answerer.pending(), 0);
    QCOMPARE(title, QStringLiteral("Imprimer « Tomates »"));
    QVERIFY(readFile(path).startsWith("%PDF"));
    if (!havePdfToText())
        QSKIP("pdftotext (poppler-utils) is missing: the words of the PDF are not read");
    QVERIFY2(pdfText(path).startsWith(words + " : voir Semis."), qPrintable(pdfText(path)));
}

// The full variant, with a `QApplication`, since these tests create windows and dialogs.
QTEST_MAIN(TestPagePdf)
#include "tst_pagepdf.moc"
