// Hostile pages opened through the main window: images and style sheets that name a FIFO, a
// device, a folder or a file too large, pages too large to edit, very long lines, and
// remembered folders and pages that cannot be reopened. Every opening must return and leave
// the window usable; a page that is not edited is never written.

#include "app/editwindow.h"
#include "childprocess.h"
#include "core/markup.h"
#include "core/pagelimits.h"
#include "editor/pageview.h"
#include "editor/wtextzone.h"
#include "modalanswerer.h"
#include "testfiles.h"
#include "testsettings.h"
#include "windowdriver.h"

#include <QAction>
#include <QCryptographicHash>
#include <QImage>
#include <QInputDialog>
#include <QPlainTextEdit>
#include <QStatusBar>
#include <QTabWidget>
#include <QTextDocument>
#include <QTextStream>
#include <QToolButton>
#include <QtTest>

#include <sys/stat.h>

// The wiki folder is shared by all the tests, while each test or data row builds its own
// EditWindow. Accueil and Notes must keep their content and stay in place: checkUsable and startUp
// both count on them. Large pages are removed at the end of the test that made them.
class TestHostilePages : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void hostileResources_data();
    void hostileResources();
    void regularImageStillLoads();
    void specialFilePage_data();
    void specialFilePage();
    void largePages_data();
    void largePages();
    void largePagePreview_data();
    void largePagePreview();
    void largePageEditableAfterSteps();
    void closingDuringStepsKeepsFile();
    void startUp_data();
    void startUp();

private:
    QTemporaryDir root;
    QString wiki;
    QString res;
    // Gives each row of hostileResources its own page title, since the pages it writes stay in the
    // shared folder until the end.
    int pageNumber = 0;
};

namespace {

// The digest of a file before and after a test tells whether it was written, without holding a
// page larger than the editing limit in memory. A file that cannot be opened gives a fixed text,
// so a page that disappeared differs from its digest too.
QByteArray fileDigest(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray("<missing>");
    QCryptographicHash hash(QCryptographicHash::Sha1);
    hash.addData(&file);
    return hash.result().toHex();
}

QByteArray numberedLines(qint64 size)
{
    QByteArray text;
    text.reserve(int(size + 64));
    for (int i = 0; text.size() < size; ++i)
        text += "ligne " + QByteArray::number(i) + " [[Accueil]]\n";
    return text;
}

// The first bytes of a page: a few letters, then the unit again and again, so that the
// character at `at` in one of the units begins `kept` bytes before the bound of the preview.
QByteArray aroundThePreviewBound(const QByteArray &head, const QByteArray &unit, int at, int kept)
{
    // The head, these bytes, `at` and `kept` add up to previewLength. With a unit of 13 bytes and
    // 100 bytes to fill, 9 letters and 7 whole units come first; the two units added are the one
    // that meets the bound and one beyond it. The result is negative, and so unusable, if
    // previewLength is smaller than the other three together.
    const int before = previewLength - kept - head.size() - at;
    return head + QByteArray(before % unit.size(), 'x') + unit.repeated(before / unit.size() + 2);
}

// The preview as the window showed it before PageStore::readStart: a QTextStream in the
// locale's encoding, UTF-8 for the users who saw it as for these suites.
QString previewOfTheOldRoad(QByteArray bytes)
{
    QTextStream stream(&bytes, QIODevice::ReadOnly);
    // Without a codec set, the stream would decode by the locale of the machine running the tests,
    // and the garbledBefore column would depend on it.
    stream.setCodec("UTF-8");
    return stream.readAll();
}

// The window is still usable: an ordinary page opens in a new tab and renders its link.
void checkUsable(EditWindow &w)
{
    // Accueil must not be open in this window yet, as the count is expected to grow by one. A
    // failed QCOMPARE leaves this helper but not the test that called it: the failure is recorded
    // and the caller goes on.
    const int count = tabs(w)->count();
    w.openPage(QStringLiteral("Accueil"));
    QCOMPARE(tabs(w)->count(), count + 1);
    QCOMPARE(tabs(w)->tabText(tabs(w)->currentIndex()), QStringLiteral("Accueil"));
    auto *view = child<PageView>(currentZone(w), "formatedDisplay");
    QCOMPARE(view->toPlainText(), QStringLiteral("Voir Notes"));
}

} // namespace

