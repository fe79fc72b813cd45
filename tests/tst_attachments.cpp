#include "app/attachflow.h"
#include "app/editwindow.h"
#include "app/renameflow.h"
#include "childprocess.h"
#include "core/attachments.h"
#include "core/pagelimits.h"
#include "core/wiki.h"
#include "core/wikimodel.h"
#include "core/wikiwrite.h"
#include "editor/pageview.h"
#include "editor/wtextzone.h"
#include "modalanswerer.h"
#include "testfiles.h"
#include "testsettings.h"
#include "windowdriver.h"

#include <QCheckBox>
#include <QClipboard>
#include <QDropEvent>
#include <QImage>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QTextBlock>
#include <QTextDocument>
#include <QtTest>

#include <sys/stat.h>

// Pictures and files brought into pages: copied into the wiki's folder « fichiers » through the
// wiki's door, shown by the view, carried by the export, and never taken for pages.
class TestAttachments : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void sources_data();
    void sources();
    void pastedNames_data();
    void pastedNames();
    void refusedNames_data();
    void refusedNames();
    void folderThatIsNoFolder_data();
    void folderThatIsNoFolder();
    void sameNameTwice();
    void pasteImage();
    void pasteTextWithPicture();
    void dropFiles();
    void viewShowsWikiImage_data();
    void viewShowsWikiImage();
    void hostileFilesOfTheFolder_data();
    void hostileFilesOfTheFolder();
    void exportCarriesFiles();
    void windowExportAndCommand();
    void linkedFiles_data();
    void linkedFiles();
    void pagesUnchanged();
    void deletePageAndItsFiles_data();
    void deletePageAndItsFiles();
};

namespace {

const QString exporter = QStringLiteral(PLUVO_EXPORT_BIN);

QByteArray pngBytes(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::red);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

QString editedText(WTextZone &zone)
{
    return child<QPlainTextEdit>(zone, "plainTextEdit")->toPlainText();
}

// The sizes of the images that the view's document shows, as it loads them.
QList<QSize> shownImageSizes(QTextDocument *document)
{
    QList<QSize> sizes;
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat format = it.fragment().charFormat();
            if (!format.isImageFormat())
                continue;
            const QVariant image = document->resource(QTextDocument::ImageResource,
                                                      QUrl(format.toImageFormat().name()));
            sizes << qvariant_cast<QImage>(image).size();
        }
    }
    return sizes;
}

// Whether every src and href of the HTML file that begins with prefix leads to an existing
// file, as a browser resolves them against the file's own URL; the first that does not.
QString brokenReference(const QString &htmlPath, const QString &prefix = QString())
{
    const QString html = QString::fromUtf8(readFile(htmlPath));
    const QRegularExpression attribute(QStringLiteral("(?:src|href)=\"([^\"]*)\""));
    const QUrl base = QUrl::fromLocalFile(htmlPath);
    for (auto it = attribute.globalMatch(html); it.hasNext();) {
        const QString value = it.next().captured(1);
        if (!value.startsWith(prefix))
            continue;
        const QUrl target = base.resolved(QUrl(value));
        if (!target.isLocalFile() || !QFileInfo(target.toLocalFile()).isFile())
            return value;
    }
    return QString();
}

bool addThroughWiki(const QString &dir, const QString &name, const QByteArray &bytes,
                    QString *written, QString *error)
{
    Wiki wiki;
    wiki.attach(dir);
    bool added = false;
    wiki.change([&](WikiWrite &write) { added = write.addFile(name, bytes, written, error); });
    return added;
}

} // namespace

void TestAttachments::initTestCase()
{
    useTestSettings();
}

// What a page writes to refer to a file: relative, in the folder, read back as the same name
// by the view's links, and read by a browser as that file (no character taken as a query, a
// fragment, an entity or the end of the attribute).
void TestAttachments::sources_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("source");
    QTest::newRow("plain") << "photo.png"
                           << "fichiers/photo.png";
    QTest::newRow("blank and specials") << "a b#c?d%e&f\"g<h>.png"
                                        << "fichiers/a%20b%23c%3Fd%25e%26f%22g%3Ch%3E.png";
    QTest::newRow("colon and backslash") << "C:x\\y.pdf"
                                         << "fichiers/C%3Ax%5Cy.pdf";
    QTest::newRow("accents kept") << "été déjà.txt"
                                  << "fichiers/été%20déjà.txt";
    QTest::newRow("no-break space encoded") << QString::fromUtf8("a\xc2\xa0"
                                                                 "b")
                                            << "fichiers/a%C2%A0b";
}

