#include "childprocess.h"
#include "core/attachments.h"
#include "core/markup.h"
#include "core/pagestore.h"
#include "core/wikimodel.h"
#include "core/wikitohtml.h"
#include "export/indexpage.h"
#include "testfiles.h"
#include "testsettings.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QStandardPaths>
#include <QtTest>

// The links of exported wikis, followed as a browser follows them: tests/check_links.js reads
// every exported file with a WHATWG HTML parser and resolves every href with a WHATWG URL
// parser (Node's), against the file's own URL.
class TestExportLinks : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void hostileTitles();
    void exampleWiki();
    void filesOfPages();

private:
    QString node;
};

namespace {

const QString exporter = QStringLiteral(PLUVO_EXPORT_BIN);
const QString checker = QStringLiteral(PLUVO_SOURCE_DIR "/tests/check_links.js");

// The lines of the checker's report that name broken links, and its last line.
QByteArray brokenLinks(const ProcessRun &checked)
{
    QByteArray report;
    for (const QByteArray &line : checked.out.split('\n')) {
        if (line.startsWith("broken:") || line.endsWith(" broken"))
            report += line + '\n';
    }
    return report + checked.err;
}

ProcessRun run(const QString &program, const QStringList &arguments)
{
    // Debian's node-parse5, for a Node that does not search its folder.
    const QString nodePath = qEnvironmentVariable("NODE_PATH");
    return runProcess(program, arguments,
                      {{QStringLiteral("NODE_PATH"),
                        nodePath.isEmpty() ? QStringLiteral("/usr/share/nodejs")
                                           : nodePath + QStringLiteral(":/usr/share/nodejs")}});
}

// Titles that a browser would read otherwise if they went into an href as written, all of
// which can be linked.
QStringList hostileTitleList()
{
    return {"Recette : tarte",
            "Journal:2024",
            "mailto:moi",
            "javascript:alert(1)",
            "C:",
            "c|d",
            "a&amp;b",
            "a&copy",
            "a&b=c",
            " espace devant",
            "espace derrière ",
            "back\\slash",
            "Prix 5%",
            "a%20b",
            "%2e",
            "%2e%2e",
            "Numéro #3",
            "Pourquoi ?",
            "Le \"grand\" jour",
            "L'été",
            "tab\there",
            "a<b>c",
            "{x}^`y`",
            "[crochet",
            "x[[y",
            "x((y",
            QString::fromUtf8("\xc2\xa0insécable"),
            QString::fromUtf8("日本語 \xf0\x9f\x8d\x85"),
            "~tilde+plus@at",
            "a..",
            "index"};
}

} // namespace

void TestExportLinks::initTestCase()
{
    useTestSettings();
    node = QStandardPaths::findExecutable("node");
    if (node.isEmpty())
        node = QStandardPaths::findExecutable("nodejs");
    QVERIFY2(!node.isEmpty(), "Node.js is needed (scripts/setup.sh installs nodejs)");
    QVERIFY2(QFileInfo(exporter).isExecutable(), qPrintable(exporter));
}

