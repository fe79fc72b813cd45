#include "wiki/links.h"
#include "wiki/pagetree.h"
#include "wiki/wikimodel.h"

#include "testfiles.h"
#include <QTreeWidget>

#include <QtTest>

using Map = QMap<QString, QStringList>;

// A folder of pages: name -> UTF-8 content.
static void makeWiki(const QString &dir, const QList<QPair<QString, QString>> &pages)
{
    for (const auto &page : pages)
        writeFile(dir + QLatin1Char('/') + page.first, page.second.toUtf8());
}

// The model built by following the written steps literally, one list operation at a time.
struct LiteralModel
{
    QStringList pageFiles;
    Map categories;
    Map pageCategories;
    QStringList uncategorizedPages;

    static QString read(const QString &dir, const QString &title)
    {
        QFile file(dir + QLatin1Char('/') + title);
        file.open(QIODevice::ReadOnly | QIODevice::Text);
        QTextStream stream(&file);
        return stream.readAll();
    }

    void open(const QString &dir)
    {
        pageFiles = QDir(dir).entryList(QDir::Files);
        pageFiles.sort(Qt::CaseInsensitive);
        uncategorizedPages = pageFiles;
        categories.clear();
        pageCategories.clear();
        for (const QString &title : qAsConst(pageFiles)) {
            if (!title.startsWith(QLatin1String("category_")))
                continue;
            QStringList list = extractLinks(read(dir, title));
            list.insert(0, title);
            const QString name = title.mid(9);
            categories[name] = list;
            for (const QString &e : list) {
                uncategorizedPages.removeOne(e);
                pageCategories[e].append(name);
            }
        }
    }

    void saved(const QString &dir, const QString &title)
    {
        if (title.startsWith(QLatin1String("category_"))) {
            const QString name = title.mid(9);
            const QStringList old = categories.value(name);
            for (const QString &e : old)
                pageCategories[e].removeOne(name);
            QStringList list = extractLinks(read(dir, title));
            list.insert(0, title);
            for (const QString &e : list)
                pageCategories[e].append(name);
            categories[name] = list;
        } else if (!pageCategories.contains(title)) {
            pageCategories[title] = QStringList();
        }
        if (!pageFiles.contains(title)) {
            pageFiles.append(title);
            pageFiles.sort(Qt::CaseInsensitive);
        }
        for (const QString &t : qAsConst(pageFiles)) {
            if (pageCategories[t].isEmpty()) {
                if (!uncategorizedPages.contains(t))
                    uncategorizedPages.append(t);
            } else {
                uncategorizedPages.removeOne(t);
            }
        }
        uncategorizedPages.sort(Qt::CaseInsensitive);
    }
};

static QStringList treeLines(const WikiModel &model)
{
    QStringList lines;
    const QList<QTreeWidgetItem *> items =
        pageTreeItems(model.categories, model.uncategorizedPages);
    for (QTreeWidgetItem *item : items) {
        lines << item->text(0);
        for (int i = 0; i < item->childCount(); ++i)
            lines << QStringLiteral("  ") + item->child(i)->text(0);
    }
    qDeleteAll(items);
    return lines;
}

class TestWikiModel : public QObject
{
    Q_OBJECT

private slots:
    void twoCategoriesSharingAPage();
    void categoriesListingEachOther();
    void selfLinkingCategory();
    void linkToMissingPage();
    void onlyPlainFilesArePages();
    void categoryKeysOrdinal();
    void missingFolder_data();
    void missingFolder();
    void treeItemsAreTextOnly();
    void saveOrdinaryPage();
    void saveNewPage();
    void saveNewPageListedByCategory();
    void saveCategoryLosingAndGainingLinks();
    void saveSelfLinkRemoved();
    void saveNewCategoryPage();
    void saveUnreadableCategoryPage();
    void sameAsLiteralSteps();
};

