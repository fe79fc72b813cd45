/*
 * Checks the index of pages and categories that loadWikiModel builds from a folder and
 * refreshAfterSave brings up to date, and the page tree drawn from it. Most of the tests write
 * small pages in a temporary folder and load the model; a save is staged by writing the page file
 * first and refreshing after, because the new links are read from the folder. The change that the
 * refresh returns then goes to updatePageTree with the refreshed model, so these steps keep that
 * order. Random saves are judged against two references: a plain model that works one list
 * operation at a time, and a tree made afresh from the model. Their seeds are fixed, so a failing
 * round comes back on the next run.
 */
#include "core/pagestore.h"
#include "core/markup.h"
#include "app/editwindow.h"
#include "core/titles.h"
#include "app/pagetree.h"
#include "core/wikimodel.h"

#include "testfiles.h"
#include "testsettings.h"
#include <QScrollBar>
#include <QSettings>
#include <QTextCodec>
#include <QTreeWidget>

#include <QtTest>

#include <fcntl.h>
#include <unistd.h>

using Map = QMap<QString, QStringList>;

// pageCategories with the empty entries that everyPageHasEntry stands for.
static Map pageCategoriesWithEntries(const WikiModel &model)
{
    // Works on a copy, so the model under test keeps its compact form. A title that some category
    // lists already has its entry, and the contains() test below keeps that entry from being
    // emptied.
    Map map = model.pageCategories;
    if (model.everyPageHasEntry) {
        for (const QString &title : model.pageFiles) {
            if (!map.contains(title))
                map.insert(title, QStringList());
        }
    }
    return map;
}

// A folder of pages: name -> UTF-8 content.
static void makeWiki(const QString &dir, const QList<QPair<QString, QString>> &pages)
{
    // Writing a title that already exists replaces its text; the tests rely on this to stage a
    // second save of the same page.
    for (const auto &page : pages)
        writeFile(dir + QLatin1Char('/') + page.first, page.second.toUtf8());
}

// The model built by following the written steps literally, one list operation at a time.
struct LiteralModel
{
    // Sorted ignoring case, after open() as after saved().
    QStringList pageFiles;
    // Category name, without its prefix, to the titles it lists. The category's own page comes
    // first, so no list here is empty.
    Map categories;
    // The reverse map: title to the names of the categories that list it. A title may be here
    // without having a file, when a category links to a missing page.
    Map pageCategories;
    // Pages with a file that no category lists; a missing page that is linked to does not belong
    // here.
    QStringList uncategorizedPages;

    static QString read(const QString &dir, const QString &title)
    {
        QFile file(dir + QLatin1Char('/') + title);
        file.open(QIODevice::ReadOnly | QIODevice::Text);
        QTextStream stream(&file);
        return stream.readAll();
    }

    // Starts with every page uncategorized, then strikes out what each category lists. Categories
    // are taken in the order of pageFiles, which fixes the order of the names in pageCategories: a
    // page listed by A and B gets {A, B}.
    void open(const QString &dir)
    {
        // Without QDir::Hidden, names that start with a dot are left out; subfolders are left out
        // too.
        pageFiles = QDir(dir).entryList(QDir::Files);
        pageFiles.sort(Qt::CaseInsensitive);
        uncategorizedPages = pageFiles;
        categories.clear();
        pageCategories.clear();
        for (const QString &title : qAsConst(pageFiles)) {
            if (!title.startsWith(QLatin1String("category_")))
                continue;
            QStringList list = extractLinks(read(dir, title));
            // The category page belongs to its own category. If its text also links to itself it
            // is in the list twice, and the loop below then records the name twice.
            list.insert(0, title);
            // The prefix has 9 characters: "category_Zed" gives "Zed", and a page called just
            // "category_" gives a category with an empty name.
            const QString name = title.mid(9);
            categories[name] = list;
            for (const QString &e : list) {
                // Does nothing for a title already struck out by another category, or for a link
                // to a page that has no file.
                uncategorizedPages.removeOne(e);
                pageCategories[e].append(name);
            }
        }
    }

