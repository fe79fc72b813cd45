#include "editor/wtextzone.h"
#include "modalanswerer.h"
#include "testfiles.h"

#include <QPlainTextEdit>
#include <QTextBrowser>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtTest>

class WTextZoneInspector
{
public:
    static bool saved(const WTextZone &zone) { return zone.saved; }
};

template <typename T> static T *child(WTextZone &zone, const char *name)
{
    T *widget = zone.findChild<T *>(QLatin1String(name));
    if (!widget)
        qFatal("no child %s", name);
    return widget;
}

static QString mode(WTextZone &zone)
{
    const bool view = child<QWidget>(zone, "bar")->isHidden() &&
                      child<QWidget>(zone, "plainTextEdit")->isHidden() &&
                      !child<QWidget>(zone, "plainTextEdit")->isEnabled() &&
                      !child<QWidget>(zone, "editButton")->isHidden() &&
                      !child<QWidget>(zone, "formatedDisplay")->isHidden();
    const bool edit = !child<QWidget>(zone, "bar")->isHidden() &&
                      !child<QWidget>(zone, "plainTextEdit")->isHidden() &&
                      child<QWidget>(zone, "plainTextEdit")->isEnabled() &&
                      child<QWidget>(zone, "editButton")->isHidden() &&
                      child<QWidget>(zone, "formatedDisplay")->isHidden();
    return view ? QStringLiteral("view") : edit ? QStringLiteral("edit") : QStringLiteral("mixed");
}

static QString shownText(WTextZone &zone)
{
    return child<QTextBrowser>(zone, "formatedDisplay")->toPlainText();
}

static void setText(WTextZone &zone, const QString &text)
{
    child<QPlainTextEdit>(zone, "plainTextEdit")->setPlainText(text);
}

class TestWTextZone : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void form();
    void startsInViewMode();
    void shortcutsSwitchModes();
    void loadingLeavesPageSaved();
    void viewModeWithoutEditKeepsFile();
    void closingAsksAfterAnEdit_data();
    void closingAsksAfterAnEdit();
    void missingPageAsksAndSavesEmptyFile();
    void linkClickIsForwarded();
    void failedSaveKeepsOldFileAndTells_data();
    void failedSaveKeepsOldFileAndTells();
    void titlesNamingNoPageFile_data();
    void titlesNamingNoPageFile();
    void binaryPageLoads();
};

void TestWTextZone::initTestCase()
{
    QStandardPaths::setTestModeEnabled(true);
}

void TestWTextZone::form()
{
    WTextZone zone;
    QCOMPARE(zone.objectName(), QStringLiteral("WTextZone"));
    QCOMPARE(zone.windowTitle(), QStringLiteral("Form"));
    QCOMPARE(zone.size(), QSize(474, 363));
    QVERIFY(!zone.windowIcon().isNull());
    auto *layout = qobject_cast<QVBoxLayout *>(zone.layout());
    QVERIFY(layout);
    QCOMPARE(layout->spacing(), 1);
    QStringList order;
    for (int i = 0; i < layout->count(); ++i)
        order << layout->itemAt(i)->widget()->objectName();
    QCOMPARE(order, (QStringList{"bar", "plainTextEdit", "editButton", "formatedDisplay"}));

    const QList<QStringList> buttons{
        {"viewButton", "Enregister et voir (Ctrl+D)", "Enregister et &voir", "Ctrl+D"},
        {"saveButton", "Enregister (Ctrl+S)", "Enregi&strer", "Ctrl+S"},
        {"editButton", "Editer (Ctrl+D)", "...", "Ctrl+D"}};
    for (const QStringList &b : buttons) {
        auto *button = child<QToolButton>(zone, qPrintable(b[0]));
        QCOMPARE(button->toolTip(), b[1]);
        QCOMPARE(button->text(), b[2]);
        QCOMPARE(button->shortcut().toString(), b[3]);
        QCOMPARE(button->iconSize(), QSize(24, 24));
        QVERIFY(!button->icon().isNull());
    }
    QCOMPARE(child<QWidget>(zone, "viewButton")->parentWidget()->objectName(), "bar");
    auto *display = child<QTextBrowser>(zone, "formatedDisplay");
    QVERIFY(display->isReadOnly());
    QVERIFY(!display->openLinks());
    QCOMPARE(display->textInteractionFlags(),
             Qt::TextSelectableByMouse | Qt::LinksAccessibleByMouse);
}

void TestWTextZone::startsInViewMode()
{
    WTextZone zone;
    QCOMPARE(mode(zone), QStringLiteral("view"));
    QCOMPARE(shownText(zone), QString());
}