void TestWikiModel::twoCategoriesSharingAPage()
{
    QTemporaryDir dir;
    makeWiki(dir.path(), {{"category_B", "[[y]] et [[x]]"},
                          {"category_A", "[[y]]"},
                          {"x", ""},
                          {"y", ""},
                          {"z", ""}});
    const WikiModel model = loadWikiModel(dir.path());
    QCOMPARE(model.pageFiles, (QStringList{"category_A", "category_B", "x", "y", "z"}));
    QCOMPARE(model.categories, (Map{{"A", {"category_A", "y"}}, {"B", {"category_B", "x", "y"}}}));
    QCOMPARE(model.pageCategories,
             (Map{{"category_A", {"A"}}, {"category_B", {"B"}}, {"x", {"B"}}, {"y", {"A", "B"}}}));
    QCOMPARE(model.uncategorizedPages, QStringList{"z"});
    QCOMPARE(treeLines(model),
             (QStringList{"A", "  category_A", "  y", "B", "  category_B", "  x", "  y", "z"}));
}

void TestWikiModel::categoriesListingEachOther()
{
    QTemporaryDir dir;
    makeWiki(dir.path(), {{"category_A", "[[category_B]]"}, {"category_B", "[[category_A]]"}});
    const WikiModel model = loadWikiModel(dir.path());
    QCOMPARE(model.categories,
             (Map{{"A", {"category_A", "category_B"}}, {"B", {"category_B", "category_A"}}}));
    QCOMPARE(model.pageCategories, (Map{{"category_A", {"A", "B"}}, {"category_B", {"A", "B"}}}));
    QVERIFY(model.uncategorizedPages.isEmpty());
}

void TestWikiModel::selfLinkingCategory()
{
    QTemporaryDir dir;
    makeWiki(dir.path(), {{"category_Moi", "[[category_Moi]] [[autre]]"}});
    const WikiModel model = loadWikiModel(dir.path());
    QCOMPARE(model.categories.value("Moi"), (QStringList{"category_Moi", "autre", "category_Moi"}));
    QCOMPARE(model.pageCategories.value("category_Moi"), (QStringList{"Moi", "Moi"}));
    QCOMPARE(treeLines(model), (QStringList{"Moi", "  category_Moi", "  autre", "  category_Moi"}));
}

void TestWikiModel::linkToMissingPage()
{
    QTemporaryDir dir;
    makeWiki(dir.path(), {{"category_C", "[[fantôme]]"}, {"réel", "texte"}});
    const WikiModel model = loadWikiModel(dir.path());
    QCOMPARE(model.pageCategories.value("fantôme"), QStringList{"C"});
    QVERIFY(!model.pageFiles.contains("fantôme"));
    QCOMPARE(model.uncategorizedPages, QStringList{"réel"});
}

void TestWikiModel::onlyPlainFilesArePages()
{
    QTemporaryDir dir;
    makeWiki(dir.path(), {{"category_", "[[ a page]]"},
                          {"Category_x", "[[b]]"},
                          {".cachée", ""},
                          {" a page", ""},
                          {"l'été #1 %", ""},
                          {"b", ""}});
    QVERIFY(QDir(dir.path()).mkdir("sous-dossier"));
    writeFile(dir.path() + "/sous-dossier/page", "x");
    const WikiModel model = loadWikiModel(dir.path());
    QCOMPARE(model.pageFiles,
             (QStringList{" a page", "b", "category_", "Category_x", "l'été #1 %"}));
    QCOMPARE(model.categories, (Map{{"", {"category_", " a page"}}}));
    QCOMPARE(model.uncategorizedPages, (QStringList{"b", "Category_x", "l'été #1 %"}));
}

void TestWikiModel::categoryKeysOrdinal()
{
    QTemporaryDir dir;
    makeWiki(dir.path(),
             {{"category_apple", ""}, {"category_Zoo", ""}, {"category_été", ""}, {"aaa", ""}});
    const WikiModel model = loadWikiModel(dir.path());
    QCOMPARE(model.categories.keys(), (QStringList{"Zoo", "apple", "été"}));
    QCOMPARE(treeLines(model), (QStringList{"Zoo", "  category_Zoo", "apple", "  category_apple",
                                            "été", "  category_été", "aaa"}));
}

void TestWikiModel::missingFolder_data()
{
    QTest::addColumn<QString>("relative");
    QTest::newRow("folder that has gone") << QStringLiteral("/parti");
    QTest::newRow("path naming a file") << QStringLiteral("/fichier");
    QTest::newRow("path under a file") << QStringLiteral("/fichier/dessous");
}

