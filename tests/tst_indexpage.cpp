#include "app/editwindow.h"
#include "editor/wtextzone.h"
#include "export/indexpage.h"
#include "modalanswerer.h"
#include "testfiles.h"
#include "testsettings.h"

#include <QAction>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QtTest>

class EditWindowInspector
{
public:
    static const QStringList &pageFiles(const EditWindow &w) { return w.pageFiles; }
    static const QStringList &uncategorized(const EditWindow &w) { return w.uncategorizedPages; }
    static const QStringList &openPages(const EditWindow &w) { return w.openPages; }
};
using In = EditWindowInspector;

static QTabWidget *tabs(EditWindow &w)
{
    return w.findChild<QTabWidget *>(QStringLiteral("tabWidget"));
}

static QPlainTextEdit *textOf(EditWindow &w, int index)
{
    return tabs(w)->widget(index)->findChild<QPlainTextEdit *>(QStringLiteral("plainTextEdit"));
}

class TestIndexPage : public QObject
{
    Q_OBJECT
public:
    ~TestIndexPage() override { delete wiki; } // the last temporary wiki goes too

private slots:
    void initTestCase();
    void init();
    void text_data();
    void text();
    void generation();
    void indexTabEndsLastAndCurrent();
    void unsavedIndexTabAsks_data();
    void unsavedIndexTabAsks();
    void unwritableFolderIsReported();

private:
    QTemporaryDir *wiki = nullptr;
};

void TestIndexPage::initTestCase()
{
    useTestSettings();
}

void TestIndexPage::init()
{
    QSettings().clear();
    delete wiki;
    wiki = new QTemporaryDir;
    const QString d = wiki->path();
    writeFile(d + "/category_Zoo", "[[lion]]");
    writeFile(d + "/category_apple", "[[pomme]]");
    writeFile(d + "/category_été", "");
    writeFile(d + "/lion", "");
    writeFile(d + "/pomme", "");
    writeFile(d + "/Bazar", "");
    writeFile(d + "/arbre", "");
}

void TestIndexPage::text_data()
{
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QStringList>("uncategorized");
    QTest::addColumn<QStringList>("pages");
    QTest::addColumn<QString>("text");
    QTest::newRow("empty wiki")
        << QStringList() << QStringList() << QStringList()
        << "<h3>Categories</h3>\n<h3>Uncategorized pages</h3>\n<h3>All pages</h3>\n";
    QTest::newRow("one of each")
        << QStringList{"Zoo"} << QStringList{"a b"} << QStringList{"a b", "category_Zoo"}
        << "<h3>Categories</h3>\n[[category_Zoo]]((Zoo))\n<h3>Uncategorized pages</h3>\n"
           "[[a b]]\n<h3>All pages</h3>\n[[a b]]\n[[category_Zoo]]\n";
    QTest::newRow("empty category name")
        << QStringList{""} << QStringList() << QStringList{"category_"}
        << "<h3>Categories</h3>\n[[category_]](())\n<h3>Uncategorized pages</h3>\n"
           "<h3>All pages</h3>\n[[category_]]\n";
}

void TestIndexPage::text()
{
    QFETCH(QStringList, names);
    QFETCH(QStringList, uncategorized);
    QFETCH(QStringList, pages);
    QFETCH(QString, text);
    QCOMPARE(indexPageText(names, uncategorized, pages), text);
}

void TestIndexPage::generation()
{
    EditWindow window;
    window.openWiki(wiki->path());
    window.findChild<QAction *>("actionGenIndex")->trigger();
    const QByteArray first = "<h3>Categories</h3>\n"
                             "[[category_Zoo]]((Zoo))\n"
                             "[[category_apple]]((apple))\n"
                             "[[category_été]]((été))\n"
                             "<h3>Uncategorized pages</h3>\n"
                             "[[arbre]]\n"
                             "[[Bazar]]\n"
                             "<h3>All pages</h3>\n"
                             "[[arbre]]\n"
                             "[[Bazar]]\n"
                             "[[category_apple]]\n"
                             "[[category_Zoo]]\n"
                             "[[category_été]]\n"
                             "[[lion]]\n"
                             "[[pomme]]\n";
    QCOMPARE(readFile(wiki->path() + "/index"), first);
    QVERIFY(In::pageFiles(window).contains("index"));
    QCOMPARE(In::uncategorized(window), (QStringList{"arbre", "Bazar", "index"}));
    QCOMPARE(tabs(window)->count(), 1);
    QCOMPARE(textOf(window, 0)->toPlainText().toUtf8(), first);

    window.generateIndex();
    const QByteArray second = readFile(wiki->path() + "/index");
    QVERIFY(second.contains("<h3>Uncategorized pages</h3>\n[[arbre]]\n[[Bazar]]\n[[index]]\n"));
    QVERIFY(second.contains("[[category_été]]\n[[index]]\n[[lion]]\n"));
    QCOMPARE(tabs(window)->count(), 1);
}