    // The file must hold its new text before this is called, since a category's links are read
    // from it again. The old links are undone first, then the new ones are recorded.
    void saved(const QString &dir, const QString &title)
    {
        if (title.startsWith(QLatin1String("category_"))) {
            const QString name = title.mid(9);
            // Empty for a category that is new, so there is nothing to undo. Each occurrence in
            // the old list takes out one name, which clears a self-link's two entries as well.
            const QStringList old = categories.value(name);
            for (const QString &e : old)
                pageCategories[e].removeOne(name);
            QStringList list = extractLinks(read(dir, title));
            list.insert(0, title);
            // The name goes to the end of the list: if y is in {A, B} and category A is saved with
            // y still in it, y ends with {B, A}. The model under test has to give the same order.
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
        // Goes over all the pages, not just the saved one, because a category save can free or
        // take several. The [] below also creates an empty entry for each page without one;
        // pageCategoriesWithEntries adds the same entries to the model's map before the two are
        // compared.
        for (const QString &t : qAsConst(pageFiles)) {
            if (pageCategories[t].isEmpty()) {
                if (!uncategorizedPages.contains(t))
                    uncategorizedPages.append(t);
            } else {
                uncategorizedPages.removeOne(t);
            }
        }
        // Pages freed by this save were appended at the end, so the order has to be restored.
        uncategorizedPages.sort(Qt::CaseInsensitive);
    }
};

// The tree as text, one line per item, with two spaces before a child. The model's items are made
// without a widget here, so no window is needed.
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
    // No tree owns these items, so they are deleted here; deleting a top-level item deletes its
    // children with it.
    qDeleteAll(items);
    return lines;
}

// The same text form for a tree in use, so that an updated tree and one derived from the model can
// be compared line by line.
static QStringList treeLines(const QTreeWidget &tree)
{
    QStringList lines;
    for (int i = 0; i < tree.topLevelItemCount(); ++i) {
        const QTreeWidgetItem *item = tree.topLevelItem(i);
        lines << item->text(0);
        for (int c = 0; c < item->childCount(); ++c)
            lines << QStringLiteral("  ") + item->child(c)->text(0);
    }
    return lines;
}

// Finds a category by having children, which it does as it lists at least its own page. An
// uncategorized page of the same name has none and is passed over. Gives nullptr when there is no
// such category.
static QTreeWidgetItem *categoryItem(const QTreeWidget &tree, const QString &name)
{
    for (int i = 0; i < tree.topLevelItemCount(); ++i) {
        if (tree.topLevelItem(i)->childCount() > 0 && tree.topLevelItem(i)->text(0) == name)
            return tree.topLevelItem(i);
    }
    return nullptr;
}

// Creates a file whose name is the given bytes, whatever the locale's encoding.
static void makeRawFile(const QString &dir, const QByteArray &name)
{
    // Only the folder goes through Qt's encoding; the name is added as bytes, because a QString
    // could not carry an invalid sequence. The function returns void since QVERIFY2 leaves it with
    // a bare return on failure.
    const QByteArray path = QFile::encodeName(dir) + '/' + name;
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    QVERIFY2(fd >= 0, path.constData());
    ::close(fd);
}

// QtTest runs each private slot as a test, except that a slot ending in _data supplies the rows
// for the test of the same name and is not run as one.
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
    void titleOrderAsCompare();
    void undecodableNamesAreNotPages_data();
    void undecodableNamesAreNotPages();
    void treeFollowsRandomSaves();
    void treeKeepsItsPlace();
    void windowSavesKeepTheTree();
};

