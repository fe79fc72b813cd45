/*
 * Drives a WTextZone, the editor and viewer of one page file, and checks the file's bytes, the
 * mode, the saved state and the dialogs that come up. A typical test writes a page in a temporary
 * folder, calls setDir and then setTitle, after which the text is loaded, edits it, and leaves
 * through viewMode, saveText or close. Dialogs are modal, so a ModalAnswerer has to exist and know
 * its answers before the step that opens one; the texts it has seen are compared afterwards. Child
 * widgets are reached by object name, so renaming one in the form breaks these tests.
 */
#include "childprocess.h"
#include "closinganswers.h"
#include "core/pagelimits.h"
#include "editor/wtextzone.h"
#include "modalanswerer.h"
#include "testfiles.h"
#include "windowdriver.h"

#include <QPlainTextEdit>
#include <QTextBrowser>
#include <QTextCursor>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtTest>

#include <memory>
#include <sys/stat.h>
#include <utime.h>

// The one place where the tests read the zone's own idea of being saved. They check it beside the
// file's bytes, because a failed save must leave the two in agreement.
class WTextZoneInspector
{
public:
    static bool saved(const WTextZone &zone) { return zone.isSaved(); }
};

// Tells the mode from the state of five widgets and gives "mixed" when they disagree, so a
// half-done switch matches neither mode. It asks isHidden() rather than isVisible(), since many
// tests never show the zone and isVisible() would then be false for every child.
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

// The rendered page, not its source: a page holding "[[Accueil]]" gives "Accueil" here.
static QString shownText(WTextZone &zone)
{
    return child<QTextBrowser>(zone, "formatedDisplay")->toPlainText();
}

// Replaces the whole text from code, which works in view mode too, where the editor is disabled
// and would take no keystroke.
static void setText(WTextZone &zone, const QString &text)
{
    child<QPlainTextEdit>(zone, "plainTextEdit")->setPlainText(text);
}

// Types a text at the end of the page, as the user would.
static void appendText(WTextZone &zone, const QString &text)
{
    // This cursor is separate from the editor's own, so the place where the user would type does
    // not move. The insertion still changes the document, and so counts as an edit.
    QTextCursor cursor(child<QPlainTextEdit>(zone, "plainTextEdit")->document());
    cursor.movePosition(QTextCursor::End);
    cursor.insertText(text);
}

// toPlainText() turns no-break spaces into ordinary ones and U+2028 into a line feed. Tests about
// such characters therefore compare the file's bytes, not this text.
static QString editedText(WTextZone &zone)
{
    return child<QPlainTextEdit>(zone, "plainTextEdit")->toPlainText();
}

// Each test, and each row of a test with data, makes its own zone, and its own temporary folder
// when it needs a page, so no test relies on what another left behind.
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
    void charactersKept_data();
    void charactersKept();
    void untouchedPageKeepsBytes_data();
    void untouchedPageKeepsBytes();
    void encodingsKept_data();
    void encodingsKept();
    void outsideChanges_data();
    void outsideChanges();
    void specialFileIsRefused_data();
    void specialFileIsRefused();
    void typingDuringStepwiseReload();
};

void TestWTextZone::initTestCase()
{
    // Sends the standard locations to test folders, so that the user's own settings and data are
    // left alone. It has to come before the first zone is built, which initTestCase guarantees.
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
    // The order in the layout is the order on screen, from top to bottom; the two modes hide and
    // show parts of this one column.
    QStringList order;
    for (int i = 0; i < layout->count(); ++i)
        order << layout->itemAt(i)->widget()->objectName();
    QCOMPARE(order,
             (QStringList{"bar", "plainTextEdit", "editButton", "formatedDisplay", "findBar"}));

    // Each row holds the object name, tool tip, text and shortcut. Ctrl+D stands on two buttons,
    // which works because view mode hides one and edit mode the other: a hidden button's shortcut
    // does not fire.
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
    // Being inside the bar, this button disappears with it, and so leaves Ctrl+D to the edit
    // button in view mode.
    QCOMPARE(child<QWidget>(zone, "viewButton")->parentWidget()->objectName(), "bar");
    auto *display = child<QTextBrowser>(zone, "formatedDisplay");
    QVERIFY(display->isReadOnly());
    // With openLinks on, the browser would follow a clicked link by itself and replace the page
    // shown; linkClickIsForwarded relies on its being off.
    QVERIFY(!display->openLinks());
    QCOMPARE(display->textInteractionFlags(),
             Qt::TextSelectableByMouse | Qt::LinksAccessibleByMouse);
}

