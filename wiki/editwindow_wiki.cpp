// The page tree, the wiki model and page opening: slots of the main window.
#include "app/editwindow.h"
#include "ui_editwindow.h"

#include "editor/wikitohtml.h"
#include "editor/wtextzone.h"
#include "wiki/links.h"
#include "wiki/pagetree.h"
#include "wiki/searchpanel.h"
#include "wiki/wikimodel.h"

#include <QDir>
#include <QFileDialog>
#include <QInputDialog>
#include <QSettings>
#include <QUrl>

// Keeps the window's lists of pages and categories in step with the wiki on disk, and opens pages
// in tabs. Opening a wiki closes every tab, loads the whole model and fills the tree; a save
// refreshes the model and updates only part of the tree. The openPage overloads for tree items and
// links reduce their argument to a title and meet in the one that takes a string. Each editor
// created there is connected back to pageSaved and openPage, which closes the loop.
void EditWindow::openWiki()
{
    openWiki(QFileDialog::getExistingDirectory(
        this, QStringLiteral("Choisir un dossier contenant un wiki"), QString(),
        QFileDialog::ShowDirsOnly));
}

void EditWindow::openWiki(QString path)
{
    // The folder dialog returns an empty string when it is cancelled; the current wiki then stays
    // as it is.
    if (path.isEmpty())
        return;

    // The pages of the previous wiki are closed (and saved if the user wishes so) while that
    // wiki is still the model's. A page that could not be saved keeps that wiki open.
    while (ui->tabWidget->count() > 0) {
        // The number of tabs before and after is what tells whether the tab was closed. Without
        // this comparison, a tab that stays open would make the loop run for ever.
        const int open = ui->tabWidget->count();
        closeTab(ui->tabWidget->currentIndex());
        if (ui->tabWidget->count() == open)
            return;
    }

    {
        // The block destroys the settings object at once, which writes the new location out before
        // the loading starts.
        QSettings settings;
        settings.setValue(QStringLiteral("lastWikiLocation"), path);
    }

    wikiDir = path;
    WikiModel model = loadWikiModel(wikiDir);
    pageFiles = std::move(model.pageFiles);
    uncategorizedPages = std::move(model.uncategorizedPages);
    categories = std::move(model.categories);
    pageCategories = std::move(model.pageCategories);
    everyPageHasEntry = model.everyPageHasEntry;

    dispTree();
    setWindowTitle(QStringLiteral("Pluvo - ") + QDir(wikiDir).dirName());
    ui->actionNouveau->setEnabled(true);
    ui->listView->setEnabled(true);
    ui->actionExporter_en_HTML->setEnabled(true);
    ui->actionGenIndex->setEnabled(true);
    searchPanel->setWiki(wikiDir);
}

void EditWindow::dispTree()
{
    fillPageTree(ui->listView, categories, uncategorizedPages);
}

void EditWindow::pageSaved(QString title)
{
    // The values are matched to the fields of WikiModel by position, so their order must follow
    // its declaration. The members are left moved-from until they are given back below; nothing
    // called in between may read them.
    WikiModel model{std::move(pageFiles), std::move(categories), std::move(pageCategories),
                    std::move(uncategorizedPages), everyPageHasEntry};
    const WikiChange change = refreshAfterSave(model, wikiDir, title);
    pageFiles = std::move(model.pageFiles);
    categories = std::move(model.categories);
    pageCategories = std::move(model.pageCategories);
    uncategorizedPages = std::move(model.uncategorizedPages);
    everyPageHasEntry = model.everyPageHasEntry;
    // Only what the save changed, so that the tree keeps its unfolded categories and selection.
    updatePageTree(ui->listView, categories, uncategorizedPages, change);
    searchPanel->pageSaved(title);
}

void EditWindow::openPage(QTreeWidgetItem *item)
{
    if (!item)
        return;
    const QString text = item->text(0);
    // An item with children is a category, whose label has to be turned into a file name. An item
    // without children is taken as a page title.
    openPage(item->childCount() > 0 ? categoryFileName(text) : text);
}

void EditWindow::openPage(QString title)
{
    if (title.isEmpty())
        return;
    // A page has at most one tab: asking for it again brings that tab forward. The tab is found by
    // its text, so the tab text must stay equal to the title in openPages.
    if (openPages.contains(title, Qt::CaseSensitive)) {
        for (int i = 0; i < ui->tabWidget->count(); ++i) {
            if (ui->tabWidget->tabText(i) == title) {
                ui->tabWidget->setCurrentIndex(i);
                break;
            }
        }
        return;
    }

    openPages.append(title);
    // No parent is given because addTab makes the tab widget the owner of the editor.
    auto *editor = new WTextZone();
    ui->tabWidget->addTab(editor, title);
    editor->setDir(wikiDir);
    editor->setTitle(title);
    ui->tabWidget->setCurrentIndex(ui->tabWidget->indexOf(editor));
    // The signature in SLOT picks the overload: a clicked link reaches the openPage that takes a
    // QUrl, not the one that takes a title.
    connect(editor, SIGNAL(linkClicked(QUrl)), this, SLOT(openPage(QUrl)));
    connect(editor, SIGNAL(pageSaved(QString)), this, SLOT(pageSaved(QString)));
}

void EditWindow::openPage(QUrl url)
{
    openPage(linkTitle(url));
}

void EditWindow::createPage()
{
    bool ok = false;
    const QString title = QInputDialog::getText(this, QStringLiteral("Nouvelle page"),
                                                QStringLiteral("Titre de la nouvelle page :"),
                                                QLineEdit::Normal, QString(), &ok);
    // ok is false when the dialog is cancelled. A title that is already open only brings its tab
    // forward.
    if (ok && !title.isEmpty())
        openPage(title);
}