void TestHostilePages::initTestCase()
{
    useTestSettings();
    wiki = root.path() + "/wiki";
    res = root.path() + "/res";
    QVERIFY(QDir().mkpath(wiki));
    QVERIFY(QDir().mkpath(res + "/folder"));
    writeFile(wiki + "/Accueil", "Voir [[Notes]]");
    writeFile(wiki + "/Notes", "notes");
    QCOMPARE(::mkfifo(QFile::encodeName(res + "/fifo").constData(), 0600), 0);
    // One byte over the bound is the smallest size that must be refused.
    makeSparse(res + "/huge.png", maxResourceSize + 1);
    QImage tiny(3, 2, QImage::Format_RGB32);
    tiny.fill(Qt::red);
    QVERIFY(tiny.save(res + "/tiny.png"));
    // 36 million pixels at one bit each, all alike, compress into a small PNG: this image is large
    // by its dimensions and not by its file.
    QImage vast(6000, 6000, QImage::Format_Mono);
    vast.fill(0);
    QVERIFY(vast.save(res + "/vast.png"));
}

void TestHostilePages::init()
{
    // A new EditWindow reopens the wiki and pages that the settings remember. Qt Test calls init
    // before every data row, so no row starts with the session of the one before.
    QSettings().clear();
}

void TestHostilePages::hostileResources_data()
{
    QTest::addColumn<QString>("tag");
    QTest::addColumn<QString>("source");
    QTest::newRow("image from a FIFO") << "img" << res + "/fifo";
    // The same FIFO named by a URL with a scheme, where the row above gives a bare path.
    QTest::newRow("image from a FIFO, file URL") << "img"
                                                 << "file://" + res + "/fifo";
    QTest::newRow("image from /dev/zero") << "img"
                                          << "/dev/zero";
    QTest::newRow("image from a folder") << "img" << res + "/folder";
    QTest::newRow("image file too large") << "img" << res + "/huge.png";
    QTest::newRow("image of 36 megapixels") << "img" << res + "/vast.png";
    QTest::newRow("missing image") << "img" << res + "/none.png";
    QTest::newRow("style sheet from a FIFO") << "link" << res + "/fifo";
    // This device never reaches an end of file, so a reader that goes on to the end would not
    // return.
    QTest::newRow("style sheet from /dev/zero") << "link"
                                                << "/dev/zero";
}

void TestHostilePages::hostileResources()
{
    QFETCH(QString, tag);
    QFETCH(QString, source);
    const QString title = QStringLiteral("page ") + QString::number(++pageNumber);
    // The text after the image, or in the body under the style sheet, is what the test looks for
    // later: finding it shows that the rendering went on past the resource.
    const QString html =
        tag == QLatin1String("img")
            ? QStringLiteral("avant<img src=\"%1\">après").arg(source)
            : QStringLiteral(
                  "<html><head><link rel=\"stylesheet\" type=\"text/css\" href=\"%1\"></head>"
                  "<body>texte</body></html>")
                  .arg(source);
    writeFile(wiki + "/" + title, html.toUtf8());
    ModalAnswerer answerer;
    EditWindow w;
    w.openWiki(wiki);
    w.openPage(title);
    QCOMPARE(tabs(w)->tabText(tabs(w)->currentIndex()), title);
    auto *view = child<PageView>(currentZone(w), "formatedDisplay");
    QVERIFY2(view->toPlainText().contains(tag == QLatin1String("img") ? "après" : "texte"),
             qPrintable(view->toPlainText()));
    if (tag == QLatin1String("img")) {
        // The document is asked for the resource under the very name used in the page. Each
        // refused image must give the image of PageView::missingImage, not a null one.
        const QVariant shown =
            view->document()->resource(QTextDocument::ImageResource, QUrl(source));
        QCOMPARE(shown.value<QImage>(), PageView::missingImage());
    }
    // Painting the window into a pixmap makes the view lay out and draw the page, which opening it
    // without showing the window may not do.
    w.grab();
    checkUsable(w);
    // An unusable resource is not worth a dialog: the page opens without any question or message
    // box.
    QCOMPARE(answerer.seen, QStringList());
}

void TestHostilePages::regularImageStillLoads()
{
    // The counterpart of hostileResources, whose image rows would also pass if the view refused
    // every image. A small regular file must come through with its own size and colour.
    writeFile(wiki + "/image", ("<img src=\"" + res + "/tiny.png\">").toUtf8());
    EditWindow w;
    w.openWiki(wiki);
    w.openPage(QStringLiteral("image"));
    auto *view = child<PageView>(currentZone(w), "formatedDisplay");
    const QImage image = view->document()
                             ->resource(QTextDocument::ImageResource, QUrl(res + "/tiny.png"))
                             .value<QImage>();
    QCOMPARE(image.size(), QSize(3, 2));
    QCOMPARE(image.pixelColor(0, 0), QColor(Qt::red));
}

