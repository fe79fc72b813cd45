/*
 * Checks the text functions behind the daily journal and the page templates, without opening a
 * window. A day is turned into a title and back, its link is put into or taken out of the text of
 * the journal's category page, and the fields of a template are replaced by given values. Dates
 * and times are passed in as arguments, so the results do not depend on when the tests run. The
 * last two tests load a whole wiki through PageStore and loadWikiModel() to see which pages count
 * as templates.
 */
#include "core/journal.h"
#include "core/markup.h"
#include "core/pagestore.h"
#include "core/pagetemplate.h"
#include "core/wikimodel.h"

#include <QtTest>

// The journal's pages and list, and the fields of page templates, as plain text.
class TestJournal : public QObject
{
    Q_OBJECT

private slots:
    void titleOfDay_data();
    void titleOfDay();
    void notJournalTitles_data();
    void notJournalTitles();
    void dayBeforeAndAfter_data();
    void dayBeforeAndAfter();
    void listed_data();
    void listed();
    void unlisted();
    void fieldsFilled_data();
    void fieldsFilled();
    void titleNotFilledAgain();
    void templatesOfModel();
    void exampleTemplates();
};

void TestJournal::titleOfDay_data()
{
    QTest::addColumn<QDate>("day");
    QTest::addColumn<QString>("title");
    QTest::newRow("ordinary day") << QDate(2026, 12, 18) << "Journal 2026-12-18";
    QTest::newRow("month and day with a leading zero") << QDate(2027, 1, 5) << "Journal 2027-01-05";
    QTest::newRow("leap day") << QDate(2028, 2, 29) << "Journal 2028-02-29";
    // The year is padded to four digits, so 987 gives "0987", and reading the title back must
    // yield 987 again.
    QTest::newRow("year before 1000") << QDate(987, 7, 3) << "Journal 0987-07-03";
}

// A day's title, and the day read back from it.
void TestJournal::titleOfDay()
{
    QFETCH(QDate, day);
    QFETCH(QString, title);
    QCOMPARE(journalTitle(day), title);
    // Reading is the exact reverse of writing, which lets a page be recognised as a day from its
    // title alone.
    QCOMPARE(journalDay(title), day);
}

void TestJournal::notJournalTitles_data()
{
    QTest::addColumn<QString>("title");
    QTest::newRow("the date alone") << "2026-12-18";
    // Well formed but absent from the calendar: the digits have to make a real date as well.
    QTest::newRow("no such day") << "Journal 2026-02-30";
    QTest::newRow("one digit day") << "Journal 2026-12-8";
    QTest::newRow("word after the date") << "Journal 2026-12-18 bis";
    QTest::newRow("space before") << " Journal 2026-12-18";
    QTest::newRow("lower case") << "journal 2026-12-18";
    QTest::newRow("other dashes") << "Journal 2026/12/18";
    // "+026" fills the four places of the year and a lenient number parser would read it as 26, so
    // the places must hold digits.
    QTest::newRow("sign in the year") << "Journal +026-12-18";
    QTest::newRow("category page") << "category_Journal";
    QTest::newRow("template") << "Modèle Journal";
}

void TestJournal::notJournalTitles()
{
    QFETCH(QString, title);
    // An invalid QDate is the answer for a title that is not a day.
    QVERIFY(!journalDay(title).isValid());
}

void TestJournal::dayBeforeAndAfter_data()
{
    QTest::addColumn<QString>("shown");
    QTest::addColumn<int>("days");
    QTest::addColumn<QDate>("expected");
    // Must stay equal to the date passed in dayBeforeAndAfter(), since the last two rows are
    // computed from it.
    const QDate today(2026, 12, 18);
    QTest::newRow("day before") << "Journal 2026-06-10" << -1 << QDate(2026, 6, 9);
    QTest::newRow("day after") << "Journal 2026-06-10" << 1 << QDate(2026, 6, 11);
    // 2026 is not a leap year, so the day before 1 March is 28 February; the next row crosses into
    // 29 February in 2028.
    QTest::newRow("back over a month") << "Journal 2026-03-01" << -1 << QDate(2026, 2, 28);
    QTest::newRow("into a leap day") << "Journal 2028-02-28" << 1 << QDate(2028, 2, 29);
    QTest::newRow("over the new year") << "Journal 2026-12-31" << 1 << QDate(2027, 1, 1);
    QTest::newRow("from another page, yesterday") << "Tomates" << -1 << today.addDays(-1);
    QTest::newRow("from no page, tomorrow") << "" << 1 << today.addDays(1);
}