void TestIndexPage::indexTabEndsLastAndCurrent()
{
    writeFile(wiki->path() + "/index", "ancien index");
    EditWindow window;
    window.openWiki(wiki->path());
    window.openPage(QStringLiteral("lion"));
    window.openPage(QStringLiteral("index"));
    window.openPage(QStringLiteral("pomme"));
    window.openPage(QStringLiteral("arbre"));
    tabs(window)->setCurrentIndex(0);
    window.generateIndex();
    QCOMPARE(In::openPages(window), (QStringList{"lion", "pomme", "arbre", "index"}));
    QCOMPARE(tabs(window)->tabText(3), QStringLiteral("index"));
    QCOMPARE(tabs(window)->currentIndex(), 3);
    QVERIFY(textOf(window, 3)->toPlainText().startsWith("<h3>Categories</h3>"));
}

void TestIndexPage::unsavedIndexTabAsks_data()
{
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("editsKept");
    QTest::newRow("save keeps the edits") << int(QMessageBox::Save) << true;
    QTest::newRow("discard keeps the generated text") << int(QMessageBox::Discard) << false;
}

void TestIndexPage::unsavedIndexTabAsks()
{
    QFETCH(int, answer);
    QFETCH(bool, editsKept);
    writeFile(wiki->path() + "/index", "ancien index");
    EditWindow window;
    window.openWiki(wiki->path());
    window.openPage(QStringLiteral("index"));
    auto *zone = qobject_cast<WTextZone *>(tabs(window)->widget(0));
    zone->editMode();
    textOf(window, 0)->setPlainText(QStringLiteral("mes notes"));
    ModalAnswerer answerer;
    answerer.expectButton(QMessageBox::StandardButton(answer));
    // The new index replaced the file under the edited tab: saving it asks again.
    if (editsKept)
        answerer.expectButton(QMessageBox::Save);
    window.generateIndex();
    QCOMPARE(answerer.seen.size(), editsKept ? 2 : 1);
    QVERIFY(answerer.seen.first().startsWith("Enregistrer ?|"));
    if (editsKept)
        QVERIFY(answerer.seen[1].startsWith("Page modifiée ailleurs|"));
    const QString shown = textOf(window, 0)->toPlainText();
    QCOMPARE(shown == QStringLiteral("mes notes"), editsKept);
    QCOMPARE(readFile(wiki->path() + "/index"), shown.toUtf8());
}

void TestIndexPage::unwritableFolderIsReported()
{
    ModalAnswerer answerer;
    answerer.expectButton(QMessageBox::Ok);
    answerer.setFallback([](QWidget *w) {
        if (auto *box = qobject_cast<QMessageBox *>(w))
            box->button(QMessageBox::Discard)->click();
    });
    EditWindow window;
    window.openWiki(wiki->path());
    QVERIFY(QDir(wiki->path()).removeRecursively());
    window.generateIndex();
    // The warning, then the question of the index tab closed on the way (it has no file).
    QCOMPARE(answerer.seen.size(), 2);
    QVERIFY2(answerer.seen.first().startsWith(
                 "Enregistrement impossible|La page « index » n'a pas pu être enregistrée : "),
             qPrintable(answerer.seen.first()));
    QVERIFY(answerer.seen[1].startsWith("Enregistrer ?|"));
    QVERIFY(!In::pageFiles(window).contains("index"));
    QCOMPARE(tabs(window)->count(), 1);
}

QTEST_MAIN(TestIndexPage)
#include "tst_indexpage.moc"