void TestHostilePages::specialFilePage_data()
{
    // The three roads reach the page through different calls: openPage with a string, openPage
    // with a QUrl, and createPage, which asks for the title first.
    QTest::addColumn<QString>("road");
    QTest::newRow("opened by its title") << "title";
    QTest::newRow("reached by a link") << "link";
    QTest::newRow("typed in « Nouvelle page »") << "new page";
}

// A FIFO named like a page opens at once as an unreadable page, with a message, and is left as
// it is.
void TestHostilePages::specialFilePage()
{
    QFETCH(QString, road);
    const QString fifo = wiki + "/tube";
    // A row that failed halfway leaves its FIFO behind, and mkfifo fails when the name exists.
    QFile::remove(fifo);
    QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    // Should the window wait on the FIFO, this writer lets it go on after a while.
    FifoWriter writer(fifo);
    QVERIFY(writer.started());
    EditWindow w;
    w.openWiki(wiki);
    ModalAnswerer answers;
    // Answers are used in the order they are queued. The title dialog comes before the message
    // box, so its answer has to be queued before the Ok below.
    if (road == "new page") {
        answers.expect([](QWidget *modal) {
            auto *dialog = qobject_cast<QInputDialog *>(modal);
            QVERIFY(dialog);
            dialog->setTextValue(QStringLiteral("tube"));
            dialog->accept();
        });
    }
    answers.expectButton(QMessageBox::Ok);
    if (road == "title")
        w.openPage(QStringLiteral("tube"));
    else if (road == "link")
        w.openPage(QUrl(QStringLiteral("tube")));
    else
        w.createPage();
    QCOMPARE(answers.pending(), 0);
    QCOMPARE(answers.unexpected, 0);
    // A message box is recorded as its title, a bar, then its text; the bar in the expected start
    // therefore ends the title.
    QVERIFY2(answers.seen.last().startsWith(QStringLiteral("Lecture impossible|")),
             qPrintable(answers.seen.join('\n')));
    QCOMPARE(tabs(w)->tabText(tabs(w)->currentIndex()), QStringLiteral("tube"));
    QCOMPARE(child<QPlainTextEdit>(currentZone(w), "plainTextEdit")->toPlainText(), QString());
    w.closeTab(tabs(w)->currentIndex());
    QCOMPARE(answers.unexpected, 0);
    struct stat info;
    // lstat looks at the name itself and does not follow a link. Had closing the tab saved the
    // empty editor by putting a new file in place, the type checked next would no longer be a
    // FIFO.
    QCOMPARE(::lstat(QFile::encodeName(fifo).constData(), &info), 0);
    QVERIFY(S_ISFIFO(info.st_mode));
    checkUsable(w);
    QFile::remove(fifo);
}

void TestHostilePages::largePages_data()
{
    QTest::addColumn<QByteArray>("content");
    // A size above zero makes a sparse file and leaves content unused; zero writes content.
    QTest::addColumn<qint64>("sparseSize");
    QTest::addColumn<bool>("editable");
    QTest::addColumn<QString>("noteStart");
    const QString tooLarge = QStringLiteral("Cette page est trop grande pour être modifiée");
    const QString plain = QStringLiteral("Cette page est trop grande pour être mise en forme");
    QTest::newRow("sparse file over the editing limit")
        << QByteArray() << maxEditedFileSize + 1 << false << tooLarge;
    QTest::newRow("text file over the editing limit")
        << numberedLines(maxEditedFileSize + 1) << qint64(0) << false << tooLarge;
    QTest::newRow("one line too long to edit")
        << QByteArray(maxEditedLineLength + 1, 'a') << qint64(0) << false << tooLarge;
    QByteArray links;
    // The links take 98,890 bytes: six characters around each number and 38,890 digits. The page
    // may still be edited, but its single line is not rendered.
    for (int i = 0; i < 10000; ++i)
        links += "[[p" + QByteArray::number(i) + "]] ";
    QTest::newRow("10,000 links on one line") << links << qint64(0) << true << plain;
    QTest::newRow("page too long to render")
        << numberedLines(maxBackgroundRenderedLength + 1) << qint64(0) << true << plain;
}

