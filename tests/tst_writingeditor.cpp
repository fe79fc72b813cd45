#include "app/editwindow.h"
#include "editor/editoroptions.h"
#include "editor/markuphighlighter.h"
#include "editor/pageedit.h"
#include "editor/spelling.h"
#include "editor/titlecompletion.h"
#include "editor/wtextzone.h"
#include "testfiles.h"
#include "testsettings.h"
#include "windowdriver.h"

#include <QAbstractItemView>
#include <QCompleter>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QMenu>
#include <QRandomGenerator>
#include <QSettings>
#include <QTextBlock>
#include <QTextLayout>
#include <QtTest>

namespace {

// A page editor over the page "p" of a temporary wiki, in edit mode in the active window.
struct Desk
{
    QTemporaryDir wiki;
    WTextZone zone;

    explicit Desk(const QByteArray &text, const QStringList &otherPages = {})
    {
        for (const QString &title : otherPages)
            writeFile(wiki.path() + "/" + title, "texte");
        writeFile(wiki.path() + "/p", text);
        zone.setDir(wiki.path());
        zone.setTitle(QStringLiteral("p"));
        zone.resize(600, 400);
        zone.show();
        QApplication::setActiveWindow(&zone);
        QVERIFY(QTest::qWaitForWindowActive(&zone));
        zone.editMode();
        QCoreApplication::processEvents(); // the first colouring of the page
    }
    PageEdit *edit() { return child<PageEdit>(zone, "plainTextEdit"); }
    QAbstractItemView *titles() { return edit()->titleCompletion()->completer()->popup(); }
    QStringList shownTitles()
    {
        QStringList shown;
        const QAbstractItemModel *model = titles()->model();
        for (int row = 0; row < model->rowCount(); ++row)
            shown << model->index(row, 0).data().toString();
        return shown;
    }
    // The misspelled words that the editor underlines.
    QStringList underlined()
    {
        QStringList words;
        for (QTextBlock block = edit()->document()->begin(); block.isValid();
             block = block.next()) {
            for (const QTextLayout::FormatRange &range : block.layout()->formats()) {
                if (range.format.boolProperty(MarkupHighlighter::MisspelledProperty))
                    words << block.text().mid(range.start, range.length);
            }
        }
        return words;
    }
};

bool frenchSpelling()
{
    return Spelling::french()->isAvailable();
}

bool showActive(EditWindow &w)
{
    w.show();
    QApplication::setActiveWindow(&w);
    return QTest::qWaitForWindowActive(&w);
}

} // namespace

class TestWritingEditor : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void colouringKeepsThePageSaved();
    void completesTitles_data();
    void completesTitles();
    void completionFollowsTyping();
    void spellingMarksAndCorrects();
    void wordAddedToTheDictionary();
    void spellingSwitch();
    void fixedFontRemembered();
};

void TestWritingEditor::initTestCase()
{
    useTestSettings();
}

void TestWritingEditor::init()
{
    QSettings().clear();
    EditorOptions::instance()->setSpellCheck(true);
    EditorOptions::instance()->setFixedFont(false);
}

// Colouring the markup and underlining words change formats only: the page stays saved.
void TestWritingEditor::colouringKeepsThePageSaved()
{
    Desk desk("<h1>Titre</h1>\n[[Tomates]]((les tomates)) &eacute;\n----\nune fôte ici\n");
    QVERIFY(desk.edit()->document()->begin().layout()->formats().size() > 0);
    QVERIFY(desk.zone.isSaved());
    EditorOptions::instance()->setSpellCheck(false);
    EditorOptions::instance()->setSpellCheck(true);
    QCoreApplication::processEvents();
    QVERIFY(desk.zone.isSaved());
    QVERIFY(!desk.zone.hasUnsavedText());
    QTest::keyClicks(desk.edit(), QStringLiteral("x"));
    QVERIFY(!desk.zone.isSaved());
}

void TestWritingEditor::completesTitles_data()
{
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("expected");
    QTest::newRow("Enter, accent and case ignored")
        << QString() << QStringLiteral("voir [[epi") << int(Qt::Key_Return)
        << QStringLiteral("voir [[Épinards]]");
    QTest::newRow("Tab") << QString() << QStringLiteral("[[TOMATES C") << int(Qt::Key_Tab)
                         << QStringLiteral("[[Tomates cerises]]");
    QTest::newRow("closing brackets already there")
        << QStringLiteral("]] fin") << QStringLiteral("[[pom") << int(Qt::Key_Return)
        << QStringLiteral("[[Pommes]] fin");
    QTest::newRow("a word of the title")
        << QString() << QStringLiteral("[[cer") << int(Qt::Key_Enter)
        << QStringLiteral("[[Tomates cerises]]");
}