void TestAttachments::sources()
{
    QFETCH(QString, name);
    QFETCH(QString, source);
    QCOMPARE(attachmentSource(name), source);
    QCOMPARE(attachmentNameOfSource(source), name);
    QVERIFY(attachmentImageMarkup(name).startsWith("<img src=\"" + source + "\""));
}

void TestAttachments::pastedNames_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("expected"); // a regular expression
    QTest::newRow("title") << "Recettes"
                           << "Recettes-20261218-093005\\.png";
    QTest::newRow("hidden looking title") << ".notes"
                                          << "notes-20261218-093005\\.png";
    QTest::newRow("control character") << "a\tb"
                                       << "a_b-20261218-093005\\.png";
    QTest::newRow("longest title cut, date kept")
        << QString(250, QChar(0xe9)) << "é+-20261218-093005\\.png";
}

void TestAttachments::pastedNames()
{
    QFETCH(QString, title);
    QFETCH(QString, expected);
    const QString name = pastedImageName(title, QDateTime(QDate(2026, 12, 18), QTime(9, 30, 5)));
    QVERIFY2(QRegularExpression("^" + expected + "$").match(name).hasMatch(), qPrintable(name));
    QVERIFY(attachmentNameRefusal(name).isEmpty());
    QVERIFY(name.toUtf8().size() <= 255);
}

// Names that would write outside the folder, or hidden files, are refused by the door itself:
// nothing is written anywhere.
void TestAttachments::refusedNames_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("parent") << "../evade.png";
    QTest::newRow("slash") << "a/b.png";
    QTest::newRow("dot dot") << "..";
    QTest::newRow("hidden") << ".cache";
    QTest::newRow("control") << QString("a\x01"
                                        "b");
    QTest::newRow("empty") << "";
}

void TestAttachments::refusedNames()
{
    QFETCH(QString, name);
    QTemporaryDir root;
    const QString dir = root.path() + "/wiki";
    QVERIFY(QDir().mkpath(dir));
    QString written, error;
    QVERIFY(!addThroughWiki(dir, name, "x", &written, &error));
    QVERIFY(!error.isEmpty());
    QCOMPARE(entries(root.path()), QStringList{"wiki"});
    QVERIFY(!QFileInfo::exists(dir + "/fichiers/" + name) || name.isEmpty());
    QCOMPARE(entries(dir).filter(QRegularExpression("^[^.]")), QStringList());
}

// « fichiers » taken by a page or by a link to another folder: the door refuses to write there.
void TestAttachments::folderThatIsNoFolder_data()
{
    QTest::addColumn<bool>("link");
    QTest::newRow("a page of that name") << false;
    QTest::newRow("a link to a folder outside") << true;
}

void TestAttachments::folderThatIsNoFolder()
{
    QFETCH(bool, link);
    QTemporaryDir wiki, outside;
    if (link)
        QVERIFY(QFile::link(outside.path(), wiki.path() + "/fichiers"));
    else
        writeFile(wiki.path() + "/fichiers", "une page");
    QString written, error;
    QVERIFY(!addThroughWiki(wiki.path(), "x.png", "x", &written, &error));
    QVERIFY2(error.contains("n'est pas un dossier"), qPrintable(error));
    QCOMPARE(entries(outside.path()), QStringList());
    if (!link)
        QCOMPARE(readFile(wiki.path() + "/fichiers"), QByteArray("une page"));
}