// A page that is not rendered shows a note; one too large to edit opens read-only, and
// neither switching modes nor closing its tab writes its file or asks anything.
void TestHostilePages::largePages()
{
    QFETCH(QByteArray, content);
    QFETCH(qint64, sparseSize);
    QFETCH(bool, editable);
    QFETCH(QString, noteStart);
    const QString title = QStringLiteral("grande");
    const QString path = wiki + "/" + title;
    if (sparseSize > 0)
        makeSparse(path, sparseSize);
    else
        writeFile(path, content);
    // Taken after the page is written and before a window exists, so that whatever the window does
    // to the file shows in the comparison at the end.
    const QByteArray digest = fileDigest(path);

    ModalAnswerer answerer;
    EditWindow w;
    w.openWiki(wiki);
    w.openPage(title);
    WTextZone *zone = currentZone(w);
    QVERIFY(zone);
    QCOMPARE(tabs(w)->tabText(tabs(w)->currentIndex()), title);
    auto *view = child<PageView>(zone, "formatedDisplay");
    QVERIFY2(view->toPlainText().startsWith(noteStart), qPrintable(view->toPlainText().left(80)));
    // The window is never shown, so isVisible would be false for every widget. isVisibleTo tells
    // whether the view would appear if its zone did.
    QVERIFY(view->isVisibleTo(zone));
    auto *editButton = child<QToolButton>(zone, "editButton");
    auto *editor = child<QPlainTextEdit>(zone, "plainTextEdit");
    w.grab();
    if (editable) {
        // The editor of a long page is filled over turns of the event loop, which this macro runs
        // while it waits. The text is complete once the button is enabled, and so can be compared
        // whole.
        QTRY_VERIFY(editButton->isEnabled());
        zone->editMode();
        QVERIFY(editor->isVisibleTo(zone));
        QCOMPARE(editor->toPlainText().toUtf8(), content);
        zone->viewMode();
        QCOMPARE(readFile(path), content);
    } else {
        QVERIFY(!editButton->isEnabled());
        // The disabled button stops a click but not a direct call. In a page too large to edit,
        // editMode must leave the editor hidden, and saveText must not write.
        zone->editMode();
        QVERIFY(!editor->isVisibleTo(zone));
        zone->saveText();
        zone->viewMode();
        QVERIFY(view->toPlainText().startsWith(noteStart));
    }
    checkUsable(w);
    // checkUsable has opened Accueil and made it the current tab, so the tab to close is looked up
    // by its zone.
    w.closeTab(tabs(w)->indexOf(zone));
    QCOMPARE(fileDigest(path), digest);
    QCOMPARE(answerer.seen, QStringList());
    // startUp remembers a page of this name in all its rows and expects it to be absent in all but
    // one.
    QFile::remove(path);
}

// A page longer than one step reaches the editor over several turns of the event loop, whole.
void TestHostilePages::largePagePreview_data()
{
    QTest::addColumn<QByteArray>("start"); // of the page, past the bound of the preview
    QTest::addColumn<QString>("preview");  // the text of the bytes within the bound
    QTest::addColumn<bool>("garbledBefore");

    // Each byte is one character here, so the bound cuts none and a unit begins exactly on it.
    // Read as UTF-8, the accented bytes are invalid, hence true in the last column.
    const QByteArray latin = aroundThePreviewBound({}, "caf\xe9 cr\xe8me\r\n", 0, 0);
    QTest::newRow("latin-1") << latin << QString::fromLatin1(latin.left(previewLength)) << true;
    // The é begins at offset 3 of the unit and takes two bytes. With one byte kept, the bound
    // falls between them, and the expected preview stops one byte earlier, before the é.
    const QByteArray two = aroundThePreviewBound({}, "caf\xc3\xa9 cr\xc3\xa8me\n", 3, 1);
    QTest::newRow("utf-8, the bound cuts a character of two bytes")
        << two << QString::fromUtf8(two.left(previewLength - 1)) << false;
    const QByteArray three =
        aroundThePreviewBound({}, "caf\xc3\xa9 cr\xc3\xa8me : 5 \xe2\x82\xac\n", 17, 2);
    QTest::newRow("utf-8, the bound cuts a character of three bytes")
        << three << QString::fromUtf8(three.left(previewLength - 2)) << false;
    const QByteArray four =
        aroundThePreviewBound({}, "caf\xc3\xa9 cr\xc3\xa8me \xf0\x9f\x8d\x85\n", 13, 3);
    QTest::newRow("utf-8, the bound cuts a character of four bytes")
        << four << QString::fromUtf8(four.left(previewLength - 3)) << false;
    // The mark counts within the bound but is no part of the text. The expected preview therefore
    // skips three bytes and leaves out the one byte of the cut é: previewLength - 4 bytes in all.
    const QByteArray bom =
        aroundThePreviewBound("\xef\xbb\xbf", "caf\xc3\xa9 cr\xc3\xa8me\n", 3, 1);
    QTest::newRow("utf-8 with a byte-order mark, the bound cuts a character")
        << bom << QString::fromUtf8(bom.mid(3, previewLength - 4)) << false;
}