// A wiki of hostile titles, its index generated, exported with the defaults: every href of
// every file leads to an existing file, and each link of the page "liens" to the file of the
// title between its brackets.
void TestExportLinks::hostileTitles()
{
    QTemporaryDir wiki, dest;
    const QStringList titles = hostileTitleList();
    QString links;
    for (const QString &title : titles) {
        writeFile(wiki.path() + "/" + title, "[[liens]]");
        links += QStringLiteral("[[") + title + QStringLiteral("]]\n");
    }
    writeFile(wiki.path() + "/liens", links.toUtf8());
    // Titles that cannot be linked, and categories whose names cannot be labels.
    for (const char *title : {"deux\nlignes", "cr\rici", "a]b", "a]]b", "]"})
        writeFile(wiki.path() + "/" + QString::fromUtf8(title), "");
    writeFile(wiki.path() + "/category_A&B : c", "[[ espace devant]]\n[[a&amp;b]]");
    writeFile(wiki.path() + "/category_x)y", "[[Journal:2024]]");
    writeFile(wiki.path() + "/category_[[z", "[[Prix 5%]]\n[[x[[y]]");
    writeFile(wiki.path() + "/category_a]]b", "[[c|d]]");
    // The index is generated twice, as in the window, so that it lists itself.
    for (int i = 0; i < 2; ++i) {
        const WikiModel model = loadWikiModel(PageStore(wiki.path()));
        writeFile(wiki.path() + "/index",
                  indexPageText(model.categories.keys(), model.uncategorizedPages, model.pageFiles)
                      .toUtf8());
    }

    const ProcessRun exported = run(exporter, {wiki.path(), dest.path()});
    QVERIFY2(exported.exitCode == 0, exported.err.constData());
    const ProcessRun checked = run(node, {checker, "--list", dest.path()});
    QVERIFY2(checked.exitCode == 0, brokenLinks(checked).constData());
    QVERIFY2(checked.out.endsWith(" 0 broken\n"), checked.out.constData());

    QStringList reached;
    QSet<QString> reachedFromIndex;
    for (const QByteArray &line : checked.out.split('\n')) {
        const QJsonObject link = QJsonDocument::fromJson(line).object();
        if (link.value("file").toString() == "liens.html")
            reached << link.value("path").toString();
        if (link.value("file").toString() == "index.html")
            reachedFromIndex << link.value("path").toString();
    }
    QStringList expected{dest.path() + "/index.html"};
    for (const QString &title : titles)
        expected << dest.path() + "/" + title + ".html";
    QCOMPARE(reached, expected);
    // The index links every page whose title can be linked, and only those.
    QSet<QString> linkable{dest.path() + "/index.html"};
    for (const QString &title : loadWikiModel(PageStore(wiki.path())).pageFiles) {
        if (isLinkableTitle(title))
            linkable << dest.path() + "/" + title + ".html";
    }
    QCOMPARE(reachedFromIndex, linkable);
    QVERIFY(!linkable.contains(dest.path() + "/a]b.html"));
}

// The example wiki, exported as the README shows, has no broken link.
void TestExportLinks::exampleWiki()
{
    QTemporaryDir dest;
    const ProcessRun exported = run(exporter, {"--name", "Carnet du potager",
                                               PLUVO_SOURCE_DIR "/examples/carnet", dest.path()});
    QVERIFY2(exported.exitCode == 0, exported.err.constData());
    const ProcessRun checked = run(node, {checker, dest.path()});
    QVERIFY2(checked.exitCode == 0, brokenLinks(checked).constData());
    QVERIFY2(checked.out.endsWith(" 0 broken\n"), checked.out.constData());
    QVERIFY(QFile::exists(dest.path() + "/index.html"));
}

// Files of the folder « fichiers » with names a browser would read otherwise, linked from a page
// as the editor links them: each link of the exported page leads to the copy of its file.
void TestExportLinks::filesOfPages()
{
    QTemporaryDir wiki, dest;
    const QStringList names{"plan #2.pdf",
                            "Prix 5%.txt",
                            "a&amp;b.txt",
                            "Pourquoi ?.txt",
                            "C:x",
                            "le \"grand\" plan.pdf",
                            "x<y>.txt",
                            " espace devant.txt",
                            "back\\slash.txt",
                            "été déjà.txt",
                            QString::fromUtf8("a\xc2\xa0b.txt"),
                            QString::fromUtf8("日本語 \xf0\x9f\x8d\x85.png")};
    QVERIFY(QDir().mkpath(wiki.path() + "/fichiers"));
    QString page;
    for (const QString &name : names) {
        writeFile(wiki.path() + "/fichiers/" + name, name.toUtf8());
        page += attachmentLinkMarkup(name) + "\n";
    }
    writeFile(wiki.path() + "/Fichiers", page.toUtf8());

    const ProcessRun exported = run(exporter, {"--no-heading", wiki.path(), dest.path()});
    QVERIFY2(exported.exitCode == 0, exported.err.constData());
    const ProcessRun checked = run(node, {checker, "--list", dest.path()});
    QVERIFY2(checked.exitCode == 0, brokenLinks(checked).constData());
    QStringList reached;
    for (const QByteArray &line : checked.out.split('\n')) {
        const QJsonObject link = QJsonDocument::fromJson(line).object();
        const QString path = link.value("path").toString();
        if (link.value("file").toString() == "Fichiers.html" && path.contains("/fichiers/"))
            reached << path;
    }
    QStringList expected;
    for (const QString &name : names)
        expected << dest.path() + "/fichiers/" + name;
    QCOMPARE(reached, expected);
}

QTEST_MAIN(TestExportLinks)
#include "tst_exportlinks.moc"