void TestWikiModel::missingFolder()
{
    QFETCH(QString, relative);
    QTemporaryDir dir;
    writeFile(dir.path() + "/fichier", "x");
    const WikiModel model = loadWikiModel(dir.path() + relative);
    QVERIFY(model.pageFiles.isEmpty());
    QVERIFY(model.categories.isEmpty());
    QVERIFY(model.pageCategories.isEmpty());
    QVERIFY(model.uncategorizedPages.isEmpty());
}

void TestWikiModel::treeItemsAreTextOnly()
{
    QTreeWidget tree;
    fillPageTree(&tree, Map{{"A", {"category_A", "p"}}}, QStringList{"q"});
    QCOMPARE(tree.topLevelItemCount(), 2);
    QTreeWidgetItem *category = tree.topLevelItem(0);
    QCOMPARE(category->type(), int(QTreeWidgetItem::Type));
    QCOMPARE(category->childCount(), 2);
    QVERIFY(!category->isExpanded());
    QVERIFY(category->icon(0).isNull());
    QCOMPARE(tree.topLevelItem(1)->childCount(), 0);
    fillPageTree(&tree, Map(), QStringList{"r"});
    QCOMPARE(tree.topLevelItemCount(), 1);
    QCOMPARE(tree.topLevelItem(0)->text(0), QStringLiteral("r"));
}

void TestWikiModel::saveOrdinaryPage()
{
    QTemporaryDir dir;
    makeWiki(dir.path(), {{"category_A", "[[p]]"}, {"p", ""}, {"q", ""}});
    WikiModel model = loadWikiModel(dir.path());
    refreshAfterSave(model, dir.path(), "q");
    QCOMPARE(model.pageFiles, (QStringList{"category_A", "p", "q"}));
    QCOMPARE(pageCategoriesWithEntries(model),
             (Map{{"category_A", {"A"}}, {"p", {"A"}}, {"q", {}}}));
    QCOMPARE(model.uncategorizedPages, QStringList{"q"});
}

void TestWikiModel::saveNewPage()
{
    QTemporaryDir dir;
    makeWiki(dir.path(), {{"b", ""}, {"D", ""}});
    WikiModel model = loadWikiModel(dir.path());
    makeWiki(dir.path(), {{"C", "nouveau"}});
    refreshAfterSave(model, dir.path(), "C");
    QCOMPARE(model.pageFiles, (QStringList{"b", "C", "D"}));
    QCOMPARE(model.uncategorizedPages, (QStringList{"b", "C", "D"}));
}

void TestWikiModel::saveNewPageListedByCategory()
{
    QTemporaryDir dir;
    makeWiki(dir.path(), {{"category_A", "[[futur]]"}});
    WikiModel model = loadWikiModel(dir.path());
    makeWiki(dir.path(), {{"futur", "enfin"}});
    refreshAfterSave(model, dir.path(), "futur");
    QCOMPARE(model.pageFiles, (QStringList{"category_A", "futur"}));
    QVERIFY(model.uncategorizedPages.isEmpty());
    QCOMPARE(treeLines(model), (QStringList{"A", "  category_A", "  futur"}));
}

void TestWikiModel::saveCategoryLosingAndGainingLinks()
{
    QTemporaryDir dir;
    makeWiki(dir.path(), {{"category_A", "[[m]] [[n]]"}, {"m", ""}, {"n", ""}, {"o", ""}});
    WikiModel model = loadWikiModel(dir.path());
    QCOMPARE(model.uncategorizedPages, QStringList{"o"});

    makeWiki(dir.path(), {{"category_A", "[[o]] [[n]] [[o]]"}});
    refreshAfterSave(model, dir.path(), "category_A");
    QCOMPARE(model.categories.value("A"), (QStringList{"category_A", "n", "o"}));
    QCOMPARE(model.pageCategories.value("m"), QStringList());
    QCOMPARE(model.pageCategories.value("o"), QStringList{"A"});
    QCOMPARE(model.uncategorizedPages, QStringList{"m"});

    makeWiki(dir.path(), {{"category_A", "plus rien"}});
    refreshAfterSave(model, dir.path(), "category_A");
    QCOMPARE(model.categories.value("A"), QStringList{"category_A"});
    QCOMPARE(model.uncategorizedPages, (QStringList{"m", "n", "o"}));
}