// A zone given neither folder nor title is already in a complete view mode with nothing shown.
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
    // Made after the page is loaded, so it counts the saves that the shortcuts cause.
    QSignalSpy saves(&zone, &WTextZone::pageSaved);
    zone.show();
    QVERIFY(QTest::qWaitForWindowActive(&zone));

    // A button's shortcut clicks it with a short animation, hence the waits.
    QTest::keyClick(zone.windowHandle(), Qt::Key_S, Qt::ControlModifier);
    // A save that must not happen cannot be polled for, hence a fixed wait here and QTRY_COMPARE
    // further on. In view mode the save button is hidden with its bar, so Ctrl+S does nothing.
    QTest::qWait(300);
    QCOMPARE(saves.count(), 0);
    QTest::keyClick(zone.windowHandle(), Qt::Key_D, Qt::ControlModifier);
    QTRY_COMPARE(mode(zone), QStringLiteral("edit"));
    QCOMPARE(saves.count(), 0);
    // The cursor is still at the start of the page, so the typed text lands before "texte".
    QTest::keyClicks(child<QPlainTextEdit>(zone, "plainTextEdit"), " ajoute");
    QVERIFY(!WTextZoneInspector::saved(zone));
    QTest::keyClick(zone.windowHandle(), Qt::Key_S, Qt::ControlModifier);
    QTRY_COMPARE(saves.count(), 1);
    QCOMPARE(mode(zone), QStringLiteral("edit"));
    QVERIFY(WTextZoneInspector::saved(zone));
    QTest::keyClick(zone.windowHandle(), Qt::Key_D, Qt::ControlModifier);
    QTRY_COMPARE(mode(zone), QStringLiteral("view"));
    // Going back to view mode reports a save again, though Ctrl+S had just saved the same text.
    QCOMPARE(saves.count(), 2);
    QCOMPARE(saves.last().first().toString(), QStringLiteral("p"));
    QCOMPARE(readFile(dir.path() + "/p"), QByteArray(" ajoutetexte"));
    // The file keeps the leading space that was typed; the rendered page drops it.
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
        // The title between the brackets becomes the link's address as it stands.
        QVERIFY(child<QTextBrowser>(zone, "formatedDisplay")->toHtml().contains("href=\"Notes\""));
        QCOMPARE(mode(zone), QStringLiteral("view"));
        QVERIFY(WTextZoneInspector::saved(zone));
        zone.close(); // as its tab closes: asks about unsaved text
    }
    // No answer was prepared, and the list is read after the zone is destroyed, so a question from
    // the loading, the closing or the destructor would show up here.
    QCOMPARE(answerer.seen, QStringList());
}

// A switch to view mode still reports the page as saved, but an untouched page is not
// rewritten: its file keeps its exact bytes.
void TestWTextZone::viewModeWithoutEditKeepsFile()
{
    QTemporaryDir dir;
    // The editor holds lines without their carriage returns, so writing its text back would give
    // "a\nb": the CR still in the file shows that nothing was written.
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

// The edit is never saved before the close, so the answer alone decides: Save writes "nouveau",
// Discard leaves "ancien". One question is expected in both cases.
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
        zone.close(); // as its tab closes: asks about unsaved text
    }
    QCOMPARE(answerer.seen, QStringList{closingQuestion("Ma page")});
    QCOMPARE(readFile(dir.path() + "/Ma page"), fileAfter);
}

// A title without a file counts as unsaved from the start, although nothing was typed. Closing
// therefore asks, and the answer Save creates an empty page.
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
        zone.close(); // as its tab closes: asks about unsaved text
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
    // The link's place is known only once the browser is laid out at its real size, so the window
    // has to be on screen before the click.
    QVERIFY(QTest::qWaitForWindowExposed(&zone));
    QSignalSpy links(&zone, &WTextZone::linkClicked);
    auto *display = child<QTextBrowser>(zone, "formatedDisplay");
    QTextCursor cursor(display->document());
    // Position 2 falls after "Ac", inside the rendered word "Accueil". cursorRect() is in viewport
    // coordinates, which is why the click goes to the viewport and not to the browser.
    cursor.setPosition(2);
    const QPoint inLink = display->cursorRect(cursor).center();
    QTest::mouseClick(display->viewport(), Qt::LeftButton, Qt::NoModifier, inLink);
    QCOMPARE(links.count(), 1);
    QCOMPARE(links.first().first().toUrl(), QUrl(QStringLiteral("Accueil")));
    // The page shown and the browser's source have not changed: following the link is left to
    // whoever receives the signal.
    QCOMPARE(display->toPlainText(), QStringLiteral("Accueil"));
    QCOMPARE(display->source(), QUrl());
}