// A name taken already gets a number: the first file is never replaced.
void TestAttachments::sameNameTwice()
{
    QTemporaryDir wiki;
    QString first, second, error;
    QVERIFY(addThroughWiki(wiki.path(), "photo.png", "un", &first, &error));
    QVERIFY2(addThroughWiki(wiki.path(), "photo.png", "deux", &second, &error), qPrintable(error));
    QCOMPARE(first, QString("photo.png"));
    QCOMPARE(second, QString("photo-2.png"));
    QCOMPARE(readFile(wiki.path() + "/fichiers/photo.png"), QByteArray("un"));
    QCOMPARE(readFile(wiki.path() + "/fichiers/photo-2.png"), QByteArray("deux"));
    QCOMPARE(entries(wiki.path() + "/fichiers"), (QStringList{"photo-2.png", "photo.png"}));
}

// Ctrl+V with an image in the clipboard, in edit mode: the image is a PNG file of the folder,
// named after the page and the time, the page holds its markup, and once saved the view shows
// it, read from the wiki folder whatever the program's own folder.
void TestAttachments::pasteImage()
{
    QTemporaryDir dir;
    writeFile(dir.path() + "/Recettes", "Tarte\n");
    Wiki wiki;
    wiki.open(dir.path());
    WTextZone zone;
    zone.setWiki(&wiki);
    zone.setTitle("Recettes");
    zone.show();
    zone.editMode();
    auto *edit = child<QPlainTextEdit>(zone, "plainTextEdit");
    edit->moveCursor(QTextCursor::End);

    QImage image(7, 5, QImage::Format_RGB32);
    image.fill(Qt::blue);
    QApplication::clipboard()->setImage(image);
    QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);

    const QStringList files = entries(dir.path() + "/fichiers");
    QCOMPARE(files.size(), 1);
    const QString name = files.first();
    QVERIFY2(QRegularExpression("^Recettes-\\d{8}-\\d{6}\\.png$").match(name).hasMatch(),
             qPrintable(name));
    QCOMPARE(QImage(dir.path() + "/fichiers/" + name).size(), QSize(7, 5));
    QCOMPARE(editedText(zone), "Tarte\n<img src=\"fichiers/" + name + "\">");
    // A file of the folder is no page.
    QCOMPARE(wiki.model().pageFiles, QStringList{"Recettes"});

    zone.viewMode();
    QCOMPARE(readFile(dir.path() + "/Recettes"),
             ("Tarte\n<img src=\"fichiers/" + name + "\">").toUtf8());
    auto *view = child<PageView>(zone, "formatedDisplay");
    QCOMPARE(shownImageSizes(view->document()), QList<QSize>{QSize(7, 5)});
}

// Some programs copy a text with a picture of it: the text is what is pasted, and no file is
// made.
void TestAttachments::pasteTextWithPicture()
{
    QTemporaryDir dir;
    Wiki wiki;
    wiki.open(dir.path());
    WTextZone zone;
    zone.setWiki(&wiki);
    zone.setTitle("Notes");
    zone.show();
    zone.editMode();
    auto *data = new QMimeData;
    data->setText("du texte");
    QImage image(4, 4, QImage::Format_RGB32);
    image.fill(Qt::green);
    data->setImageData(image);
    QApplication::clipboard()->setMimeData(data);
    QTest::keyClick(child<QPlainTextEdit>(zone, "plainTextEdit"), Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(editedText(zone), QString("du texte"));
    QVERIFY(!QFileInfo::exists(dir.path() + "/fichiers"));
}

// Files dropped on the page in edit mode: copied with their own names, made unique, an image
// shown and any other file linked; the file already there is left as it was.
void TestAttachments::dropFiles()
{
    QTemporaryDir dir, elsewhere;
    writeFile(dir.path() + "/Notes", "");
    QVERIFY(QDir().mkpath(dir.path() + "/fichiers"));
    writeFile(dir.path() + "/fichiers/rapport final.pdf", "ancien");
    writeFile(elsewhere.path() + "/rapport final.pdf", "%PDF-1.4 nouveau");
    writeFile(elsewhere.path() + "/photo.png", pngBytes(3, 2));
    Wiki wiki;
    wiki.open(dir.path());
    WTextZone zone;
    zone.setWiki(&wiki);
    zone.setTitle("Notes");
    zone.show();
    zone.editMode();
    auto *edit = child<QPlainTextEdit>(zone, "plainTextEdit");

    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(elsewhere.path() + "/rapport final.pdf"),
                  QUrl::fromLocalFile(elsewhere.path() + "/photo.png")});
    // File managers give the paths as text too: the files are what is dropped.
    data.setText(elsewhere.path() + "/rapport final.pdf");
    // A drag enters the page, then drops there, as the system's drag and drop delivers them.
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(edit->viewport(), &enter);
    QVERIFY(enter.isAccepted());
    QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(edit->viewport(), &drop);
    QVERIFY(drop.isAccepted());

    QCOMPARE(entries(dir.path() + "/fichiers"),
             (QStringList{"photo.png", "rapport final-2.pdf", "rapport final.pdf"}));
    QCOMPARE(readFile(dir.path() + "/fichiers/rapport final.pdf"), QByteArray("ancien"));
    QCOMPARE(readFile(dir.path() + "/fichiers/rapport final-2.pdf"),
             QByteArray("%PDF-1.4 nouveau"));
    QCOMPARE(editedText(zone), QString("<a href=\"fichiers/rapport%20final-2.pdf\">rapport "
                                       "final-2.pdf</a>\n<img src=\"fichiers/photo.png\">"));

    // The same through the window's command, which ends in the editor: a file of the folder
    // itself is linked, not copied again.
    const QString dropped = editedText(zone);
    zone.insertFiles({dir.path() + "/fichiers/photo.png"});
    QCOMPARE(entries(dir.path() + "/fichiers").size(), 3);
    QCOMPARE(editedText(zone), dropped + "<img src=\"fichiers/photo.png\">");
}