void TestWikiModel::saveSelfLinkRemoved()
{
    QTemporaryDir dir;
    makeWiki(dir.path(), {{"category_S", "[[category_S]]"}});
    WikiModel model = loadWikiModel(dir.path());
    makeWiki(dir.path(), {{"category_S", ""}});
    refreshAfterSave(model, dir.path(), "category_S");
    QCOMPARE(model.categories.value("S"), QStringList{"category_S"});
    QCOMPARE(model.pageCategories.value("category_S"), QStringList{"S"});
}

void TestWikiModel::saveNewCategoryPage()
{
    QTemporaryDir dir;
    makeWiki(dir.path(), {{"category_z", ""}, {"p", ""}});
    WikiModel model = loadWikiModel(dir.path());
    makeWiki(dir.path(), {{"category_new", "[[p]]"}});
    refreshAfterSave(model, dir.path(), "category_new");
    QCOMPARE(model.categories.keys(), (QStringList{"new", "z"}));
    QCOMPARE(model.pageFiles, (QStringList{"category_new", "category_z", "p"}));
    QVERIFY(model.uncategorizedPages.isEmpty());
    QCOMPARE(treeLines(model), (QStringList{"new", "  category_new", "  p", "z", "  category_z"}));
}

void TestWikiModel::saveUnreadableCategoryPage()
{
    QTemporaryDir dir;
    makeWiki(dir.path(), {{"category_A", "[[p]]"}, {"p", ""}});
    WikiModel model = loadWikiModel(dir.path());
    // The page file has been replaced by a folder: it reads as an empty text.
    QVERIFY(QFile::remove(dir.path() + "/category_A"));
    QVERIFY(QDir(dir.path()).mkdir("category_A"));
    refreshAfterSave(model, dir.path(), "category_A");
    QCOMPARE(model.categories.value("A"), QStringList{"category_A"});
    QCOMPARE(model.uncategorizedPages, QStringList{"p"});
}

// Random folders and random saves, against the written steps followed literally.
void TestWikiModel::sameAsLiteralSteps()
{
    // Titles whose case-folded forms differ, so that sorting ignoring case has no ties.
    const QStringList pool{"alpha",     "Bravo",       "charlie",    "Delta",      "écho",
                           "foxtrot",   "Golf",        "hôtel",      "india",      " juliett",
                           "kilo#",     "lima %",      "category_A", "category_b", "category_Zed",
                           "category_", "category_été"};
    QRandomGenerator rng(42);
    for (int round = 0; round < 60; ++round) {
        QTemporaryDir dir;
        auto randomText = [&] {
            QString text;
            const int links = rng.bounded(6);
            for (int i = 0; i < links; ++i)
                text +=
                    QStringLiteral("[[") + pool[rng.bounded(pool.size())] + QStringLiteral("]] ");
            return text;
        };
        for (const QString &title : pool) {
            if (rng.bounded(2))
                makeWiki(dir.path(), {{title, randomText()}});
        }
        WikiModel model = loadWikiModel(dir.path());
        LiteralModel literal;
        literal.open(dir.path());
        for (int save = 0; save < 8; ++save) {
            QCOMPARE(model.pageFiles, literal.pageFiles);
            QCOMPARE(model.categories, literal.categories);
            // The empty entries of the pages that no category lists are implied, not stored.
            QCOMPARE(pageCategoriesWithEntries(model), literal.pageCategories);
            QCOMPARE(model.uncategorizedPages, literal.uncategorizedPages);
            const QString title = pool[rng.bounded(pool.size())];
            makeWiki(dir.path(), {{title, randomText()}});
            refreshAfterSave(model, dir.path(), title);
            literal.saved(dir.path(), title);
        }
    }
}

QTEST_MAIN(TestWikiModel)
#include "tst_wikimodel.moc"