// Both faults strike after the load: in one the folder to write in is missing, in the other the
// page's name is taken by something that a file cannot replace.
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
    // The answers are used in the order given: Ok for the message that the save failed, then
    // Discard for the question on closing.
    answerer.expectButton(QMessageBox::Ok);
    answerer.expectButton(QMessageBox::Discard);
    {
        WTextZone zone;
        zone.setDir(wiki);
        zone.setTitle("p");
        QSignalSpy saves(&zone, &WTextZone::pageSaved);
        zone.editMode();
        setText(zone, "nouveau texte");
        // The old page is moved, not deleted, so that its bytes can be checked at the end. The
        // first fault moves the whole folder, the second just the page, hence the two paths in the
        // last comparison.
        if (fault == "gone") {
            QVERIFY(QDir().rename(wiki, root.path() + "/ailleurs"));
        } else {
            QVERIFY(QFile::rename(wiki + "/p", root.path() + "/ailleurs"));
            QVERIFY(QDir(wiki).mkdir("p"));
        }
        zone.viewMode();
        // The mode changes and the new text is displayed even though the save failed. What must
        // not happen is a pageSaved signal or a page marked saved, as closing would then lose the
        // text without asking.
        QCOMPARE(saves.count(), 0);
        QVERIFY(!WTextZoneInspector::saved(zone));
        QCOMPARE(mode(zone), QStringLiteral("view"));
        QCOMPARE(shownText(zone), QStringLiteral("nouveau texte"));
        QCOMPARE(answerer.seen.size(), 1);
        // The answerer joins title and message with a bar. The end of the message gives a reason
        // that differs between the two faults, so the comparison stops before it.
        QVERIFY2(answerer.seen.first().startsWith(
                     "Enregistrement impossible|La page « p » n'a pas pu être enregistrée : "),
                 qPrintable(answerer.seen.first()));
        zone.close(); // as its tab closes: asks about unsaved text
    }
    QCOMPARE(answerer.seen.size(), 2);
    QCOMPARE(readFile(root.path() + "/ailleurs" + (fault == "gone" ? "/p" : "")),
             QByteArray("ancien"));
}

void TestWTextZone::titlesNamingNoPageFile_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("reason");
    // These titles are refused because, joined to the folder, they name the folder itself, its
    // parent or something in another folder.
    const QString noFile = QStringLiteral("ce titre ne désigne pas un fichier");
    QTest::newRow("parent") << QStringLiteral("../x") << noFile;
    QTest::newRow("sub-folder") << QStringLiteral("a/b") << noFile;
    QTest::newRow("dot") << QStringLiteral(".") << noFile;
    QTest::newRow("dot dot") << QStringLiteral("..") << noFile;
    // It would be saved, then never listed again.
    QTest::newRow("hidden file") << QStringLiteral(".cachée")
                                 << QStringLiteral("un titre ne peut pas commencer par un point");
}

void TestWTextZone::titlesNamingNoPageFile()
{
    QFETCH(QString, title);
    QFETCH(QString, reason);
    QTemporaryDir root;
    const QString wiki = root.path() + "/wiki";
    QVERIFY(QDir().mkpath(wiki + "/a"));
    // Real files stand where "../x" and "a/b" would lead. The display must stay empty, so they are
    // not read, and their contents are compared at the end, so they are not overwritten either.
    writeFile(root.path() + "/x", "dehors");
    writeFile(wiki + "/a/b", "dedans");
    ModalAnswerer answerer;
    // Save answers the question on closing; the attempt then fails, and Ok closes the message that
    // gives the reason.
    answerer.expectButton(QMessageBox::Save);
    answerer.expectButton(QMessageBox::Ok);
    {
        WTextZone zone;
        zone.setDir(wiki);
        zone.setTitle(title);
        QCOMPARE(shownText(zone), QString());
        setText(zone, "écrasé ?");
        zone.close(); // as its tab closes: asks about unsaved text
    }
    QCOMPARE(answerer.seen.size(), 2);
    QVERIFY2(answerer.seen[1].contains(reason), qPrintable(answerer.seen[1]));
    QCOMPARE(readFile(root.path() + "/x"), QByteArray("dehors"));
    QCOMPARE(readFile(wiki + "/a/b"), QByteArray("dedans"));
    // Hidden entries are listed too, otherwise a file written as ".cachée" would go unnoticed.
    QCOMPARE(QDir(wiki).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList{"a"});
}