void TestWikiModel::twoCategoriesSharingAPage()
{
    QTemporaryDir dir;
    // The pages and links are given out of order on purpose: B before A, y before x. The model has
    // to come out sorted, with y under both categories and z, which nobody lists, left over.
    makeWiki(dir.path(), {{"category_B", "[[y]] et [[x]]"},
                          {"category_A", "[[y]]"},
                          {"x", ""},
                          {"y", ""},
                          {"z", ""}});
    const WikiModel model = loadWikiModel(PageStore(dir.path()));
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
    const WikiModel model = loadWikiModel(PageStore(dir.path()));
    QCOMPARE(model.categories,
             (Map{{"A", {"category_A", "category_B"}}, {"B", {"category_B", "category_A"}}}));
    // Category A is read first and names both pages, then B does the same, so both get {A, B} and
    // neither is left uncategorized.
    QCOMPARE(model.pageCategories, (Map{{"category_A", {"A", "B"}}, {"category_B", {"A", "B"}}}));
    QVERIFY(model.uncategorizedPages.isEmpty());
}

void TestWikiModel::selfLinkingCategory()
{
    QTemporaryDir dir;
    makeWiki(dir.path(), {{"category_Moi", "[[category_Moi]] [[autre]]"}});
    const WikiModel model = loadWikiModel(PageStore(dir.path()));
    // The first entry is the category page itself, the last is its own link, sorted after "autre".
    // Both are kept, and so the name "Moi" is recorded twice for the page.
    QCOMPARE(model.categories.value("Moi"), (QStringList{"category_Moi", "autre", "category_Moi"}));
    QCOMPARE(model.pageCategories.value("category_Moi"), (QStringList{"Moi", "Moi"}));
    QCOMPARE(treeLines(model), (QStringList{"Moi", "  category_Moi", "  autre", "  category_Moi"}));
}

void TestWikiModel::linkToMissingPage()
{
    QTemporaryDir dir;
    makeWiki(dir.path(), {{"category_C", "[[fantôme]]"}, {"réel", "texte"}});
    const WikiModel model = loadWikiModel(PageStore(dir.path()));
    // A link alone is enough for an entry here, but only a file makes a page, so the missing title
    // is in neither of the two page lists.
    QCOMPARE(model.pageCategories.value("fantôme"), QStringList{"C"});
    QVERIFY(!model.pageFiles.contains("fantôme"));
    QCOMPARE(model.uncategorizedPages, QStringList{"réel"});
}

void TestWikiModel::onlyPlainFilesArePages()
{
    QTemporaryDir dir;
    // The prefix is matched with its case: "Category_x" is an ordinary page, its link is not
    // followed and b stays uncategorized. The space at the start of " a page" belongs to the title
    // and has to survive in the link.
    makeWiki(dir.path(), {{"category_", "[[ a page]]"},
                          {"Category_x", "[[b]]"},
                          {".cachée", ""},
                          {" a page", ""},
                          {"l'été #1 %", ""},
                          {"b", ""}});
    QVERIFY(QDir(dir.path()).mkdir("sous-dossier"));
    writeFile(dir.path() + "/sous-dossier/page", "x");
    const WikiModel model = loadWikiModel(PageStore(dir.path()));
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
    const WikiModel model = loadWikiModel(PageStore(dir.path()));
    // Map keys are ordered by character code, Z (0x5A) before a (0x61) before é (0xE9), unlike
    // page titles, which ignore case. The tree shows the categories in this order and the
    // uncategorized pages after them, so "aaa" is last.
    QCOMPARE(model.categories.keys(), (QStringList{"Zoo", "apple", "été"}));
    QCOMPARE(treeLines(model), (QStringList{"Zoo", "  category_Zoo", "apple", "  category_apple",
                                            "été", "  category_été", "aaa"}));
}

void TestWikiModel::missingFolder_data()
{
    // Added to the temporary folder's path, in which only the file "fichier" exists, so no row
    // names a folder that can be listed. The outcome expected is an empty model.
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
    const WikiModel model = loadWikiModel(PageStore(dir.path() + relative));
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
    // A second fill replaces the items of the first instead of adding to them.
    fillPageTree(&tree, Map(), QStringList{"r"});
    QCOMPARE(tree.topLevelItemCount(), 1);
    QCOMPARE(tree.topLevelItem(0)->text(0), QStringLiteral("r"));
}

