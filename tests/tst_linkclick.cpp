/*
 * Drives a whole EditWindow with simulated mouse clicks and checks which tab comes up. Each test
 * writes pages into a temporary wiki folder, opens the page "Départ" in a shown window, asks
 * linkCenter for a point on a link and clicks the view's viewport there. The tab texts and the
 * editor contents then tell which page was reached. Most of the titles hold characters that have a
 * meaning in a URL, in HTML or in the link markup, and must come through unchanged.
 */
#include "app/editwindow.h"
#include "closinganswers.h"
#include "editor/wtextzone.h"
#include "modalanswerer.h"
#include "testfiles.h"
#include "testsettings.h"
#include "viewlinks.h"
#include "windowdriver.h"

#include <QAbstractTextDocumentLayout>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QTextBlock>
#include <QTextBrowser>
#include <QtTest>

// A click on a link of a rendered page, made with the mouse on the view, opens the page
// whose title stands between the brackets.
class TestLinkClick : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void clickOpensTitle_data();
    void clickOpensTitle();
    void clickOnOneOfSeveralLinks();
};

namespace {

// Looks the view up by object name inside the current tab, so the wanted tab must be in front at
// the time of the call. The pointer stays bound to that tab when others come forward later.
QTextBrowser *viewOfCurrentTab(EditWindow &w)
{
    return tabs(w)->currentWidget()->findChild<QTextBrowser *>("formatedDisplay");
}

} // namespace

void TestLinkClick::initTestCase()
{
    useTestSettings();
}

void TestLinkClick::clickOpensTitle_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("label"); // empty for a plain link

    const QString plain;
    QTest::newRow("plain title") << "Accueil" << plain;
    QTest::newRow("blanks and accents") << "Été à Noël" << plain;
    QTest::newRow("blanks around a colon") << "Recette : tarte" << plain;
    QTest::newRow("word, colon, rest") << "Journal:2024" << plain;
    // Parsing a URL turns its scheme to lower case, so a title read back from a parsed scheme
    // would come out as "mot:reste".
    QTest::newRow("upper-case scheme-like word") << "Mot:reste" << plain;
    QTest::newRow("mailto-like") << "mailto:moi" << plain;
    QTest::newRow("drive-letter-like") << "C:" << plain;
    QTest::newRow("percent sign") << "Prix 5%" << plain;
    // The title is these five characters. Decoding it once too often would look for a page named
    // "a b".
    QTest::newRow("percent-encoded blank") << "a%20b" << plain;
    QTest::newRow("percent-encoded dot") << "%2e" << plain;
    // In a URL the number sign starts the fragment, so an unescaped title would be cut to "Numéro
    // ".
    QTest::newRow("number sign") << "Numéro #3" << plain;
    QTest::newRow("number sign first") << "#ancre" << plain;
    QTest::newRow("question mark") << "Pourquoi ?" << plain;
    QTest::newRow("double quotes") << "Le \"grand\" jour" << plain;
    QTest::newRow("apostrophe") << "L'été" << plain;
    QTest::newRow("leading blank") << " espace devant" << plain;
    QTest::newRow("trailing blank") << "espace derrière " << plain;
    QTest::newRow("no-break spaces") << QString::fromUtf8("\xc2\xa0Prix\xc2\xa0:") << plain;
    // The page is named with the entity spelled out, so the link must not lead to "a&b".
    QTest::newRow("character reference") << "a&amp;b" << plain;
    QTest::newRow("ampersand") << "Notes & idées" << plain;
    QTest::newRow("backslash") << "back\\slash" << plain;
    QTest::newRow("tab") << "a\tb" << plain;
    QTest::newRow("web address opens a tab of that title") << "http://example.org" << plain;
    QTest::newRow("slash") << "a/b" << plain;
    // The markup becomes "[[[x[[y]]": the target starts after the first two brackets and keeps the
    // later ones as text.
    QTest::newRow("opening bracket and pair") << "[x[[y" << plain;
    QTest::newRow("angle brackets") << "a<b>c" << plain;
    QTest::newRow("sub-delimiters") << "!$'()*+,;=@~" << plain;
    QTest::newRow("other scripts and emoji")
        << QString::fromUtf8("日本語 \xf0\x9f\x8d\x85 Ωμέγα") << plain;
    QTest::newRow("labelled: colon and blanks") << "Recette : tarte"
                                                << "la recette";
    QTest::newRow("labelled: percent-encoded text") << "a%2Fb%25"
                                                    << "voir";
    QTest::newRow("labelled: web address") << "https://example.org/a?b#c"
                                           << "site";
}