// From the journal page shown, else from today.
void TestJournal::dayBeforeAndAfter()
{
    QFETCH(QString, shown);
    QFETCH(int, days);
    QFETCH(QDate, expected);
    QCOMPARE(journalDayFrom(shown, days, QDate(2026, 12, 18)), expected);
}

void TestJournal::listed_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("day");
    QTest::addColumn<QString>("expected");
    // The user's own opening lines, which have to come out unchanged in front of the list.
    const QString head = "<h1>Journal</h1>\nMes jours :\n";
    // An empty text is given a heading and an introduction before its first entry. The rows with
    // text of their own get the day's line and no introduction.
    QTest::newRow("new category page")
        << ""
        << "Journal 2026-12-18"
        << "<h1>Journal</h1>\nUne page par jour, la plus récente en premier : « Journal du jour » "
           "ouvre celle d'aujourd'hui.\n[[Journal 2026-12-18]]\n";
    QTest::newRow("newest goes first")
        << head + "[[Journal 2026-12-17]]\n[[Journal 2026-12-01]]\n----\nFin"
        << "Journal 2026-12-18"
        << head +
               "[[Journal 2026-12-18]]\n[[Journal 2026-12-17]]\n[[Journal 2026-12-01]]\n----\nFin";
    QTest::newRow("between two days")
        << head + "[[Journal 2026-12-17]]\n[[Journal 2026-12-01]]\n----\nFin"
        << "Journal 2026-12-10"
        << head +
               "[[Journal 2026-12-17]]\n[[Journal 2026-12-10]]\n[[Journal 2026-12-01]]\n----\nFin";
    // The line goes right after the last listed day, not at the end of the page, so the rule and
    // "Fin" stay below the list.
    QTest::newRow("oldest goes after the last day")
        << head + "[[Journal 2026-12-17]]\n----\nFin"
        << "Journal 2025-01-01"
        << head + "[[Journal 2026-12-17]]\n[[Journal 2025-01-01]]\n----\nFin";
    // The text does not end with a line feed, so one is added first; otherwise the link would be
    // glued to "À moi.".
    QTest::newRow("no day listed yet: at the end")
        << "<h1>Mon journal</h1>\nÀ moi."
        << "Journal 2026-12-18"
        << "<h1>Mon journal</h1>\nÀ moi.\n[[Journal 2026-12-18]]\n";
    // A link to the day anywhere in the text counts as listed, even inside a sentence and with a
    // label. The text then comes back unchanged, so saving a day again does not list it twice.
    QTest::newRow("listed already, even labelled") << "Voir [[Journal 2026-12-18]]((hier))."
                                                   << "Journal 2026-12-18"
                                                   << "Voir [[Journal 2026-12-18]]((hier)).";
    // The new line ends in "\r\n" like its neighbours, and the last line still has no ending.
    QTest::newRow("page with carriage returns keeps them")
        << "Jours\r\n[[Journal 2026-12-17]]\r\nFin"
        << "Journal 2026-12-18"
        << "Jours\r\n[[Journal 2026-12-18]]\r\n[[Journal 2026-12-17]]\r\nFin";
}

// The day's line among the others, newest first, and whatever the user wrote kept.
void TestJournal::listed()
{
    QFETCH(QString, text);
    QFETCH(QString, day);
    QFETCH(QString, expected);
    QCOMPARE(listedInJournal(text, day), expected);
    // What a category page lists: the day, as the model reads it.
    QVERIFY(extractLinks(expected).contains(day));
}

// Only the line that holds the day's link alone goes.
void TestJournal::unlisted()
{
    // The day is linked twice, once on a line of its own and once within a sentence. The first
    // line goes together with its line feed, the sentence stays.
    const QString text = "Jours\n[[Journal 2026-12-18]]\n[[Journal 2026-12-17]]\nVoir "
                         "[[Journal 2026-12-18]] aussi.\n";
    QCOMPARE(unlistedFromJournal(text, "Journal 2026-12-18"),
             QString("Jours\n[[Journal 2026-12-17]]\nVoir [[Journal 2026-12-18]] aussi.\n"));
    // A day that is not listed leaves the text as it was.
    QCOMPARE(unlistedFromJournal(text, "Journal 2026-12-01"), text);
}