void TestWTextZone::binaryPageLoads()
{
    QTemporaryDir dir;
    QByteArray bytes;
    // As 7 and 256 have no common factor, each run of 256 bytes holds every byte value once: 0, 7,
    // 14 and so on, sixteen times over. The first byte is NUL, so a text cut there would be empty.
    for (int i = 0; i < 4096; ++i)
        bytes.append(char(i * 7 % 256));
    writeFile(dir.path() + "/binaire", bytes);
    WTextZone zone;
    zone.setDir(dir.path());
    zone.setTitle("binaire");
    QVERIFY(WTextZoneInspector::saved(zone));
    QVERIFY(!child<QPlainTextEdit>(zone, "plainTextEdit")->toPlainText().isEmpty());
}

// These are characters that an editor or a conversion tends to normalize: no-break spaces to plain
// ones, U+2028 to a line feed, e with a combining accent to a single letter, spaces at line ends
// to nothing.
void TestWTextZone::charactersKept_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("no-break spaces of French punctuation")
        << QStringLiteral("«\u00A0Bonjour\u00A0»\u00A0: oui\u00A0; non\u00A0! quoi\u00A0?\n");
    QTest::newRow("narrow no-break and thin spaces")
        << QStringLiteral("10\u202F000 € et 5\u2009km\u202F!");
    QTest::newRow("tabs and spaces at line ends") << QStringLiteral("a\tb \n\t\n  \n");
    QTest::newRow("line separator and zero widths")
        << QStringLiteral("un\u2028deux\u200Btrois\u200Dquatre\uFEFFcinq");
    QTest::newRow("combining accents and emoji")
        << QStringLiteral("e\u0301te\u0301 \U0001F600 \U0001F468\u200D\U0001F469");
    QTest::newRow("empty lines, no final line feed") << QStringLiteral("\n\n\na");
    QTest::newRow("no-break space alone") << QStringLiteral("\u00A0");
}

// The file receives exactly the characters the editor holds: without an edit it keeps its
// bytes, and an edit adds only what was typed.
void TestWTextZone::charactersKept()
{
    QFETCH(QString, text);
    QTemporaryDir dir;
    writeFile(dir.path() + "/p", text.toUtf8());
    WTextZone zone;
    zone.setDir(dir.path());
    zone.setTitle("p");
    // First a round trip without an edit, then an edit saved by the mode switch, then one saved by
    // saveText(). Each comparison includes what the earlier rounds added, so a loss on any save
    // shows.
    zone.editMode();
    zone.viewMode();
    QCOMPARE(readFile(dir.path() + "/p"), text.toUtf8());
    zone.editMode();
    appendText(zone, QStringLiteral("\u00A0!"));
    zone.viewMode();
    QCOMPARE(readFile(dir.path() + "/p"), (text + QStringLiteral("\u00A0!")).toUtf8());
    zone.editMode();
    appendText(zone, QStringLiteral("x"));
    zone.saveText();
    QCOMPARE(readFile(dir.path() + "/p"), (text + QStringLiteral("\u00A0!x")).toUtf8());
}

void TestWTextZone::untouchedPageKeepsBytes_data()
{
    QTest::addColumn<QByteArray>("bytes");
    // The byte E9 followed by a space, the bytes FF and FE, and a final C3 with nothing after it
    // are all invalid in UTF-8.
    QTest::newRow("invalid utf-8") << QByteArray("caf\xe9 \xff\xfe fin\xc3");
    QTest::newRow("byte-order mark") << QByteArray("\xef\xbb\xbf\xc3\xa9t\xc3\xa9");
    QTest::newRow("crlf and lone cr") << QByteArray("a\r\nb\rc\r\n");
    // The length is given because the text would otherwise end at its first NUL. Seven counts the
    // six bytes written and the literal's own closing NUL, so the page also ends with one.
    QTest::newRow("NUL bytes") << QByteArray("a\0b\0\0c", 7);
    QTest::newRow("no-break spaces") << QByteArray("a\xc2\xa0: b\xc2\xa0!");
}