// The view reads an image of the folder from the wiki folder, for a short page rendered at once
// and for a long one rendered away from the window's thread; the program's own folder holds
// another file of that name, which is never shown.
void TestAttachments::viewShowsWikiImage_data()
{
    QTest::addColumn<int>("padding");
    QTest::newRow("short page") << 0;
    QTest::newRow("long page") << 200 * 1024;
}

void TestAttachments::viewShowsWikiImage()
{
    QFETCH(int, padding);
    QTemporaryDir wiki, cwd;
    QVERIFY(QDir().mkpath(wiki.path() + "/fichiers"));
    writeFile(wiki.path() + "/fichiers/vue.png", pngBytes(9, 4));
    QVERIFY(QDir().mkpath(cwd.path() + "/fichiers"));
    writeFile(cwd.path() + "/fichiers/vue.png", pngBytes(2, 2));
    const QString before = QDir::currentPath();
    QVERIFY(QDir::setCurrent(cwd.path()));
    PageView view;
    view.setStore(PageStore(wiki.path()));
    QSignalSpy shown(&view, &PageView::pageShown);
    QString text = "<img src=\"fichiers/vue.png\">\n";
    for (int i = 0; i < padding / 64; ++i)
        text += QString(63, 'x') + '\n';
    view.showPage(text);
    QTRY_COMPARE(shown.count(), 1);
    QDir::setCurrent(before);
    QCOMPARE(shownImageSizes(view.document()), QList<QSize>{QSize(9, 4)});
}

// A relative source read in the wiki folder keeps the view's guards: a FIFO, a folder or a file
// too large show as a missing image, and the view does not wait.
void TestAttachments::hostileFilesOfTheFolder_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("FIFO") << "fifo";
    QTest::newRow("folder") << "dossier";
    QTest::newRow("too large") << "huge.png";
}

void TestAttachments::hostileFilesOfTheFolder()
{
    QFETCH(QString, name);
    QTemporaryDir wiki;
    const QString folder = wiki.path() + "/fichiers";
    QVERIFY(QDir().mkpath(folder + "/dossier"));
    QCOMPARE(::mkfifo(QFile::encodeName(folder + "/fifo").constData(), 0600), 0);
    makeSparse(folder + "/huge.png", maxResourceSize + 1);
    PageView view;
    view.setStore(PageStore(wiki.path()));
    view.showPage("avant" + attachmentImageMarkup(name) + "après");
    QCOMPARE(view.toPlainText().right(5), QString("après"));
    QCOMPARE(shownImageSizes(view.document()), QList<QSize>{PageView::missingImage().size()});
}