void TestJournal::fieldsFilled_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    // The time 07:05:42 is shown without its seconds and padded to two digits, and the day is
    // spelled out in French. The "&" of the title is inserted as it is, not escaped.
    QTest::newRow("every field")
        << "<h1>{{titre}}</h1>\nLe {{date}} ({{jour}}) à {{heure}}."
        << "<h1>Fève & pois</h1>\nLe 2026-12-18 (vendredi 18 décembre 2026) à 07:05.";
    QTest::newRow("a field twice") << "{{date}}/{{date}}"
                                   << "2026-12-18/2026-12-18";
    // Names are matched exactly: a capital letter or spaces inside the braces make a word unknown,
    // and unknown words are kept with their braces.
    QTest::newRow("unknown words stay") << "{{Titre}} {{auteur}} {{ titre }}"
                                        << "{{Titre}} {{auteur}} {{ titre }}";
    // The inner pair of braces makes the field, and one brace remains on each side.
    QTest::newRow("braces around a field") << "{{{titre}}}"
                                           << "{Fève & pois}";
    QTest::newRow("unclosed") << "{{titre"
                              << "{{titre";
    QTest::newRow("no field, markup untouched") << "[[Tomates]]((t))\n##body##\n----"
                                                << "[[Tomates]]((t))\n##body##\n----";
}

void TestJournal::fieldsFilled()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QCOMPARE(fillTemplate(text, {"Fève & pois", QDate(2026, 12, 18), QTime(7, 5, 42)}), expected);
}

// A title that holds a field's name is put in as it is, not filled again.
void TestJournal::titleNotFilledAgain()
{
    // Replacing the fields one after the other over the whole text would give "09:30 09:30". The
    // text has to be read once, with inserted values left alone.
    QCOMPARE(fillTemplate("{{titre}} {{heure}}", {"{{heure}}", QDate(2026, 12, 18), QTime(9, 30)}),
             QString("{{heure}} 09:30"));
}

// The pages that the category « Modèles » lists and that exist, without the category page.
void TestJournal::templatesOfModel()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // The file is closed when the lambda returns, so its bytes are on disk before the wiki is
    // loaded.
    const auto write = [&dir](const QString &title, const QByteArray &text) {
        QFile file(dir.path() + "/" + title);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(text);
    };
    // Five links give two templates: the category's link to itself and the missing "Absent" are
    // dropped, "réunion" counts once, and the result is sorted, with Fiche first although it is
    // linked later.
    write("category_Modèles", "[[category_Modèles]] [[réunion]] [[Absent]] [[Fiche]] [[réunion]]");
    write("réunion", "{{titre}}");
    write("Fiche", "{{date}}");
    // Holds a field but is listed by another category: it is the category that makes a template,
    // not the content.
    write("Autre", "{{date}}");
    write("category_Autres", "[[Autre]]");
    const WikiModel model = loadWikiModel(PageStore(dir.path()));
    QCOMPARE(templateTitles(model), (QStringList{"Fiche", "réunion"}));
    QCOMPARE(templateTitles(WikiModel()), QStringList());
}

// The example wiki still opens with all its pages, and its two templates, the journal's among
// them, fill in.
void TestJournal::exampleTemplates()
{
    const WikiModel model =
        loadWikiModel(PageStore(QStringLiteral(PLUVO_SOURCE_DIR "/examples/carnet")));
    QCOMPARE(model.categories.keys(), (QStringList{"Légumes", "Modèles", "Outils", "Travaux"}));
    // The title doubles as the failure message, so a failing check names the page that is missing.
    for (const char *page : {"Accueil", "Tomates", "category_Outils", "index"})
        QVERIFY2(model.pageFiles.contains(QString::fromUtf8(page)), page);
    QCOMPARE(templateTitles(model), (QStringList{"Modèle Fiche légume", journalTemplateTitle()}));

    QString text;
    QVERIFY(PageStore(QStringLiteral(PLUVO_SOURCE_DIR "/examples/carnet"))
                .readText(journalTemplateTitle(), &text));
    const QString day =
        fillTemplate(text, {journalTitle(QDate(2026, 12, 18)), QDate(2026, 12, 18), QTime(8, 15)});
    // The template's heading must contain the spelled-out day and not the title, which would read
    // "Journal 2026-12-18".
    QVERIFY2(day.contains("<h1>vendredi 18 décembre 2026</h1>"), qPrintable(day));
    QVERIFY2(day.contains("08:15"), qPrintable(day));
    // A field misspelt in the shipped template would stay in the text with its braces and be
    // caught here.
    QVERIFY2(!day.contains("{{"), qPrintable(day));
}

// Runs with a core application and no display, so nothing in this class may create a widget.
QTEST_GUILESS_MAIN(TestJournal)
#include "tst_journal.moc"