void TestWTextZone::shortcutsSwitchModes()
{
    QTemporaryDir dir;
    writeFile(dir.path() + "/p", "texte");
    WTextZone zone;
    zone.setDir(dir.path());
    zone.setTitle("p");
    QSignalSpy saves(&zone, &WTextZone::pageSaved);
    zone.show();
    QVERIFY(QTest::qWaitForWindowActive(&zone));

    // A button's shortcut clicks it with a short animation, hence the waits.
    QTest::keyClick(zone.windowHandle(), Qt::Key_S, Qt::ControlModifier);
    QTest::qWait(300);
    QCOMPARE(saves.count(), 0);
    QTest::keyClick(zone.windowHandle(), Qt::Key_D, Qt::ControlModifier);
    QTRY_COMPARE(mode(zone), QStringLiteral("edit"));
    QCOMPARE(saves.count(), 0);
    QTest::keyClicks(child<QPlainTextEdit>(zone, "plainTextEdit"), " ajoute");
    QVERIFY(!WTextZoneInspector::saved(zone));
    QTest::keyClick(zone.windowHandle(), Qt::Key_S, Qt::ControlModifier);
    QTRY_COMPARE(saves.count(), 1);
    QCOMPARE(mode(zone), QStringLiteral("edit"));
    QVERIFY(WTextZoneInspector::saved(zone));
    QTest::keyClick(zone.windowHandle(), Qt::Key_D, Qt::ControlModifier);
    QTRY_COMPARE(mode(zone), QStringLiteral("view"));
    QCOMPARE(saves.count(), 2);
    QCOMPARE(saves.last().first().toString(), QStringLiteral("p"));
    QCOMPARE(readFile(dir.path() + "/p"), QByteArray(" ajoutetexte"));
    QCOMPARE(shownText(zone), QStringLiteral("ajoutetexte"));
}

void TestWTextZone::loadingLeavesPageSaved()
{
    QTemporaryDir dir;
    writeFile(dir.path() + "/Accueil", "Voir [[Notes]]\n----\nfin");
    ModalAnswerer answerer;
    {
        WTextZone zone;
        zone.setDir(dir.path());
        zone.setTitle("Accueil");
        QCOMPARE(child<QPlainTextEdit>(zone, "plainTextEdit")->toPlainText(),
                 QStringLiteral("Voir [[Notes]]\n----\nfin"));
        QVERIFY(child<QTextBrowser>(zone, "formatedDisplay")->toHtml().contains("href=\"Notes\""));
        QCOMPARE(mode(zone), QStringLiteral("view"));
        QVERIFY(WTextZoneInspector::saved(zone));
    }
    QCOMPARE(answerer.seen, QStringList());
}

// A switch to view mode still reports the page as saved, but an untouched page is not
// rewritten: its file keeps its exact bytes.
void TestWTextZone::viewModeWithoutEditKeepsFile()
{
    QTemporaryDir dir;
    writeFile(dir.path() + "/p", "a\r\nb");
    WTextZone zone;
    zone.setDir(dir.path());
    zone.setTitle("p");
    QSignalSpy saves(&zone, &WTextZone::pageSaved);
    zone.editMode();
    zone.viewMode();
    QCOMPARE(saves.count(), 1);
    QVERIFY(WTextZoneInspector::saved(zone));
    QCOMPARE(readFile(dir.path() + "/p"), QByteArray("a\r\nb"));
}

void TestWTextZone::closingAsksAfterAnEdit_data()
{
    QTest::addColumn<int>("answer");
    QTest::addColumn<QByteArray>("fileAfter");
    QTest::newRow("save") << int(QMessageBox::Save) << QByteArray("nouveau");
    QTest::newRow("discard") << int(QMessageBox::Discard) << QByteArray("ancien");
}

void TestWTextZone::closingAsksAfterAnEdit()
{
    QFETCH(int, answer);
    QFETCH(QByteArray, fileAfter);
    QTemporaryDir dir;
    writeFile(dir.path() + "/Ma page", "ancien");
    ModalAnswerer answerer;
    answerer.expectButton(QMessageBox::StandardButton(answer));
    {
        WTextZone zone;
        zone.setDir(dir.path());
        zone.setTitle("Ma page");
        zone.editMode();
        setText(zone, "nouveau");
    }
    QCOMPARE(answerer.seen,
             QStringList{"Enregistrer ?|L'onglet que vous allez fermer (Ma page) n'a pas été "
                         "enregistré, que voulez-vous faire ?"});
    QCOMPARE(readFile(dir.path() + "/Ma page"), fileAfter);
}

void TestWTextZone::missingPageAsksAndSavesEmptyFile()
{
    QTemporaryDir dir;
    ModalAnswerer answerer;
    answerer.expectButton(QMessageBox::Save);
    {
        WTextZone zone;
        zone.setDir(dir.path());
        zone.setTitle("nouvelle");
        QCOMPARE(mode(zone), QStringLiteral("view"));
        QCOMPARE(shownText(zone), QString());
        QVERIFY(!WTextZoneInspector::saved(zone));
    }
    QCOMPARE(answerer.seen.size(), 1);
    QCOMPARE(readFile(dir.path() + "/nouvelle"), QByteArray());
}