void TestLinkClick::clickOpensTitle()
{
    QFETCH(QString, title);
    QFETCH(QString, label);

    QTemporaryDir wiki;
    // The number comes from the title, so the editor text shows that the right page was loaded and
    // not just that a tab got the right name.
    const QString content = QStringLiteral("Page numéro %1").arg(qHash(title));
    // A title with a slash cannot name a file directly in the wiki folder. Those rows, the web
    // addresses among them, check the tab but no content.
    const bool isFile = !title.contains(QLatin1Char('/'));
    if (isFile)
        writeFile(wiki.path() + "/" + title, content.toUtf8());
    const QString link = QStringLiteral("[[") + title + QStringLiteral("]]") +
                         (label.isEmpty() ? QString() : QStringLiteral("((") + label + "))");
    writeFile(wiki.path() + "/Départ", (QStringLiteral("Voir ") + link + " ici.").toUtf8());
    // Taken once the pages are written and compared after the window is gone, so neither the click
    // nor closing may add an entry, even for a title without a file.
    const QStringList entriesBefore = entries(wiki.path());

    // Declared outside the inner block so that it outlives the window and can still answer
    // questions asked while the window closes.
    ModalAnswerer answerer;
    answerer.setFallback(discardUnsaved);
    {
        EditWindow window;
        window.resize(900, 600);
        window.show();
        // The click needs a window on screen, and the position of the link depends on the size at
        // which the text is laid out.
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        window.openWiki(wiki.path());
        window.openPage(QStringLiteral("Départ"));
        QTextBrowser *view = viewOfCurrentTab(window);
        QVERIFY(view->isVisible());
        const QPoint point = linkCenter(view, 0);
        QVERIFY(!point.isNull());
        // Confirms that the point lies on an anchor, so that a failure further down concerns the
        // opening of the link and not the aim.
        QCOMPARE(view->anchorAt(point).isEmpty(), false);

        QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, point);

        QCOMPARE(tabTexts(window), (QStringList{"Départ", title}));
        QCOMPARE(tabs(window)->currentIndex(), 1);
        if (isFile)
            QCOMPARE(editorText(window, 1), content);
        // The view did not follow the link itself.
        QCOMPARE(view->source(), QUrl());
    }
    QCOMPARE(entries(wiki.path()), entriesBefore);
}

// Each link of a page leads to its own title, the tab of an open page comes to the front.
void TestLinkClick::clickOnOneOfSeveralLinks()
{
    QTemporaryDir wiki;
    // "Journal" is what remains of "Journal:2024" when it is cut at the colon, so a shortened
    // title would open another existing page and be noticed.
    const QStringList titles{"Journal:2024", "Prix 5%", "a%20b", "Journal"};
    QString text;
    for (const QString &title : titles) {
        writeFile(wiki.path() + "/" + title, title.toUtf8());
        text += QStringLiteral("[[") + title + QStringLiteral("]]\n");
    }
    writeFile(wiki.path() + "/Départ", text.toUtf8());

    EditWindow window;
    window.resize(900, 600);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    window.openWiki(wiki.path());
    window.openPage(QStringLiteral("Départ"));
    QTextBrowser *view = viewOfCurrentTab(window);
    // Four different links out of page order, then link 0 again. The fifth click must bring the
    // existing "Journal:2024" tab forward, which is why five tabs stand at the end and not six.
    for (int i : {2, 0, 3, 1, 0}) {
        // The previous click left another tab in front; the view belongs to the first tab and must
        // be visible to be clicked.
        tabs(window)->setCurrentIndex(0);
        const QPoint point = linkCenter(view, i);
        QVERIFY(!point.isNull());
        QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, point);
        QCOMPARE(tabs(window)->tabText(tabs(window)->currentIndex()), titles.at(i));
        QCOMPARE(editorText(window, tabs(window)->currentIndex()), titles.at(i));
    }
    QCOMPARE(tabTexts(window),
             (QStringList{"Départ", "a%20b", "Journal:2024", "Journal", "Prix 5%"}));
}

QTEST_MAIN(TestLinkClick)
#include "tst_linkclick.moc"