void TestWikiModel::saveOrdinaryPage()
{
    QTemporaryDir dir;
    makeWiki(dir.path(), {{"category_A", "[[p]]"}, {"p", ""}, {"q", ""}});
    WikiModel model = loadWikiModel(PageStore(dir.path()));
    refreshAfterSave(model, PageStore(dir.path()), "q");
    QCOMPARE(model.pageFiles, (QStringList{"category_A", "p", "q"}));
    // Saving q changes no list, but q now counts as having an empty entry, whether stored or
    // implied; the helper makes the two forms equal.
    QCOMPARE(pageCategoriesWithEntries(model),
             (Map{{"category_A", {"A"}}, {"p", {"A"}}, {"q", {}}}));
    QCOMPARE(model.uncategorizedPages, QStringList{"q"});
}

void TestWikiModel::saveNewPage()
{
    QTemporaryDir dir;
    makeWiki(dir.path(), {{"b", ""}, {"D", ""}});
    WikiModel model = loadWikiModel(PageStore(dir.path()));
    makeWiki(dir.path(), {{"C", "nouveau"}});
    refreshAfterSave(model, PageStore(dir.path()), "C");
    // Ignoring case, C falls between b and D; by character code it would be first.
    QCOMPARE(model.pageFiles, (QStringList{"b", "C", "D"}));
    QCOMPARE(model.uncategorizedPages, (QStringList{"b", "C", "D"}));
}

void TestWikiModel::saveNewPageListedByCategory()
{
    QTemporaryDir dir;
    makeWiki(dir.path(), {{"category_A", "[[futur]]"}});
    WikiModel model = loadWikiModel(PageStore(dir.path()));
    makeWiki(dir.path(), {{"futur", "enfin"}});
    // The category listed "futur" before its file existed, so the new file joins pageFiles without
    // passing through the uncategorized pages.
    refreshAfterSave(model, PageStore(dir.path()), "futur");
    QCOMPARE(model.pageFiles, (QStringList{"category_A", "futur"}));
    QVERIFY(model.uncategorizedPages.isEmpty());
    QCOMPARE(treeLines(model), (QStringList{"A", "  category_A", "  futur"}));
}

void TestWikiModel::saveCategoryLosingAndGainingLinks()
{
    QTemporaryDir dir;
    makeWiki(dir.path(), {{"category_A", "[[m]] [[n]]"}, {"m", ""}, {"n", ""}, {"o", ""}});
    WikiModel model = loadWikiModel(PageStore(dir.path()));
    QCOMPARE(model.uncategorizedPages, QStringList{"o"});

    // m is dropped, n stays and o is gained. o is linked twice but listed once, so its entry holds
    // a single "A", and m takes its place among the uncategorized pages.
    makeWiki(dir.path(), {{"category_A", "[[o]] [[n]] [[o]]"}});
    refreshAfterSave(model, PageStore(dir.path()), "category_A");
    QCOMPARE(model.categories.value("A"), (QStringList{"category_A", "n", "o"}));
    QCOMPARE(model.pageCategories.value("m"), QStringList());
    QCOMPARE(model.pageCategories.value("o"), QStringList{"A"});
    QCOMPARE(model.uncategorizedPages, QStringList{"m"});

    makeWiki(dir.path(), {{"category_A", "plus rien"}});
    refreshAfterSave(model, PageStore(dir.path()), "category_A");
    // Even with no links left the category remains, holding its own page, which is why category_A
    // is not among the uncategorized pages below.
    QCOMPARE(model.categories.value("A"), QStringList{"category_A"});
    QCOMPARE(model.uncategorizedPages, (QStringList{"m", "n", "o"}));
}

void TestWikiModel::saveSelfLinkRemoved()
{
    QTemporaryDir dir;
    makeWiki(dir.path(), {{"category_S", "[[category_S]]"}});
    WikiModel model = loadWikiModel(PageStore(dir.path()));
    makeWiki(dir.path(), {{"category_S", ""}});
    refreshAfterSave(model, PageStore(dir.path()), "category_S");
    QCOMPARE(model.categories.value("S"), QStringList{"category_S"});
    // The page began with {S, S}, once for itself and once for its link. Both have to go before
    // one is put back; removing just one would leave {S, S} again.
    QCOMPARE(model.pageCategories.value("category_S"), QStringList{"S"});
}

