/*
 * Tests searching and replacing within a wiki page, both through the plain search function and
 * through key presses sent to a real editor window. The search tests run over a bare text
 * document, while the window tests each build their own desk: a temporary wiki holding one page,
 * opened in an active window. Keys go to the child widgets, and the results are read back from the
 * cursors, the highlights, the labels and the page file. Matches are compared as strings that join
 * the selected text with its starting offset, so wrong text and a wrong place both fail.
 */
#include "editor/findbar.h"
#include "editor/wtextzone.h"
#include "testfiles.h"
#include "windowdriver.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextBrowser>
#include <QtTest>

namespace {

// A page editor over a page of a temporary wiki, shown in the active window as keys need.
struct Desk
{
    // Declared before the zone so that it is destroyed after it: the directory still exists while
    // the zone is being torn down.
    QTemporaryDir wiki;
    WTextZone zone;

    explicit Desk(const QByteArray &text)
    {
        // The page is written first, so that it already exists when the zone is pointed at its
        // directory and title.
        writeFile(wiki.path() + "/p", text);
        zone.setDir(wiki.path());
        zone.setTitle(QStringLiteral("p"));
        zone.resize(600, 400);
        zone.show();
        QApplication::setActiveWindow(&zone);
        QVERIFY(QTest::qWaitForWindowActive(&zone));
    }
    FindBar *bar() { return child<FindBar>(zone, "findBar"); }
    QLineEdit *findEdit() { return child<QLineEdit>(zone, "findEdit"); }
    QPlainTextEdit *edit() { return child<QPlainTextEdit>(zone, "plainTextEdit"); }
    QTextBrowser *view() { return child<QTextBrowser>(zone, "formatedDisplay"); }
};

// The selected text and where it begins.
QString selection(const QTextCursor &cursor)
{
    // selectionStart() is the lower end whichever way the cursor was dragged, so a match found
    // backwards gives the same string as one found forwards, such as "tomate@7".
    return cursor.selectedText() + "@" + QString::number(cursor.selectionStart());
}

// Records the status tips that reach the window it filters.
class StatusTips : public QObject
{
public:
    // The list belongs to the caller and must outlive this filter, which only appends to it.
    explicit StatusTips(QStringList *tips) : tips(tips) {}
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::StatusTip)
            *tips << static_cast<QStatusTipEvent *>(event)->tip();
        // Returning false lets the event go on to the window, so recording does not alter what is
        // being tested.
        return false;
    }

private:
    QStringList *tips;
};

} // namespace

class TestFindBar : public QObject
{
    Q_OBJECT

private slots:
    // Test mode moves the standard paths to separate locations, away from the user's own settings
    // and data. It has to be set before a test builds a window.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }
    // The clear button of a line edit fades in with an animation that has no parent and deletes
    // itself once it has stopped: the program must not end while one still runs, or the leak
    // checker finds it.
    void cleanupTestCase() { QTest::qWait(400); }
    void matches_data();
    void matches();
    void findInEditMode();
    void findInViewMode();
    void highlightsFollowTheMode();
    void replace_data();
    void replace();
    void replaceNotInViewMode();
};

void TestFindBar::matches_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("limit");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("case ignored") << "Tomate tomate TOMATE"
                                  << "tomate" << 10
                                  << QStringList{"Tomate@0", "tomate@7", "TOMATE@14"};
    // The search resumes after the end of a match: "aa" in "aaaa" is found at 0 and 2, not at 1.
    QTest::newRow("no overlap") << "aaaa"
                                << "aa" << 10 << QStringList{"aa@0", "aa@2"};
    // The limit keeps the first matches in text order: of those at 0, 2, 4 and 6, two remain.
    QTest::newRow("limit") << "a a a a"
                           << "a" << 2 << QStringList{"a@0", "a@2"};
    QTest::newRow("nothing typed") << "abc"
                                   << "" << 10 << QStringList();
    QTest::newRow("no match") << "abc"
                              << "d" << 10 << QStringList();
}

