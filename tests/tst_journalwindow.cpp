#include "app/editwindow.h"
#include "app/journalflow.h"
#include "app/templatedialog.h"
#include "closinganswers.h"
#include "core/journal.h"
#include "core/wiki.h"
#include "core/wikiwrite.h"
#include "editor/pagedocument.h"
#include "modalanswerer.h"
#include "testfiles.h"
#include "testsettings.h"
#include "windowdriver.h"

#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QtTest>

namespace {

// Shows the window and makes it the active one, as window shortcuts need.
bool showActive(EditWindow &w)
{
    w.show();
    QApplication::setActiveWindow(&w);
    return QTest::qWaitForWindowActive(&w);
}

bool inEditMode(WTextZone *zone)
{
    return zone && !child<QWidget>(zone, "plainTextEdit")->isHidden();
}

// Answers the closing questions of the pages still open with Discard.
void discardAtClosing(ModalAnswerer &answerer)
{
    answerer.setFallback([](QWidget *w) {
        if (auto *box = qobject_cast<QMessageBox *>(w))
            box->button(QMessageBox::Discard)->click();
    });
}

// Chooses the template and types the title in the next « Nouvelle page depuis un modèle »;
// listed receives the templates offered.
ModalAnswerer::Answer choosingTemplate(const QString &chosen, const QString &title,
                                       QStringList *listed)
{
    return closing([=](QWidget *w) {
        auto *dialog = qobject_cast<TemplateDialog *>(w);
        QVERIFY2(dialog, qPrintable(w->windowTitle()));
        auto *list = child<QListWidget>(dialog, "templateList");
        listed->clear();
        for (int i = 0; i < list->count(); ++i) {
            *listed << list->item(i)->text();
            if (list->item(i)->text() == chosen)
                list->setCurrentRow(i);
        }
        child<QLineEdit>(dialog, "titleEdit")->setText(title);
        dialog->accept();
    });
}

} // namespace

// The daily journal and the page templates, through the window's commands and keys.
class TestJournalWindow : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void todayCreatedAndListedOnFirstSave();
    void dayBeforeAndAfter();
    void welcomeOfOpenWiki();
    void pageFromTemplate();
    void templateTitleRefused();
    void noTemplate();

private:
    QScopedPointer<QTemporaryDir> dir;
    QString wiki;
};

void TestJournalWindow::initTestCase()
{
    useTestSettings();
}

void TestJournalWindow::init()
{
    QSettings().clear();
    dir.reset(new QTemporaryDir);
    QVERIFY(dir->isValid());
    wiki = dir->path();
    writeFile(wiki + "/Modèle Journal", "<h1>{{jour}}</h1>\n{{titre}}, {{heure}}\n");
    writeFile(wiki + "/Réunion", "<h1>{{titre}}</h1>\nLe {{date}}\n");
    writeFile(wiki + "/category_Modèles", "[[Modèle Journal]]\n[[Réunion]]\n");
    writeFile(wiki + "/Accueil", "Bonjour");
}