// Switching modes and saving without an edit does not rewrite the file, yet reports the save.
void TestWTextZone::untouchedPageKeepsBytes()
{
    QFETCH(QByteArray, bytes);
    QTemporaryDir dir;
    writeFile(dir.path() + "/p", bytes);
    ModalAnswerer answerer;
    {
        WTextZone zone;
        zone.setDir(dir.path());
        zone.setTitle("p");
        QSignalSpy saves(&zone, &WTextZone::pageSaved);
        // saveText() and viewMode() each report one save, hence the count of 2, while the bytes
        // compared at the end show that neither changed the file.
        zone.editMode();
        zone.saveText();
        zone.viewMode();
        QCOMPARE(saves.count(), 2);
        QVERIFY(WTextZoneInspector::saved(zone));
        QCOMPARE(mode(zone), QStringLiteral("view"));
        zone.close(); // as its tab closes: asks about unsaved text
    }
    QCOMPARE(answerer.seen, QStringList());
    QCOMPARE(readFile(dir.path() + "/p"), bytes);
}

void TestWTextZone::encodingsKept_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("text");  // as the editor shows it
    QTest::addColumn<QString>("typed"); // added at the end
    QTest::addColumn<QByteArray>("saved");
    QTest::addColumn<QString>("message"); // empty when the encoding stays
    QTest::newRow("utf-8") << QByteArray("\xc3\xa9t\xc3\xa9") << QStringLiteral("été")
                           << QStringLiteral(" 日") << QByteArray("\xc3\xa9t\xc3\xa9 \xe6\x97\xa5")
                           << QString();
    QTest::newRow("utf-8 with byte-order mark")
        << QByteArray("\xef\xbb\xbf\xc3\xa9") << QStringLiteral("é") << QStringLiteral("!")
        << QByteArray("\xef\xbb\xbf\xc3\xa9!") << QString();
    // After the mark FF FE each character takes two bytes, low byte first: é is E9 00 and č is 0D
    // 01. That 0D is half a letter, not a carriage return, and the added "!" becomes 21 00. The
    // lengths are given because of the NUL bytes.
    QTest::newRow("utf-16 with byte-order mark")
        << QByteArray("\xff\xfe\xe9\x00\x0d\x01", 6) << QStringLiteral("éč") << QStringLiteral("!")
        << QByteArray("\xff\xfe\xe9\x00\x0d\x01!\x00", 8) << QString();
    // E9 before a space cannot be UTF-8, so the page is read one byte per character. The final e
    // is written \x65 because in "\xe9e" the compiler would take the letter as a further
    // hexadecimal digit.
    QTest::newRow("latin-1 in a utf-8 locale")
        << QByteArray("Caf\xe9 cr\xe8me") << QStringLiteral("Café crème")
        << QStringLiteral(" brûlée") << QByteArray("Caf\xe9 cr\xe8me br\xfbl\xe9\x65") << QString();
    // In windows-1252 the bytes 93, 94 and 80 are the curly quotes and the euro sign; in Latin-1
    // they would be control characters.
    QTest::newRow("windows-1252 quotes and euro")
        << QByteArray("\x93prix\x94 : 5 \x80") << QStringLiteral("“prix” : 5 €")
        << QStringLiteral("!") << QByteArray("\x93prix\x94 : 5 \x80!") << QString();
    // These three bytes have no character in windows-1252. They become the control characters of
    // the same number, U+0081, U+008D and U+0090, and so can be written back unchanged.
    QTest::newRow("bytes undefined in windows-1252")
        << QByteArray("a\x81\x8d\x90z") << QStringLiteral("a\u0081\u008d\u0090z")
        << QStringLiteral("!") << QByteArray("a\x81\x8d\x90z!") << QString();
    // One incomplete character makes the whole page a single-byte one, so C3 shows as Ã and the
    // added "!" follows it as one byte.
    QTest::newRow("utf-8 cut in the middle of a character")
        << QByteArray("fin\xc3") << QStringLiteral("finÃ") << QStringLiteral("!")
        << QByteArray("fin\xc3!") << QString();
    // The whole page is converted, not just the new characters: é goes from one byte to two. The
    // mark at the start lets the next load recognize UTF-8.
    QTest::newRow("latin-1 page given characters it cannot hold")
        << QByteArray("Caf\xe9") << QStringLiteral("Café") << QStringLiteral(" 日本")
        << QByteArray("\xef\xbb\xbf") + QStringLiteral("Café 日本").toUtf8()
        << QStringLiteral("Encodage modifié|La page « p » était enregistrée en windows-1252, "
                          "qui ne peut pas représenter tout son texte : elle est désormais "
                          "enregistrée en UTF-8 avec marque d'ordre des octets.");
}