void TestFindBar::matches()
{
    QFETCH(QString, text);
    QFETCH(QString, typed);
    QFETCH(int, limit);
    QFETCH(QStringList, expected);
    QTextDocument document(text);
    QStringList found;
    for (const QTextCursor &cursor : findMatches(&document, typed, limit))
        found << selection(cursor);
    QCOMPARE(found, expected);
}

void TestFindBar::findInEditMode()
{
    Desk desk("Tomate, tomates\net TOMATE.");
    desk.zone.editMode();
    desk.edit()->setFocus();
    QVERIFY(!desk.bar()->isVisible());
    QTest::keyClick(desk.edit(), Qt::Key_F, Qt::ControlModifier);
    QVERIFY(desk.bar()->isVisible());
    QVERIFY(desk.findEdit()->hasFocus());
    QTest::keyClicks(desk.findEdit(), "tomate");
    // "tomates" counts as well, since a match need not be a whole word, and the current match is
    // highlighted like the others.
    QCOMPARE(desk.edit()->extraSelections().size(), 3);
    QCOMPARE(desk.bar()->highlighted(), 3);
    QCOMPARE(child<QLabel>(desk.zone, "findCount")->text(), QStringLiteral("3 résultats"));
    QCOMPARE(selection(desk.edit()->textCursor()), QStringLiteral("Tomate@0"));

    QTest::keyClick(desk.findEdit(), Qt::Key_F3);
    // Offsets count the line break as one character: the first line fills 0 to 14, the break is
    // 15, and "et " puts the last match at 19.
    QCOMPARE(selection(desk.edit()->textCursor()), QStringLiteral("tomate@8"));
    QTest::keyClick(desk.findEdit(), Qt::Key_Return);
    QCOMPARE(selection(desk.edit()->textCursor()), QStringLiteral("TOMATE@19"));
    QTest::keyClick(desk.edit(), Qt::Key_F3); // from the text too, round the page
    QCOMPARE(selection(desk.edit()->textCursor()), QStringLiteral("Tomate@0"));
    QTest::keyClick(desk.edit(), Qt::Key_F3, Qt::ShiftModifier);
    QCOMPARE(selection(desk.edit()->textCursor()), QStringLiteral("TOMATE@19"));

    // Finding and highlighting change nothing of the page.
    QVERIFY(!desk.zone.hasUnsavedText());

    // Focus is put in the search field first, so that the check after Escape proves it went back
    // to the text.
    desk.findEdit()->setFocus();
    QTest::keyClick(desk.findEdit(), Qt::Key_Escape);
    QVERIFY(!desk.bar()->isVisible());
    QCOMPARE(desk.edit()->extraSelections().size(), 0);
    QVERIFY(desk.edit()->hasFocus());

    // Typed while the bar is closed; the count is checked once Ctrl+F has opened it again. Whether
    // these letters follow or replace the earlier word, nothing in the page matches.
    QTest::keyClicks(desk.findEdit(), "zzz");
    QTest::keyClick(desk.edit(), Qt::Key_F, Qt::ControlModifier);
    QCOMPARE(child<QLabel>(desk.zone, "findCount")->text(), QStringLiteral("Aucun résultat"));
}

void TestFindBar::findInViewMode()
{
    Desk desk("Le [[jardin]] et le jardinier.");
    QVERIFY(desk.view()->isVisible());
    desk.view()->setFocus();
    QTest::keyClick(desk.view(), Qt::Key_F, Qt::ControlModifier);
    QVERIFY(desk.bar()->isVisible());
    QTest::keyClicks(desk.findEdit(), "JARDIN");
    QCOMPARE(desk.view()->extraSelections().size(), 2);
    QCOMPARE(desk.edit()->extraSelections().size(), 0);
    // Offsets are those of the rendered text, where the link brackets are gone: "jardin" starts at
    // 3, against 5 in the markup.
    QCOMPARE(selection(desk.view()->textCursor()), QStringLiteral("jardin@3"));
    QTest::keyClick(desk.view(), Qt::Key_F3);
    QCOMPARE(selection(desk.view()->textCursor()), QStringLiteral("jardin@16"));
    QTest::keyClick(desk.view(), Qt::Key_F3, Qt::ShiftModifier);
    QCOMPARE(selection(desk.view()->textCursor()), QStringLiteral("jardin@3"));
}