// Today's page opens in edit mode from the journal's template; nothing is written before its
// first save, which lists it in « category_Journal », newest first, and in the tree.
void TestJournalWindow::todayCreatedAndListedOnFirstSave()
{
    ModalAnswerer answerer;
    EditWindow w;
    w.openWiki(wiki);
    const QDate today = QDate::currentDate();
    action(w, "actionJournal_du_jour")->trigger();
    const QString title = journalTitle(today);
    QCOMPARE(currentTab(w), title);
    WTextZone *zone = currentZone(w);
    QVERIFY(inEditMode(zone));
    const QString text = editorText(w, tabs(w)->currentIndex());
    const QLocale french(QLocale::French, QLocale::France);
    QVERIFY2(text.startsWith("<h1>" + french.toString(today, "dddd d MMMM yyyy") + "</h1>\n" +
                             title + ", "),
             qPrintable(text));
    QVERIFY2(!text.contains("{{"), qPrintable(text));
    QCOMPARE(entries(wiki),
             (QStringList{"Accueil", "Modèle Journal", "Réunion", "category_Modèles"}));

    zone->saveText();
    QCOMPARE(QString::fromUtf8(readFile(wiki + "/" + title)), text);
    QTRY_VERIFY(QFileInfo::exists(wiki + "/category_Journal"));
    QVERIFY(readFile(wiki + "/category_Journal").contains("\n[[" + title.toUtf8() + "]]\n"));
    QCOMPARE(EditWindowInspector::categories(w).value("Journal"),
             (QStringList{"category_Journal", title}));
    QVERIFY(treeLines(w).contains("  " + title));

    // An earlier day, saved later, goes after it; a second save lists nothing twice.
    auto *journal = w.findChild<JournalFlow *>();
    QVERIFY(journal);
    journal->openDay(QDate(2020, 2, 29));
    WTextZone *older = currentZone(w);
    typeInto(older, "Un jour de plus.");
    older->saveText();
    const QByteArray both = "[[" + title.toUtf8() + "]]\n[[Journal 2020-02-29]]\n";
    QTRY_VERIFY(readFile(wiki + "/category_Journal").endsWith(both));
    typeInto(older, "Un jour de plus, encore.");
    older->saveText();
    QTest::qWait(50);
    QVERIFY(readFile(wiki + "/category_Journal").endsWith(both));
    QCOMPARE(readFile(wiki + "/category_Journal").count("[[Journal 2020-02-29]]"), 1);

    // A day removed through the wiki leaves the list; the rest of the page stays.
    const QByteArray listed = readFile(wiki + "/category_Journal");
    QVERIFY(w.findChild<Wiki *>()->change(
        [](WikiWrite &write) { QVERIFY(write.remove("Journal 2020-02-29")); }));
    QTRY_COMPARE(readFile(wiki + "/category_Journal"),
                 QByteArray(listed).replace("[[Journal 2020-02-29]]\n", ""));
    QVERIFY(!EditWindowInspector::categories(w).value("Journal").contains("Journal 2020-02-29"));
    QCOMPARE(answerer.unexpected, 0);
}

// The day before and after the page shown, by the keys: the journal goes in one tab, a day
// left untouched closes without a question and writes nothing, a day typed into stays.
void TestJournalWindow::dayBeforeAndAfter()
{
    ModalAnswerer answerer;
    EditWindow w;
    QVERIFY(showActive(w));
    w.openWiki(wiki);
    w.findChild<JournalFlow *>()->openDay(QDate(2026, 3, 1));
    QCOMPARE(tabTexts(w), QStringList{"Journal 2026-03-01"});

    QTest::keyClick(&w, Qt::Key_PageUp, Qt::ControlModifier | Qt::AltModifier);
    QCOMPARE(tabTexts(w), QStringList{"Journal 2026-02-28"});
    QVERIFY(inEditMode(currentZone(w)));
    QVERIFY(editorText(w, 0).startsWith("<h1>samedi 28 février 2026</h1>"));
    QCOMPARE(answerer.seen, QStringList());

    typeInto(currentZone(w), "Semé les radis.");
    QTest::keyClick(&w, Qt::Key_PageDown, Qt::ControlModifier | Qt::AltModifier);
    QCOMPARE(tabTexts(w), (QStringList{"Journal 2026-02-28", "Journal 2026-03-01"}));
    QCOMPARE(currentTab(w), QStringLiteral("Journal 2026-03-01"));
    QCOMPARE(editorText(w, 0), QStringLiteral("Semé les radis."));

    // An existing day opens as it is, and an existing day left closes too.
    writeFile(wiki + "/Journal 2026-03-02", "Pluie.");
    action(w, "actionJour_suivant")->trigger();
    QCOMPARE(tabTexts(w), (QStringList{"Journal 2026-02-28", "Journal 2026-03-02"}));
    QCOMPARE(editorText(w, 1), QStringLiteral("Pluie."));
    QVERIFY(!inEditMode(currentZone(w)));
    action(w, "actionJour_precedent")->trigger();
    QCOMPARE(tabTexts(w), (QStringList{"Journal 2026-02-28", "Journal 2026-03-01"}));
    QCOMPARE(answerer.seen, QStringList());

    // From a page that is no day, the day before today.
    w.openPage(QStringLiteral("Accueil"));
    action(w, "actionJour_precedent")->trigger();
    QCOMPARE(currentTab(w), journalTitle(QDate::currentDate().addDays(-1)));
    QVERIFY(tabTexts(w).contains("Accueil"));

    QCOMPARE(entries(wiki), (QStringList{"Accueil", "Journal 2026-03-02", "Modèle Journal",
                                         "Réunion", "category_Modèles"}));
    discardAtClosing(answerer);
}