// A page is read in the encoding its bytes are in, and saved back in it while it can hold the
// text; otherwise the user is told of the new encoding. No byte is ever replaced by U+FFFD.
void TestWTextZone::encodingsKept()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, text);
    QFETCH(QString, typed);
    QFETCH(QByteArray, saved);
    QFETCH(QString, message);
    QTemporaryDir dir;
    writeFile(dir.path() + "/p", bytes);
    ModalAnswerer answerer;
    // Used in the last row, the one with a message. In the other rows the comparison with an empty
    // list at the end makes sure that no dialog came.
    answerer.expectButton(QMessageBox::Ok);
    {
        WTextZone zone;
        zone.setDir(dir.path());
        zone.setTitle("p");
        QCOMPARE(editedText(zone), text);
        zone.editMode();
        appendText(zone, typed);
        zone.viewMode();
        QVERIFY(WTextZoneInspector::saved(zone));
        QCOMPARE(readFile(dir.path() + "/p"), saved);
        // Saved again in the new encoding, without a word.
        zone.editMode();
        appendText(zone, QStringLiteral("."));
        zone.viewMode();
        // The same full stop takes two bytes, 2E 00, in the UTF-16 page and one in the others.
        QCOMPARE(readFile(dir.path() + "/p"),
                 saved + (saved.startsWith("\xff\xfe") ? QByteArray(".\0", 2) : QByteArray(".")));
        zone.close(); // as its tab closes: asks about unsaved text
    }
    // Two saves were made, and in the last row one message is expected: the second save finds the
    // page already in UTF-8.
    QCOMPARE(answerer.seen, message.isEmpty() ? QStringList() : QStringList{message});
}

void TestWTextZone::outsideChanges_data()
{
    QTest::addColumn<bool>("edited");
    QTest::addColumn<QByteArray>("outside"); // written by another program after the load
    QTest::addColumn<QString>("road");       // "view", "save", "show" or "activate"
    QTest::addColumn<int>("answer");         // to the question, if it comes
    QTest::addColumn<QByteArray>("fileAfter");
    QTest::addColumn<QString>("textAfter");
    QTest::addColumn<bool>("savedAfter");
    const int none = int(QMessageBox::NoButton);
    QTest::newRow("no edit, view mode follows the file")
        << false << QByteArray("changé ailleurs") << "view" << none << QByteArray("changé ailleurs")
        << "changé ailleurs" << true;
    QTest::newRow("no edit, showing the tab follows the file")
        << false << QByteArray("changé ailleurs") << "show" << none << QByteArray("changé ailleurs")
        << "changé ailleurs" << true;
    QTest::newRow("no edit, activating the window follows the file")
        << false << QByteArray("changé ailleurs") << "activate" << none
        << QByteArray("changé ailleurs") << "changé ailleurs" << true;
    // Cancel keeps the other program's file, and the edit stays in the tab, still unsaved.
    QTest::newRow("edit, keep the file")
        << true << QByteArray("changé ailleurs") << "save" << int(QMessageBox::Cancel)
        << QByteArray("changé ailleurs") << "ancien, modifié" << false;
    QTest::newRow("edit, replace the file")
        << true << QByteArray("changé ailleurs") << "view" << int(QMessageBox::Save)
        << QByteArray("ancien, modifié") << "ancien, modifié" << true;
    // Showing the tab neither asks nor reloads while there is an edit to lose; in these rows the
    // question comes with a save.
    QTest::newRow("edit, showing the tab keeps the edit")
        << true << QByteArray("changé ailleurs") << "show" << none << QByteArray("changé ailleurs")
        << "ancien, modifié" << false;
    // The file has a new time but the bytes that were loaded. The contents decide, so the edit is
    // saved without a question.
    QTest::newRow("edit, same bytes written again")
        << true << QByteArray("ancien") << "save" << none << QByteArray("ancien, modifié")
        << "ancien, modifié" << true;
    // Empty bytes stand for a removed file. There is nothing to overwrite, so the save creates the
    // page again without asking.
    QTest::newRow("edit, file removed")
        << true << QByteArray() << "save" << none << QByteArray("ancien, modifié")
        << "ancien, modifié" << true;
}