void TestWikiModel::saveNewCategoryPage()
{
    QTemporaryDir dir;
    makeWiki(dir.path(), {{"category_z", ""}, {"p", ""}});
    WikiModel model = loadWikiModel(PageStore(dir.path()));
    makeWiki(dir.path(), {{"category_new", "[[p]]"}});
    // The category page is itself new: it has to enter pageFiles, create the category and take p
    // from the uncategorized pages, all in one refresh.
    refreshAfterSave(model, PageStore(dir.path()), "category_new");
    QCOMPARE(model.categories.keys(), (QStringList{"new", "z"}));
    QCOMPARE(model.pageFiles, (QStringList{"category_new", "category_z", "p"}));
    QVERIFY(model.uncategorizedPages.isEmpty());
    QCOMPARE(treeLines(model), (QStringList{"new", "  category_new", "  p", "z", "  category_z"}));
}

void TestWikiModel::saveUnreadableCategoryPage()
{
    QTemporaryDir dir;
    makeWiki(dir.path(), {{"category_A", "[[p]]"}, {"p", ""}});
    WikiModel model = loadWikiModel(PageStore(dir.path()));
    // The page file has been replaced by a folder: it reads as an empty text.
    QVERIFY(QFile::remove(dir.path() + "/category_A"));
    QVERIFY(QDir(dir.path()).mkdir("category_A"));
    refreshAfterSave(model, PageStore(dir.path()), "category_A");
    // The category is kept with its own page alone, and p, no longer listed, becomes
    // uncategorized.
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
            // From 0 to 5 links, drawn from the whole pool: doubles, self-links and links to pages
            // without a file all occur.
            const int links = rng.bounded(6);
            for (int i = 0; i < links; ++i)
                text +=
                    QStringLiteral("[[") + pool[rng.bounded(pool.size())] + QStringLiteral("]] ");
            return text;
        };
        for (const QString &title : pool) {
            // About half of the titles get a file, so later saves both change pages and create new
            // ones.
            if (rng.bounded(2))
                makeWiki(dir.path(), {{title, randomText()}});
        }
        WikiModel model = loadWikiModel(PageStore(dir.path()));
        LiteralModel literal;
        literal.open(dir.path());
        for (int save = 0; save < 8; ++save) {
            // The comparison comes before the save: the first pass checks the model as loaded, and
            // the later passes what the previous save made of it.
            QCOMPARE(model.pageFiles, literal.pageFiles);
            QCOMPARE(model.categories, literal.categories);
            // The empty entries of the pages that no category lists are implied, not stored.
            QCOMPARE(pageCategoriesWithEntries(model), literal.pageCategories);
            QCOMPARE(model.uncategorizedPages, literal.uncategorizedPages);
            const QString title = pool[rng.bounded(pool.size())];
            makeWiki(dir.path(), {{title, randomText()}});
            refreshAfterSave(model, PageStore(dir.path()), title);
            literal.saved(dir.path(), title);
        }
    }
}