// Once a wiki is open and no page is, the tabs show the button « Journal du jour ».
void TestJournalWindow::welcomeOfOpenWiki()
{
    ModalAnswerer answerer;
    EditWindow w;
    w.show();
    auto *button = child<QPushButton>(w, "welcomeJournal");
    QVERIFY(!button->isVisible());
    w.openWiki(wiki);
    QVERIFY(button->isVisible());
    QCOMPARE(button->text().remove('&'), QStringLiteral("Journal du jour"));
    QTest::mouseClick(button, Qt::LeftButton);
    QCOMPARE(tabTexts(w), QStringList{journalTitle(QDate::currentDate())});
    QVERIFY(!button->isVisible());
    currentZone(w)->document()->setDiscarded(true);
    w.closeTab(0);
    QVERIFY(button->isVisible());
    QCOMPARE(answerer.unexpected, 0);
}

// « Nouvelle page depuis un modèle… » lists the templates, asks the title and opens the new
// page with the fields filled, written at its first save.
void TestJournalWindow::pageFromTemplate()
{
    ModalAnswerer answerer;
    EditWindow w;
    w.openWiki(wiki);
    QStringList listed;
    answerer.expect(choosingTemplate("Réunion", "Réunion du 3 {{date}}", &listed));
    action(w, "actionNouvelle_page_depuis_un_modele")->trigger();
    QCOMPARE(answerer.seen, QStringList{"Nouvelle page depuis un modèle"});
    QCOMPARE(listed, (QStringList{"Modèle Journal", "Réunion"}));
    const QString title = QStringLiteral("Réunion du 3 {{date}}");
    QCOMPARE(currentTab(w), title);
    QVERIFY(inEditMode(currentZone(w)));
    const QString expected =
        "<h1>" + title + "</h1>\nLe " + QDate::currentDate().toString(Qt::ISODate) + "\n";
    QCOMPARE(editorText(w, tabs(w)->currentIndex()), expected);
    QVERIFY(!QFileInfo::exists(wiki + "/" + title));
    currentZone(w)->saveText();
    QCOMPARE(QString::fromUtf8(readFile(wiki + "/" + title)), expected);
    QCOMPARE(readFile(wiki + "/Réunion"), QByteArray("<h1>{{titre}}</h1>\nLe {{date}}\n"));
    QCOMPARE(answerer.unexpected, 0);
}

// A title that an existing page has is refused, and asked again.
void TestJournalWindow::templateTitleRefused()
{
    ModalAnswerer answerer;
    EditWindow w;
    w.openWiki(wiki);
    QStringList listed;
    answerer.expect(choosingTemplate("Réunion", "Accueil", &listed));
    answerer.expectButton(QMessageBox::Ok);
    answerer.expect([](QWidget *dialog) {
        QCOMPARE(child<QLineEdit>(dialog, "titleEdit")->text(), QStringLiteral("Accueil"));
        QCOMPARE(child<QListWidget>(dialog, "templateList")->currentItem()->text(),
                 QStringLiteral("Réunion"));
        static_cast<QDialog *>(dialog)->reject();
    });
    action(w, "actionNouvelle_page_depuis_un_modele")->trigger();
    QCOMPARE(answerer.seen,
             (QStringList{"Nouvelle page depuis un modèle",
                          "Titre refusé|La page « Accueil » ne peut pas être créée : une page de "
                          "ce titre existe déjà.",
                          "Nouvelle page depuis un modèle"}));
    QCOMPARE(tabTexts(w), QStringList());
    QCOMPARE(readFile(wiki + "/Accueil"), QByteArray("Bonjour"));
}

// Without a template, the command says what a template is.
void TestJournalWindow::noTemplate()
{
    QVERIFY(QFile::remove(wiki + "/category_Modèles"));
    ModalAnswerer answerer;
    answerer.expectButton(QMessageBox::Ok);
    EditWindow w;
    w.openWiki(wiki);
    action(w, "actionNouvelle_page_depuis_un_modele")->trigger();
    QCOMPARE(answerer.seen.size(), 1);
    QVERIFY2(answerer.seen.first().startsWith("Aucun modèle|"), qPrintable(answerer.seen.first()));
    QCOMPARE(tabTexts(w), QStringList());
}

QTEST_MAIN(TestJournalWindow)
#include "tst_journalwindow.moc"