void TestWTextZone::linkClickIsForwarded()
{
    QTemporaryDir dir;
    writeFile(dir.path() + "/p", "[[Accueil]]");
    WTextZone zone;
    zone.setDir(dir.path());
    zone.setTitle("p");
    zone.show();
    QVERIFY(QTest::qWaitForWindowExposed(&zone));
    QSignalSpy links(&zone, &WTextZone::linkClicked);
    auto *display = child<QTextBrowser>(zone, "formatedDisplay");
    QTextCursor cursor(display->document());
    cursor.setPosition(2);
    const QPoint inLink = display->cursorRect(cursor).center();
    QTest::mouseClick(display->viewport(), Qt::LeftButton, Qt::NoModifier, inLink);
    QCOMPARE(links.count(), 1);
    QCOMPARE(links.first().first().toUrl(), QUrl(QStringLiteral("Accueil")));
    QCOMPARE(display->toPlainText(), QStringLiteral("Accueil"));
    QCOMPARE(display->source(), QUrl());
}

void TestWTextZone::failedSaveKeepsOldFileAndTells_data()
{
    QTest::addColumn<QString>("fault");
    QTest::newRow("folder gone") << QStringLiteral("gone");
    QTest::newRow("page replaced by a folder") << QStringLiteral("folder");
}

void TestWTextZone::failedSaveKeepsOldFileAndTells()
{
    QFETCH(QString, fault);
    QTemporaryDir root;
    const QString wiki = root.path() + "/wiki";
    QVERIFY(QDir().mkpath(wiki));
    writeFile(wiki + "/p", "ancien");
    ModalAnswerer answerer;
    answerer.expectButton(QMessageBox::Ok);
    answerer.expectButton(QMessageBox::Discard);
    {
        WTextZone zone;
        zone.setDir(wiki);
        zone.setTitle("p");
        QSignalSpy saves(&zone, &WTextZone::pageSaved);
        zone.editMode();
        setText(zone, "nouveau texte");
        if (fault == "gone") {
            QVERIFY(QDir().rename(wiki, root.path() + "/ailleurs"));
        } else {
            QVERIFY(QFile::rename(wiki + "/p", root.path() + "/ailleurs"));
            QVERIFY(QDir(wiki).mkdir("p"));
        }
        zone.viewMode();
        QCOMPARE(saves.count(), 0);
        QVERIFY(!WTextZoneInspector::saved(zone));
        QCOMPARE(mode(zone), QStringLiteral("view"));
        QCOMPARE(shownText(zone), QStringLiteral("nouveau texte"));
        QCOMPARE(answerer.seen.size(), 1);
        QVERIFY2(answerer.seen.first().startsWith(
                     "Enregistrement impossible|La page « p » n'a pas pu être enregistrée : "),
                 qPrintable(answerer.seen.first()));
    }
    QCOMPARE(answerer.seen.size(), 2);
    QCOMPARE(readFile(root.path() + "/ailleurs" + (fault == "gone" ? "/p" : "")),
             QByteArray("ancien"));
}

void TestWTextZone::titlesNamingNoPageFile_data()
{
    QTest::addColumn<QString>("title");
    QTest::newRow("parent") << QStringLiteral("../x");
    QTest::newRow("sub-folder") << QStringLiteral("a/b");
    QTest::newRow("dot") << QStringLiteral(".");
    QTest::newRow("dot dot") << QStringLiteral("..");
}

void TestWTextZone::titlesNamingNoPageFile()
{
    QFETCH(QString, title);
    QTemporaryDir root;
    const QString wiki = root.path() + "/wiki";
    QVERIFY(QDir().mkpath(wiki + "/a"));
    writeFile(root.path() + "/x", "dehors");
    writeFile(wiki + "/a/b", "dedans");
    ModalAnswerer answerer;
    answerer.expectButton(QMessageBox::Save);
    answerer.expectButton(QMessageBox::Ok);
    {
        WTextZone zone;
        zone.setDir(wiki);
        zone.setTitle(title);
        QCOMPARE(shownText(zone), QString());
        setText(zone, "écrasé ?");
    }
    QCOMPARE(answerer.seen.size(), 2);
    QVERIFY(answerer.seen[1].contains("ce titre ne désigne pas un fichier"));
    QCOMPARE(readFile(root.path() + "/x"), QByteArray("dehors"));
    QCOMPARE(readFile(wiki + "/a/b"), QByteArray("dedans"));
}

void TestWTextZone::binaryPageLoads()
{
    QTemporaryDir dir;
    QByteArray bytes;
    for (int i = 0; i < 4096; ++i)
        bytes.append(char(i * 7 % 256));
    writeFile(dir.path() + "/binaire", bytes);
    WTextZone zone;
    zone.setDir(dir.path());
    zone.setTitle("binaire");
    QVERIFY(WTextZoneInspector::saved(zone));
    QVERIFY(!child<QPlainTextEdit>(zone, "plainTextEdit")->toPlainText().isEmpty());
}

QTEST_MAIN(TestWTextZone)
#include "tst_wtextzone.moc"