// The matches are those of the text shown: the rendered page, then its markup.
void TestFindBar::highlightsFollowTheMode()
{
    Desk desk("[[lien]]((libellé)) lien");
    desk.view()->setFocus();
    QTest::keyClick(desk.view(), Qt::Key_F, Qt::ControlModifier);
    QTest::keyClicks(desk.findEdit(), "lien");
    // The link shows its label, not its target, so only the last word matches here; the markup
    // holds the word twice.
    QCOMPARE(desk.bar()->highlighted(), 1);
    desk.zone.editMode();
    // Retried for a while, because the highlights need not be up to date as soon as editMode()
    // returns.
    QTRY_COMPARE(desk.edit()->extraSelections().size(), 2);
    QCOMPARE(desk.view()->extraSelections().size(), 0);
    QVERIFY(!desk.zone.hasUnsavedText());
}

void TestFindBar::replace_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("replacement");
    QTest::addColumn<QString>("expected");
    QTest::newRow("one") << "replaceOne"
                         << "poire"
                         << "poire Pomme pomme";
    QTest::newRow("all") << "replaceAll"
                         << "poire"
                         << "poire poire poire";
    // Three matches become two words each, six in all: text just inserted is not searched again.
    QTest::newRow("all, the replacement holding the text") << "replaceAll"
                                                           << "pomme pomme"
                                                           << "pomme pomme pomme pomme pomme pomme";
    // Only the two spaces between the words are left.
    QTest::newRow("all by nothing") << "replaceAll"
                                    << ""
                                    << "  ";
}

// Ctrl+H: replacing is an edit of the page, which one undo takes back.
void TestFindBar::replace()
{
    QFETCH(QString, button);
    QFETCH(QString, replacement);
    QFETCH(QString, expected);
    Desk desk("pomme Pomme pomme");
    desk.zone.editMode();
    desk.edit()->setFocus();
    QTest::keyClick(desk.edit(), Qt::Key_H, Qt::ControlModifier);
    QVERIFY(child<QLineEdit>(desk.zone, "replaceEdit")->isVisible());
    QTest::keyClicks(desk.findEdit(), "pomme");
    QTest::keyClicks(child<QLineEdit>(desk.zone, "replaceEdit"), replacement);
    // click() does nothing on a disabled button, so this also needs the replace row to be enabled
    // in edit mode.
    child<QPushButton>(desk.zone, qPrintable(button))->click();
    QCOMPARE(desk.edit()->toPlainText(), expected);
    QVERIFY(desk.zone.hasUnsavedText());
    // A single undo must bring back all three words, so replacing all has to form one undo step.
    desk.edit()->undo();
    QCOMPARE(desk.edit()->toPlainText(), QStringLiteral("pomme Pomme pomme"));
    desk.zone.editMode();
    desk.edit()->setPlainText(QStringLiteral("pomme Pomme pomme"));
    desk.zone.saveText();
}

// Ctrl+H in view mode: the replace row stays greyed, and the window's status bar says why.
void TestFindBar::replaceNotInViewMode()
{
    Desk desk("pomme");
    QStringList tips;
    StatusTips recorder(&tips);
    // Installed before the key press, on the top-level window that the status tips reach.
    desk.zone.installEventFilter(&recorder);
    desk.view()->setFocus();
    QTest::keyClick(desk.view(), Qt::Key_H, Qt::ControlModifier);
    QVERIFY(!child<QWidget>(desk.zone, "replaceOne")->isEnabled());
    // The whole list is compared, so a second tip would fail as well.
    QCOMPARE(tips, QStringList{"Remplacer ne fonctionne qu'en mode édition : Ctrl+D pour éditer "
                               "la page."});
    // Called directly, as a click on the greyed button would never reach it.
    QCOMPARE(desk.bar()->replaceAll(), 0);
    QCOMPARE(readFile(desk.wiki.path() + "/p"), QByteArray("pomme"));
}

// Supplies main() with an application object and runs the private slots in the order they are
// declared. The moc output is included after it because the Q_OBJECT class is defined in a source
// file, not in a header.
QTEST_MAIN(TestFindBar)
#include "tst_findbar.moc"