// Typing « [[ » and part of a title offers the wiki's titles; Enter or Tab writes the chosen one
// and closes the link.
void TestWritingEditor::completesTitles()
{
    QFETCH(QString, before);
    QFETCH(QString, typed);
    QFETCH(int, key);
    QFETCH(QString, expected);
    Desk desk(before.toUtf8(), {QStringLiteral("Épinards"), QStringLiteral("Tomates"),
                                QStringLiteral("Tomates cerises"), QStringLiteral("Pommes")});
    desk.edit()->moveCursor(QTextCursor::Start);
    QTest::keyClicks(desk.edit(), typed);
    QTRY_VERIFY(desk.titles()->isVisible());
    QTest::keyClick(desk.titles(), Qt::Key(key));
    QCOMPARE(desk.edit()->toPlainText(), expected);
    QVERIFY(!desk.titles()->isVisible());
    QVERIFY(!desk.zone.isSaved());
    // The cursor is after the link: typing goes on there.
    QTest::keyClicks(desk.edit(), QStringLiteral("!"));
    QVERIFY(desk.edit()->toPlainText().contains(QStringLiteral("]]!")));
}

// The list follows what is typed, best first, and goes once the link is closed or Échap pressed.
void TestWritingEditor::completionFollowsTyping()
{
    Desk desk("", {QStringLiteral("Tomates"), QStringLiteral("Tomates cerises"),
                   QStringLiteral("Pâtes aux tomates"), QStringLiteral("Pommes"),
                   QStringLiteral("a]b")});
    QTest::keyClicks(desk.edit(), QStringLiteral("[["));
    QTRY_VERIFY(desk.titles()->isVisible());
    QVERIFY(!desk.shownTitles().contains(QStringLiteral("a]b"))); // cannot be linked
    QTest::keyClicks(desk.edit(), QStringLiteral("tom"));
    QCOMPARE(desk.shownTitles(),
             QStringList({QStringLiteral("Tomates"), QStringLiteral("Tomates cerises"),
                          QStringLiteral("Pâtes aux tomates")}));
    QTest::keyClick(desk.titles(), Qt::Key_Escape);
    QVERIFY(!desk.titles()->isVisible());
    QCOMPARE(desk.edit()->toPlainText(), QStringLiteral("[[tom"));
    QTest::keyClicks(desk.edit(), QStringLiteral("ates]]"));
    QVERIFY(!desk.titles()->isVisible());
    QTest::keyClicks(desk.edit(), QStringLiteral(" [[zzz"));
    QVERIFY(!desk.titles()->isVisible()); // no title matches
}

// A French sentence with one error: only that word is underlined, and a correction from the
// context menu replaces it.
void TestWritingEditor::spellingMarksAndCorrects()
{
    if (!frenchSpelling())
        QSKIP("No French spelling: Sonnet's hunspell plugin (sonnet-plugins) or the French "
              "dictionary (hunspell-fr) is missing");
    Desk desk("Aujourd'hui, les enfans jouent dans le [[Jardin potager]] de l'école.\n");
    QCOMPARE(desk.underlined(), QStringList(QStringLiteral("enfans")));
    QTextCursor word(desk.edit()->document());
    word.setPosition(int(QStringLiteral("Aujourd'hui, les en").size()));
    const QPoint at = desk.edit()->cursorRect(word).center();
    std::unique_ptr<QMenu> menu(desk.edit()->createContextMenu(at));
    QAction *correction = nullptr;
    for (QAction *action : menu->actions()) {
        if (action->text() == QStringLiteral("enfants"))
            correction = action;
    }
    QVERIFY2(correction, "« enfants » is not among the corrections");
    QVERIFY(menu->actions().size() > 3); // the usual entries stay
    correction->trigger();
    QCOMPARE(desk.edit()->toPlainText(),
             QStringLiteral("Aujourd'hui, les enfants jouent dans le [[Jardin potager]] de "
                            "l'école.\n"));
    QCOMPARE(desk.underlined(), QStringList());
    QVERIFY(!desk.zone.isSaved());
    // A well-spelled word offers no correction.
    std::unique_ptr<QMenu> plain(desk.edit()->createContextMenu(
        desk.edit()->cursorRect(QTextCursor(desk.edit()->document())).center()));
    QVERIFY(plain->actions().first()->text() != QStringLiteral("enfants"));
}

// « Ajouter au dictionnaire » in the menu of a misspelled word: the user's dictionary takes it,
// the word is no longer underlined, and it stays well spelled for the next pages.
void TestWritingEditor::wordAddedToTheDictionary()
{
    if (!frenchSpelling())
        QSKIP("No French spelling: Sonnet's hunspell plugin (sonnet-plugins) or the French "
              "dictionary (hunspell-fr) is missing");
    // A word of its own for each run: the personal dictionary is kept between runs.
    QString name = QStringLiteral("Zq");
    for (int i = 0; i < 8; ++i)
        name += QChar('a' + QRandomGenerator::global()->bounded(26));
    Desk desk("Le chat de " + name.toUtf8() + " dort.\n");
    QCOMPARE(desk.underlined(), QStringList{name});
    QTextCursor word(desk.edit()->document());
    word.setPosition(int(QStringLiteral("Le chat de Z").size()));
    std::unique_ptr<QMenu> menu(
        desk.edit()->createContextMenu(desk.edit()->cursorRect(word).center()));
    auto *add = menu->findChild<QAction *>("actionAjouter_au_dictionnaire");
    QVERIFY(add);
    QCOMPARE(add->text(), QStringLiteral("Ajouter au dictionnaire"));
    QVERIFY(menu->actions().indexOf(add) < menu->actions().indexOf(menu->actions().last()));
    add->trigger();
    QCOMPARE(desk.underlined(), QStringList());
    QCOMPARE(desk.edit()->toPlainText(), "Le chat de " + name + " dort.\n");
    Desk other("Encore " + name.toUtf8() + ".\n");
    QCOMPARE(other.underlined(), QStringList());
}