// Another program changes the page file while its tab is open.
void TestWTextZone::outsideChanges()
{
    QFETCH(bool, edited);
    QFETCH(QByteArray, outside);
    QFETCH(QString, road);
    QFETCH(int, answer);
    QFETCH(QByteArray, fileAfter);
    QFETCH(QString, textAfter);
    QFETCH(bool, savedAfter);
    QTemporaryDir dir;
    const QString path = dir.path() + "/p";
    writeFile(path, "ancien");
    ModalAnswerer answerer;
    // An answer is prepared only for the rows that expect the question; the others check below
    // that no dialog was seen.
    if (answer != int(QMessageBox::NoButton))
        answerer.expectButton(QMessageBox::StandardButton(answer));
    WTextZone zone;
    zone.setDir(dir.path());
    zone.setTitle("p");
    zone.show();
    QVERIFY(QTest::qWaitForWindowExposed(&zone));
    zone.editMode();
    if (edited)
        appendText(zone, QStringLiteral(", modifié"));
    if (outside.isEmpty()) {
        QVERIFY(QFile::remove(path));
    } else {
        writeFile(path, outside);
        // Another second, as a program writing later would leave.
        struct stat info;
        QCOMPARE(::stat(QFile::encodeName(path).constData(), &info), 0);
        // The test runs so fast that both writes may carry the same time. Moving it one second on
        // makes the file look changed even when its bytes and size are the same.
        const struct utimbuf times = {info.st_atime + 1, info.st_mtime + 1};
        QCOMPARE(::utime(QFile::encodeName(path).constData(), &times), 0);
    }
    if (road == "view") {
        zone.viewMode();
    } else if (road == "save") {
        zone.saveText();
    } else if (road == "activate") {
        // Sent straight to the zone, the event is handled before sendEvent() returns, so the
        // result can be checked at once and without a window manager.
        QEvent activate(QEvent::WindowActivate);
        QApplication::sendEvent(&zone, &activate);
    } else {
        // Hiding and showing the zone is what a change of tab does to it.
        zone.hide();
        zone.show();
    }
    QCOMPARE(readFile(path), fileAfter);
    QCOMPARE(editedText(zone), textAfter);
    QCOMPARE(WTextZoneInspector::saved(zone), savedAfter);
    if (answer != int(QMessageBox::NoButton)) {
        QCOMPARE(answerer.seen.size(), 1);
        QCOMPARE(answerer.seen.first(), changedElsewhereQuestion("p"));
    } else {
        QCOMPARE(answerer.seen, QStringList());
    }
    if (!savedAfter) {
        // The text stays in the tab, and closing it asks.
        answerer.expectButton(QMessageBox::Discard);
        // Discard lets the tab close, hence true. The question is looked for at the end of the
        // list, as the row may already have added one about the changed file.
        QVERIFY(zone.confirmClose());
        QVERIFY2(answerer.seen.last().startsWith("Enregistrer ?|"),
                 qPrintable(answerer.seen.last()));
    }
}

void TestWTextZone::specialFileIsRefused_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("fifo") << "fifo";
    QTest::newRow("link to a device") << "device";
}

// A FIFO or a device named like a page is not read (it would block or never end): the user is
// told, the tab stays empty, and nothing replaces it.
void TestWTextZone::specialFileIsRefused()
{
    QFETCH(QString, kind);
    QTemporaryDir dir;
    // The accented name has to go through QFile::encodeName for mkfifo, which takes bytes in the
    // file system's encoding.
    const QString path = dir.path() + "/spécial";
    std::unique_ptr<FifoWriter> writer;
    if (kind == "fifo") {
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0644), 0);
        // Should a reader wait on the FIFO, this writer lets it go on after a while.
        writer.reset(new FifoWriter(path));
        QVERIFY(writer->started());
    } else {
        // Reading /dev/zero never reaches an end, and a link to it looks like any other entry of
        // the folder.
        QVERIFY(QFile::link("/dev/zero", path));
    }
    ModalAnswerer answerer;
    answerer.expectButton(QMessageBox::Ok);
    {
        WTextZone zone;
        zone.setDir(dir.path());
        zone.setTitle("spécial");
        QCOMPARE(editedText(zone), QString());
        // After the refusal, a round trip through both modes and a close must bring neither a
        // second message nor a question: the list below holds exactly one text.
        zone.editMode();
        zone.viewMode();
        zone.close(); // as its tab closes: asks about unsaved text
    }
    // The writer is kept until the zone is gone, so it can release a blocked read at any point of
    // the zone's life.
    writer.reset();
    QCOMPARE(answerer.seen,
             QStringList{readFailure("spécial", "ce n'est pas un fichier ordinaire")});
    QFileInfo info(path);
    // The entry must still be what it was: the FIFO exists without being an ordinary file, and the
    // link is still a link, not a page saved in its place.
    QVERIFY(kind == "fifo" ? !info.isFile() && info.exists() : info.isSymLink());
}