// pluvo-export copies the folder beside the pages: the exported page's image and link lead to
// the copies. A link of the folder to a file outside the wiki is not copied.
void TestAttachments::exportCarriesFiles()
{
    QTemporaryDir wiki, dest, outside;
    QVERIFY(QDir().mkpath(wiki.path() + "/fichiers"));
    const QByteArray png = pngBytes(4, 4);
    writeFile(wiki.path() + "/fichiers/vue du jardin.png", png);
    writeFile(wiki.path() + "/fichiers/plan#2.pdf", "%PDF");
    writeFile(outside.path() + "/secret", "secret");
    QVERIFY(QFile::link(outside.path() + "/secret", wiki.path() + "/fichiers/lien"));
    writeFile(wiki.path() + "/Jardin", (attachmentImageMarkup("vue du jardin.png") + "\n" +
                                        attachmentLinkMarkup("plan#2.pdf") + "\n")
                                           .toUtf8());

    const ProcessRun run =
        runProcess(exporter, {"--no-heading", "--no-categories", wiki.path(), dest.path()});
    QVERIFY2(run.finished && run.exitCode == 0, qPrintable(run.diagnostics()));
    QCOMPARE(readFile(dest.path() + "/fichiers/vue du jardin.png"), png);
    QCOMPARE(readFile(dest.path() + "/fichiers/plan#2.pdf"), QByteArray("%PDF"));
    QVERIFY(!QFileInfo::exists(dest.path() + "/fichiers/lien"));
    QCOMPARE(brokenReference(dest.path() + "/Jardin.html"), QString());
    const QString html = QString::fromUtf8(readFile(dest.path() + "/Jardin.html"));
    QVERIFY2(html.contains("<img src=\"fichiers/vue%20du%20jardin.png\">"), qPrintable(html));
}

// The window's export copies the folder as pluvo-export does; the window's command is there
// once a page is open.
void TestAttachments::windowExportAndCommand()
{
    QTemporaryDir dir, site;
    QVERIFY(QDir().mkpath(dir.path() + "/fichiers"));
    writeFile(dir.path() + "/fichiers/plan.pdf", "%PDF");
    writeFile(dir.path() + "/Jardin", attachmentLinkMarkup("plan.pdf").toUtf8());
    EditWindow window;
    window.openWiki(dir.path());
    QAction *command = action(window, "actionInserer_une_image_un_fichier");
    QVERIFY(command);
    QVERIFY(!command->isEnabled());
    window.openPage(QStringLiteral("Jardin"));
    QVERIFY(command->isEnabled());

    ModalAnswerer answerer;
    answerer.expect([](QWidget *w) { qobject_cast<QDialog *>(w)->accept(); }); // options
    answerer.expectButton(QMessageBox::Ok);
    window.exportWiki(site.path());
    QCOMPARE(answerer.seen.last(), QStringLiteral("Exporté !|Exportation terminée !"));
    QCOMPARE(readFile(site.path() + "/fichiers/plan.pdf"), QByteArray("%PDF"));
    QVERIFY(readFile(site.path() + "/Jardin.html").contains("href=\"fichiers/plan.pdf\""));
    QCOMPARE(brokenReference(site.path() + "/Jardin.html", "fichiers/"), QString());
}

// A link clicked in a page names a file of the folder, which opens with the desktop's program,
// or a page.
void TestAttachments::linkedFiles_data()
{
    QTest::addColumn<QString>("link");
    QTest::addColumn<QString>("file"); // empty: a page
    QTest::newRow("file") << "fichiers/plan%20du%20jardin.pdf"
                          << "plan du jardin.pdf";
    QTest::newRow("missing file") << "fichiers/absent.pdf"
                                  << "";
    QTest::newRow("page") << "Accueil"
                          << "";
    QTest::newRow("out of the folder") << "fichiers/../Accueil"
                                       << "";
    QTest::newRow("other site") << "https://exemple.fr/fichiers/plan.pdf"
                                << "";
}