// Random strings over letters whose case folding is unusual, against QString::compare.
void TestWikiModel::titleOrderAsCompare()
{
    // Titles are drawn from this one UTF-16 unit at a time, so the surrogate pairs in it get
    // split: a title can hold half a pair, or two halves that meet by chance.
    const QString alphabet = QString::fromUtf8("aAbBzZ09 _-.éÉèÈàÀœŒßẞſsSkKKµΜμσςΣİıiIǅǄǆŉ\u00a0") +
                             QString::fromUtf8("𐐀𐐨𝔄") + QChar(0xD801) + QChar(0xDC00) +
                             QChar(0xDC28) + QChar(0xFFFF) + QChar(0xFFFD);
    QRandomGenerator rng(7);
    auto randomTitle = [&] {
        QString title;
        // From 0 to 6 units, so the empty title is tried as well.
        const int length = rng.bounded(7);
        for (int i = 0; i < length; ++i)
            title += alphabet.at(rng.bounded(alphabet.size()));
        return title;
    };
    QStringList titles;
    for (int i = 0; i < 3000; ++i)
        titles << randomTitle();
    // Titles that differ only in case, and exact duplicates.
    for (int i = 0; i < 200; ++i) {
        titles << titles.at(i).toUpper() << titles.at(i).toLower() << titles.at(i);
    }
    for (int i = 0; i < 20000; ++i) {
        const QString &a = titles.at(rng.bounded(titles.size()));
        const QString &b = titles.at(rng.bounded(titles.size()));
        const int c = QString::compare(a, b, Qt::CaseInsensitive);
        // Titles equal but for case are ordered by character code: "S" and "s" compare as 0, and
        // then "S" < "s" decides. Identical titles give false both ways, as a sort requires.
        const bool expected = c != 0 ? c < 0 : a < b;
        QVERIFY2(titleLessThan(a, b) == expected, qPrintable(a + QStringLiteral(" | ") + b));
    }

    // Only identical strings tie in this order, so a correct sort has one possible result and the
    // two lists can be compared outright, although std::sort is not stable.
    for (const int size : {10, 15, 16, 63, 500, titles.size()}) {
        QStringList sorted = titles.mid(0, size);
        QStringList reference = sorted;
        sortTitles(sorted);
        std::sort(reference.begin(), reference.end(), titleLessThan);
        QCOMPARE(sorted, reference);
        // Checks the result against QString::compare itself, so that it does not rest on
        // titleLessThan alone.
        for (int i = 1; i < sorted.size(); ++i)
            QVERIFY(QString::compare(sorted.at(i - 1), sorted.at(i), Qt::CaseInsensitive) <= 0);
    }
}

void TestWikiModel::undecodableNamesAreNotPages_data()
{
    QTest::addColumn<QByteArray>("name");
    QTest::newRow("Latin-1 e acute") << QByteArray("caf\xe9");
    QTest::newRow("cut sequence") << QByteArray("caf\xc3");
    // The literal is cut in two because a \x escape takes in every hex digit that follows, and b
    // and c are hex digits.
    QTest::newRow("overlong A") << QByteArray("\xc1\x81" "bc");
    QTest::newRow("encoded surrogate") << QByteArray("x\xed\xa0\x80");
    QTest::newRow("byte-order mark first") << QByteArray("\xef\xbb\xbfnote");
}

// Such a name would be listed garbled, and a save under that title would create another file.
// A name starting with a byte-order mark is dropped too: decoding drops the mark.
void TestWikiModel::undecodableNamesAreNotPages()
{
    QFETCH(QByteArray, name);
    QTextCodec *previous = QTextCodec::codecForLocale();
    // The names have to be decoded as UTF-8 whatever the locale of the machine that runs the test.
    QTextCodec::setCodecForLocale(QTextCodec::codecForName("UTF-8"));
    QTemporaryDir dir;
    // Beside the name from the row: a valid "café", which must stay listed, and a category page
    // with an invalid name, which must not give a category.
    const QList<QByteArray> raw{name, "caf\xc3\xa9", "category_\xe9t\xe9"};
    for (const QByteArray &file : raw)
        makeRawFile(dir.path(), file);
    makeWiki(dir.path(), {{"category_A", "[[café]]"}});
    const WikiModel model = loadWikiModel(PageStore(dir.path()));
    // Removed by their bytes, since a decoded title would not lead back to the same file name.
    for (const QByteArray &file : raw)
        ::unlink((QFile::encodeName(dir.path()) + '/' + file).constData());
    // The codec is shared by the whole process. It is put back before the checks, because a failed
    // QCOMPARE leaves the function at once.
    QTextCodec::setCodecForLocale(previous);
    QCOMPARE(model.pageFiles, (QStringList{QString::fromUtf8("café"), "category_A"}));
    QCOMPARE(model.categories.keys(), QStringList{"A"});
    QVERIFY(model.uncategorizedPages.isEmpty());
}