// A page too large to edit shows its start as the whole page reads: « café crème » in every
// encoding, through PageStore::readStart and in the read-only view of its tab.
void TestHostilePages::largePagePreview()
{
    QFETCH(QByteArray, start);
    QFETCH(QString, preview);
    QFETCH(bool, garbledBefore);
    // Guards the fixtures: a preview that had lost its accents would make the comparisons below
    // prove little.
    QVERIFY(preview.contains(QStringLiteral("café crème")));
    // The fixture shows the fault of the old road, or that it had none.
    QCOMPARE(previewOfTheOldRoad(start.left(previewLength)).contains(QChar::ReplacementCharacter),
             garbledBefore);

    const QString path = wiki + "/grande";
    writeFile(path, start);
    {
        QFile file(path);
        // Growing the file puts it over the editing limit and leaves its start as written. The
        // start passes the bound of the preview, so none of the added bytes is expected in it.
        QVERIFY(file.resize(maxEditedFileSize + 1));
    }
    const QByteArray digest = fileDigest(path);
    QString read;
    QVERIFY(PageStore(wiki).readStart(QStringLiteral("grande"), previewLength, &read));
    QCOMPARE(read, preview);

    ModalAnswerer answerer;
    EditWindow w;
    w.openWiki(wiki);
    w.openPage(QStringLiteral("grande"));
    WTextZone *zone = currentZone(w);
    QVERIFY(zone);
    QVERIFY(!child<QToolButton>(zone, "editButton")->isEnabled());
    const QString shown = child<PageView>(zone, "formatedDisplay")->toPlainText();
    QVERIFY2(shown.startsWith(QStringLiteral("Cette page est trop grande pour être modifiée")),
             qPrintable(shown.left(80)));
    // The note, an empty line, then the preview, with nothing after it. The Latin-1 row holds \r\n
    // in its text, so the expected preview goes through lineFeedText before it is compared with
    // the view.
    QVERIFY2(shown.endsWith(QStringLiteral("\n\n") + lineFeedText(preview)),
             qPrintable(shown.right(80)));
    w.closeTab(tabs(w)->indexOf(zone));
    QCOMPARE(answerer.seen, QStringList());
    QCOMPARE(fileDigest(path), digest);
    QFile::remove(path);
}

void TestHostilePages::largePageEditableAfterSteps()
{
    // More than four steps of text, so that the filling is still under way when openPage returns.
    const QByteArray content = numberedLines(4 * editorStepLength + 5);
    writeFile(wiki + "/longue", content);
    ModalAnswerer answerer;
    EditWindow w;
    w.openWiki(wiki);
    w.openPage(QStringLiteral("longue"));
    WTextZone *zone = currentZone(w);
    auto *editButton = child<QToolButton>(zone, "editButton");
    QVERIFY(!editButton->isEnabled());
    // The event loop has not turned since the page was opened. Switching now would show part of
    // the page, so the call must have no effect until the button is enabled.
    zone->editMode();
    QVERIFY(!child<QPlainTextEdit>(zone, "plainTextEdit")->isVisibleTo(zone));
    QTRY_VERIFY(editButton->isEnabled());
    zone->editMode();
    auto *editor = child<QPlainTextEdit>(zone, "plainTextEdit");
    QCOMPARE(editor->toPlainText().toUtf8(), content);
    editor->appendPlainText(QStringLiteral("fin"));
    zone->viewMode();
    // The page ends with a line break, so the editor's last line is empty. appendPlainText starts
    // another line after it, which is why the saved text has an additional line break before the
    // last word.
    QCOMPARE(readFile(wiki + "/longue"), content + "\nfin");
    QCOMPARE(answerer.seen, QStringList());
    QFile::remove(wiki + "/longue");
}