void TestAttachments::linkedFiles()
{
    QFETCH(QString, link);
    QFETCH(QString, file);
    QTemporaryDir dir;
    writeFile(dir.path() + "/Accueil", "");
    QVERIFY(QDir().mkpath(dir.path() + "/fichiers"));
    writeFile(dir.path() + "/fichiers/plan du jardin.pdf", "%PDF");
    const QString expected = file.isEmpty() ? QString() : dir.path() + "/fichiers/" + file;
    QCOMPARE(linkedWikiFile(dir.path(), QUrl(link)), expected);
}

// A wiki with a folder of files lists exactly the pages it listed without it.
void TestAttachments::pagesUnchanged()
{
    QTemporaryDir dir;
    writeFile(dir.path() + "/Accueil", "[[Jardin]]");
    writeFile(dir.path() + "/Jardin", "<img src=\"fichiers/a.png\">");
    writeFile(dir.path() + "/category_Maison", "[[Jardin]]");
    const WikiModel without = loadWikiModel(PageStore(dir.path()));

    QVERIFY(QDir().mkpath(dir.path() + "/fichiers/sous-dossier"));
    writeFile(dir.path() + "/fichiers/a.png", pngBytes(2, 2));
    writeFile(dir.path() + "/fichiers/category_Piege", "[[Accueil]]");
    Wiki wiki;
    wiki.open(dir.path());
    QCOMPARE(wiki.model().pageFiles, without.pageFiles);
    QCOMPARE(wiki.model().pageFiles, (QStringList{"Accueil", "category_Maison", "Jardin"}));
    QCOMPARE(wiki.model().categories, without.categories);
    QCOMPARE(wiki.model().uncategorizedPages, without.uncategorizedPages);
}

// Deleting a page asks whether the files that only it uses go too: the files another page uses
// are never offered, and the files stay unless the user says so.
void TestAttachments::deletePageAndItsFiles_data()
{
    QTest::addColumn<bool>("alsoFiles");
    QTest::newRow("files kept") << false;
    QTest::newRow("files trashed") << true;
}

void TestAttachments::deletePageAndItsFiles()
{
    QFETCH(bool, alsoFiles);
    QTemporaryDir root;
    const QString dir = root.path() + "/wiki";
    QVERIFY(QDir().mkpath(dir + "/fichiers"));
    qputenv("XDG_DATA_HOME", QFile::encodeName(root.path() + "/donnees"));
    writeFile(dir + "/fichiers/seule.png", pngBytes(2, 2));
    writeFile(dir + "/fichiers/commune.pdf", "%PDF");
    writeFile(dir + "/Radis",
              (attachmentImageMarkup("seule.png") + "\n" + attachmentLinkMarkup("commune.pdf") +
               "\n<img src=\"fichiers/absente.png\">")
                  .toUtf8());
    writeFile(dir + "/Carottes", attachmentLinkMarkup("commune.pdf").toUtf8());

    EditWindow window;
    window.openWiki(dir);
    ModalAnswerer answerer;
    QString offered;
    answerer.expect([&](QWidget *w) {
        auto *box = qobject_cast<QMessageBox *>(w);
        QVERIFY(box && box->checkBox());
        offered = box->checkBox()->text();
        QVERIFY(!box->checkBox()->isChecked());
        box->checkBox()->setChecked(alsoFiles);
        box->button(QMessageBox::Yes)->click();
    });
    window.findChild<RenameFlow *>()->deletePage(QStringLiteral("Radis"));
    QCOMPARE(answerer.unexpected, 0);
    QCOMPARE(offered, QStringLiteral("Mettre aussi à la corbeille les fichiers que seule cette "
                                     "page utilise : seule.png"));
    QVERIFY(!QFileInfo::exists(dir + "/Radis"));
    QCOMPARE(entries(dir + "/fichiers"),
             alsoFiles ? QStringList{"commune.pdf"} : (QStringList{"commune.pdf", "seule.png"}));
    QCOMPARE(QFileInfo::exists(root.path() + "/donnees/Trash/files/seule.png"), alsoFiles);
}

QTEST_MAIN(TestAttachments)
#include "tst_attachments.moc"