// Random saves, with the tree updated in place, against a tree filled afresh from the model.
void TestWikiModel::treeFollowsRandomSaves()
{
    // Unlike the pool above, this one has titles that differ only in case (Golf and golf,
    // category_A and category_a), so the tree must place such neighbours as the model does.
    const QStringList pool{"alpha",        "Bravo",     "charlie",      "Delta",
                           "écho",         "foxtrot",   "Golf",         "golf",
                           "hôtel",        " india",    "category_A",   "category_b",
                           "category_Zed", "category_", "category_été", "category_a"};
    QRandomGenerator rng(1234);
    for (int round = 0; round < 40; ++round) {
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
        WikiModel model = loadWikiModel(PageStore(dir.path()));
        QTreeWidget tree;
        fillPageTree(&tree, model.categories, model.uncategorizedPages);
        QTreeWidgetItem *unfolded = nullptr;
        QString unfoldedName;
        for (int save = 0; save < 10; ++save) {
            // Chosen once a round, as soon as there is a category. Saves here delete no page, so
            // the category chosen lasts to the end of the round. The pointer is tested, not the
            // name, as a category's name can be empty.
            if (!unfolded && !model.categories.isEmpty()) {
                unfoldedName = model.categories.keys().at(rng.bounded(model.categories.size()));
                unfolded = categoryItem(tree, unfoldedName);
                QVERIFY(unfolded);
                unfolded->setExpanded(true);
                tree.setCurrentItem(unfolded);
            }
            const QString title = pool[rng.bounded(pool.size())];
            makeWiki(dir.path(), {{title, randomText()}});
            // The change describes one save, so it is applied to the tree before the next save is
            // made.
            const WikiChange change = refreshAfterSave(model, PageStore(dir.path()), title);
            updatePageTree(&tree, model.categories, model.uncategorizedPages, change);

            QCOMPARE(treeLines(tree), treeLines(model));
            if (unfolded) {
                // Compares the item itself, not its text: an item made again under the same name
                // would have lost its unfolding and its selection.
                QCOMPARE(categoryItem(tree, unfoldedName), unfolded);
                QVERIFY(unfolded->isExpanded());
                QCOMPARE(tree.currentItem(), unfolded);
                QVERIFY(unfolded->isSelected());
            }
        }
    }
}

void TestWikiModel::treeKeepsItsPlace()
{
    QTemporaryDir dir;
    QList<QPair<QString, QString>> pages{
        {"category_Outils", "[[pelle]] [[râteau]]"}, {"pelle", ""}, {"râteau", ""}};
    // Three digits, so that the titles sort as the numbers do, from "page 000" to "page 299".
    for (int i = 0; i < 300; ++i)
        pages.append({QStringLiteral("page %1").arg(i, 3, 10, QLatin1Char('0')), QString()});
    makeWiki(dir.path(), pages);
    WikiModel model = loadWikiModel(PageStore(dir.path()));
    QTreeWidget tree;
    tree.resize(200, 150);
    fillPageTree(&tree, model.categories, model.uncategorizedPages);
    tree.show();
    // The scroll bar has a range only once the tree is laid out, so the window has to be on screen
    // first.
    QVERIFY(QTest::qWaitForWindowExposed(&tree));

    QTreeWidgetItem *outils = categoryItem(tree, "Outils");
    outils->setExpanded(true);
    // Outils is item 0, and pelle and râteau are inside it, so "page 000" is item 1 and item 200
    // is "page 199".
    QTreeWidgetItem *selected = tree.topLevelItem(200);
    QCOMPARE(selected->text(0), QStringLiteral("page 199"));
    tree.setCurrentItem(selected);
    tree.scrollToItem(selected);
    QCoreApplication::processEvents();
    const int scroll = tree.verticalScrollBar()->value();
    QVERIFY(scroll > 0);

    // Each save is checked against the same item, selection and scroll value, all taken before the
    // first one, so a small shift cannot build up unseen.
    auto save = [&](const QString &title, const QString &text) {
        makeWiki(dir.path(), {{title, text}});
        const WikiChange change = refreshAfterSave(model, PageStore(dir.path()), title);
        updatePageTree(&tree, model.categories, model.uncategorizedPages, change);
        QCoreApplication::processEvents();
        QCOMPARE(treeLines(tree), treeLines(model));
        QVERIFY(outils->isExpanded());
        QCOMPARE(tree.currentItem(), selected);
        QVERIFY(selected->isSelected());
        QCOMPARE(tree.verticalScrollBar()->value(), scroll);
    };
    // In turn: a page that changes nothing in the tree, a new page above the selected one, Outils
    // giving râteau back and taking page 010, then the reverse with page 020 taken, and a new
    // category placed above Outils.
    save("page 150", "texte");
    save("page 000a", "nouvelle page");
    save("category_Outils", "[[pelle]] [[page 010]]");
    save("category_Outils", "[[pelle]] [[râteau]] [[page 020]]");
    save("category_Neuf", "[[page 030]]");
    QVERIFY(outils->isExpanded());
    // A new category comes folded, even though its neighbour is unfolded.
    QVERIFY(!categoryItem(tree, "Neuf")->isExpanded());
}