// A large page changed elsewhere goes into the editor again in steps when the window is
// activated: until it is whole, the editor takes no keystroke, and the tab says saved only
// while its text is the file's.
void TestWTextZone::typingDuringStepwiseReload()
{
    QTemporaryDir dir;
    const QString path = dir.path() + "/p";
    QByteArray content;
    // At least three steps' worth of text, so that the reload cannot be over within the activation
    // event. The lines are plain ASCII, so bytes and characters count the same.
    for (int i = 0; content.size() < 3 * editorStepLength; ++i)
        content += "ligne " + QByteArray::number(i) + "\n";
    writeFile(path, content);
    ModalAnswerer answerer;
    WTextZone zone;
    zone.setDir(dir.path());
    zone.setTitle("p");
    zone.show();
    QVERIFY(QTest::qWaitForWindowExposed(&zone));
    auto *edit = child<QPlainTextEdit>(zone, "plainTextEdit");
    // The edit button is enabled again once the page is whole; the test takes this as the end of a
    // load, here and in the loop below.
    QTRY_VERIFY(child<QToolButton>(zone, "editButton")->isEnabled());
    zone.editMode();

    // The new line is at the very start, so the text left from the first load cannot pass for the
    // new one.
    const QByteArray changed = "autre début\n" + content;
    writeFile(path, changed);
    struct stat info;
    QCOMPARE(::stat(QFile::encodeName(path).constData(), &info), 0);
    const struct utimbuf times = {info.st_atime + 1, info.st_mtime + 1};
    // A later time, as in outsideChanges, so that the zone notices the change even if both writes
    // fall within one second.
    QCOMPARE(::utime(QFile::encodeName(path).constData(), &times), 0);
    QEvent activate(QEvent::WindowActivate);
    QApplication::sendEvent(&zone, &activate);
    // The reload has only begun, but nothing has been typed, so the page must not count as edited.
    QVERIFY(WTextZoneInspector::saved(zone));

    // Keys typed while the page goes in: refused, never taken for the file's text. The tab
    // says saved only while no typed key is in it, after every step.
    auto *editButton = child<QToolButton>(zone, "editButton");
    int turns = 0;
    while (!editButton->isEnabled()) {
        // The end of the text is where the rest of the page is still to come, so a key accepted
        // there would end up in the middle of it.
        edit->moveCursor(QTextCursor::End);
        QTest::keyClicks(edit, QStringLiteral("x"));
        QCoreApplication::processEvents();
        // Neither the lines nor "autre début" contain an x, so an x in the editor can only be a
        // typed one. The page must say saved exactly when there is none.
        QVERIFY(WTextZoneInspector::saved(zone) == !edit->toPlainText().contains('x'));
        ++turns;
    }
    // Without at least one turn the page would have gone in at once, and the loop would have
    // checked nothing.
    QVERIFY(turns > 0);
    QVERIFY(!edit->isReadOnly());
    // The whole new text, with no x in it: the refused keys were not kept back and inserted later.
    QCOMPARE(edit->toPlainText(), QString::fromUtf8(changed));
    QVERIFY(WTextZoneInspector::saved(zone));
    // Once whole, typing is taken and counts.
    QTest::keyClicks(edit, QStringLiteral("y"));
    QVERIFY(!WTextZoneInspector::saved(zone));
    QCOMPARE(answerer.seen, QStringList());
}

// The zone is a widget, so the tests need a QApplication, which QTEST_MAIN creates. The .moc file
// is included because the Q_OBJECT class is defined in this source and not in a header.
QTEST_MAIN(TestWTextZone)
#include "tst_wtextzone.moc"