// « Vérifier l'orthographe » in « Affichage » switches the underlining of every editor, and the
// next run keeps the choice.
void TestWritingEditor::spellingSwitch()
{
    if (!frenchSpelling())
        QSKIP("No French spelling: Sonnet's hunspell plugin (sonnet-plugins) or the French "
              "dictionary (hunspell-fr) is missing");
    QTemporaryDir wiki;
    writeFile(wiki.path() + "/p", "une fôte");
    {
        EditWindow window;
        QVERIFY(showActive(window));
        window.openWiki(wiki.path());
        window.openPage(QStringLiteral("p"));
        currentZone(window)->editMode();
        QCoreApplication::processEvents();
        auto *edit = child<PageEdit>(currentZone(window), "plainTextEdit");
        const auto underlined = [edit] {
            for (const QTextLayout::FormatRange &range :
                 edit->document()->begin().layout()->formats())
                if (range.format.boolProperty(MarkupHighlighter::MisspelledProperty))
                    return true;
            return false;
        };
        QAction *switchAction = action(window, "actionVerifier_l_orthographe");
        QVERIFY(switchAction);
        QCOMPARE(switchAction->text(), QStringLiteral("Vérifier l'orthographe"));
        QVERIFY(switchAction->isChecked());
        QVERIFY(underlined());
        switchAction->trigger();
        QVERIFY(!underlined());
        QVERIFY(currentZone(window)->isSaved());
    }
    QCOMPARE(QSettings().value(QStringLiteral("spellCheck")).toBool(), false);
    EditorOptions::instance()->setSpellCheck(true); // as a new run starts
    EditWindow window;
    QVERIFY(!action(window, "actionVerifier_l_orthographe")->isChecked());
    QVERIFY(!EditorOptions::instance()->spellCheck());
}

// « Police à chasse fixe » puts the editor in the system's fixed-width font at the size of the
// zoom, and the next run keeps it.
void TestWritingEditor::fixedFontRemembered()
{
    QTemporaryDir wiki;
    writeFile(wiki.path() + "/p", "texte");
    // What the reader sees: « i » as wide as « W ». Some monospace fonts (Noto Sans Mono) don't
    // declare themselves fixed-pitch, so QFontInfo::fixedPitch() can't tell.
    const auto fixedPitch = [](QWidget *widget) {
        const QFontMetricsF metrics(widget->font());
        return metrics.horizontalAdvance(QLatin1Char('i'))
            == metrics.horizontalAdvance(QLatin1Char('W'));
    };
    {
        EditWindow window;
        QVERIFY(showActive(window));
        window.openWiki(wiki.path());
        window.openPage(QStringLiteral("p"));
        auto *edit = child<PageEdit>(currentZone(window), "plainTextEdit");
        const qreal size = edit->font().pointSizeF();
        QVERIFY(!fixedPitch(edit));
        QAction *fixed = action(window, "actionPolice_a_chasse_fixe");
        QVERIFY(fixed);
        QCOMPARE(fixed->text(), QStringLiteral("Police à chasse fixe"));
        QVERIFY(!fixed->isChecked());
        fixed->trigger();
        QVERIFY(fixedPitch(edit));
        QCOMPARE(edit->font().pointSizeF(), size);
        currentZone(window)->editMode();
        QTest::keyClick(edit, Qt::Key_Plus, Qt::ControlModifier);
        QVERIFY(fixedPitch(edit));
        QCOMPARE(edit->font().pointSizeF(), size + 1);
        QTest::keyClick(edit, Qt::Key_0, Qt::ControlModifier);
    }
    QCOMPARE(QSettings().value(QStringLiteral("fixedFont")).toBool(), true);
    EditorOptions::instance()->setFixedFont(false); // as a new run starts
    EditWindow window;
    QVERIFY(showActive(window));
    window.openWiki(wiki.path());
    window.openPage(QStringLiteral("p"));
    QVERIFY(action(window, "actionPolice_a_chasse_fixe")->isChecked());
    QVERIFY(fixedPitch(child<PageEdit>(currentZone(window), "plainTextEdit")));
    action(window, "actionPolice_a_chasse_fixe")->trigger();
    QVERIFY(!fixedPitch(child<PageEdit>(currentZone(window), "plainTextEdit")));
}

QTEST_MAIN(TestWritingEditor)
#include "tst_writingeditor.moc"