void TestHostilePages::closingDuringStepsKeepsFile()
{
    const QByteArray content = numberedLines(4 * editorStepLength + 5);
    writeFile(wiki + "/longue", content);
    ModalAnswerer answerer;
    {
        EditWindow w;
        w.openWiki(wiki);
        w.openPage(QStringLiteral("longue"));
        // The editor holds just part of the page at this point. Saving it, here or when the tab
        // closes, would cut the file short.
        currentZone(w)->viewMode();
        w.closeTab(0);
        QCOMPARE(tabs(w)->count(), 0);
        // Opened again so that the window itself is destroyed at the end of the block while the
        // editor is being filled.
        w.openPage(QStringLiteral("longue"));
    }
    QCOMPARE(readFile(wiki + "/longue"), content);
    QCOMPARE(answerer.seen, QStringList());
    QFile::remove(wiki + "/longue");
}

void TestHostilePages::startUp_data()
{
    QTest::addColumn<QString>("location");
    // The value of restoringStep found at start, as a start that did not finish leaves it. An
    // empty one is not written at all.
    QTest::addColumn<QString>("step");
    QTest::addColumn<bool>("wikiOpen");
    QTest::addColumn<QStringList>("tabsOpen");
    QTest::addColumn<QString>("message");
    const QStringList both = {"Notes", "Accueil"};
    QTest::newRow("ordinary start") << "wiki" << QString() << true << both << QString();
    QTest::newRow("folder gone") << "gone" << QString() << false << QStringList()
                                 << "n'existe plus";
    QTest::newRow("a file, not a folder")
        << "wiki/Notes" << QString() << false << QStringList() << "n'existe plus";
    // Only the step that was under way is left out: the wiki opens again, its pages do not. In the
    // last row it is the wiki itself, and then nothing opens.
    QTest::newRow("stopped while reopening the pages")
        << "wiki"
        << "pages" << true << QStringList() << "les pages";
    QTest::newRow("remembered page too large to edit")
        << "wiki" << QString() << true << QStringList{"Notes", "Accueil", "grande"} << QString();
    QTest::newRow("stopped while reopening the wiki")
        << "wiki"
        << "wiki" << false << QStringList() << "le dernier wiki";
}

// A start that cannot reopen the last session safely starts without it and says so; the
// start after it is an ordinary one again.
void TestHostilePages::startUp()
{
    QFETCH(QString, location);
    QFETCH(QString, step);
    QFETCH(bool, wikiOpen);
    QFETCH(QStringList, tabsOpen);
    QFETCH(QString, message);
    {
        QSettings settings;
        settings.setValue("lastWikiLocation", root.path() + "/" + location);
        // The large page is remembered in every row but exists in one. Elsewhere it is a
        // remembered page that is gone, and it gives no tab and no message.
        settings.setValue("lastOpenedPages", QStringList{"Notes", "Accueil", "grande"});
        if (!step.isEmpty())
            settings.setValue("restoringStep", step);
    }
    const bool withLargePage = tabsOpen.contains(QStringLiteral("grande"));
    if (withLargePage)
        makeSparse(wiki + "/grande", maxEditedFileSize + 1);
    // The constructor does all the restoring, so the settings and the large page have to be ready
    // before this line.
    EditWindow w;
    QCOMPARE(tabTexts(w), tabsOpen);
    // The window's title ends with the current page.
    QCOMPARE(w.windowTitle(), !wikiOpen            ? QStringLiteral("Pluvo")
                              : tabsOpen.isEmpty() ? QStringLiteral("Pluvo - wiki")
                                                   : "Pluvo - wiki - " + tabsOpen.last());
    QCOMPARE(action(w, "actionNouveau")->isEnabled(), wikiOpen);
    QCOMPARE(action(w, "actionGenIndex")->isEnabled(), wikiOpen);
    const QString shown = w.statusBar()->currentMessage();
    if (message.isEmpty())
        QVERIFY2(saysNothingButIndexing(shown), qPrintable(shown));
    else
        QVERIFY2(shown.contains(message), qPrintable(shown));
    // The mark is gone once the window is built, whether the session was reopened or not. Were it
    // kept, the next start would skip the same step again.
    QVERIFY(!QSettings().contains("restoringStep"));
    if (withLargePage) {
        // The page reopened last is the current one, so the current zone is that of the large
        // page.
        QVERIFY(!child<QToolButton>(currentZone(w), "editButton")->isEnabled());
        QFile::remove(wiki + "/grande");
    }
}

QTEST_MAIN(TestHostilePages)
#include "tst_hostilepages.moc"