// Through the main window: each save leaves the tree as a fresh dispTree() would fill it, with
// the unfolded category and the selected page kept.
void TestWikiModel::windowSavesKeepTheTree()
{
    useTestSettings();
    // Emptied before the window is made, so that nothing stored by an earlier run can affect it.
    QSettings().clear();
    QTemporaryDir dir;
    makeWiki(dir.path(), {{"category_Outils", "[[pelle]] [[râteau]]"},
                          {"category_Semis", "[[tomate]]"},
                          {"pelle", ""},
                          {"râteau", ""},
                          {"tomate", ""},
                          {"zinnia", ""}});
    EditWindow window;
    window.show();
    window.openWiki(dir.path());
    // Found by its object name, so the test depends on that name staying the same.
    auto *tree = window.findChild<QTreeWidget *>(QStringLiteral("listView"));
    QVERIFY(tree);
    QTreeWidgetItem *outils = categoryItem(*tree, "Outils");
    outils->setExpanded(true);
    // Child 0 is the category's own page, so the first linked page is child 1.
    QTreeWidgetItem *pelle = outils->child(1);
    QCOMPARE(pelle->text(0), QStringLiteral("pelle"));
    tree->setCurrentItem(pelle);

    // Covers a known page, a new page, a category that trades râteau for zinnia, one that loses
    // its only link, and a new category that takes a page. Outils keeps pelle throughout, so the
    // selected item has no reason to go.
    const QList<QPair<QString, QString>> saves{{"zinnia", "fleur"},
                                               {"aubergine", "nouvelle"},
                                               {"category_Outils", "[[pelle]] [[zinnia]]"},
                                               {"category_Semis", ""},
                                               {"category_Arrosage", "[[aubergine]]"}};
    for (const auto &save : saves) {
        makeWiki(dir.path(), {save});
        // Called directly in place of a save made in the editor; the file is already written, as
        // it would be by then.
        window.pageSaved(save.first);
        // Taken before dispTree() fills the tree again, as this is the updated tree that the fresh
        // one is compared with.
        const QStringList lines = treeLines(*tree);
        QVERIFY(outils->isExpanded());
        QCOMPARE(tree->currentItem(), pelle);
        QVERIFY(pelle->isSelected());
        window.dispTree();
        QCOMPARE(lines, treeLines(*tree));
        // dispTree() made new items: start again from them.
        outils = categoryItem(*tree, "Outils");
        outils->setExpanded(true);
        pelle = outils->child(1);
        tree->setCurrentItem(pelle);
    }
    // râteau and tomate, dropped by their categories, end among the uncategorized pages, while
    // aubergine and zinnia have moved into categories.
    QCOMPARE(treeLines(*tree), (QStringList{"Arrosage", "  category_Arrosage", "  aubergine",
                                            "Outils", "  category_Outils", "  pelle", "  zinnia",
                                            "Semis", "  category_Semis", "râteau", "tomate"}));
}

// Makes the QApplication that the widgets need and runs the slots. The moc output is included
// after it because the Q_OBJECT class is declared in a .cpp file.
QTEST_MAIN(TestWikiModel)
#include "tst_wikimodel.moc"
