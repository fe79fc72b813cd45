#pragma once

#include <QByteArrayList>
#include <QMap>
#include <QString>
#include <QStringList>

class PageStore;

// The model of an open wiki folder: every file directly inside the folder is a page.
struct WikiModel
{
    // File names of the folder, sorted ignoring case.
    QStringList pageFiles;
    // Category name -> the category page's own title, then the titles it links to.
    QMap<QString, QStringList> categories;
    // Title -> names of the categories whose lists hold it, once per occurrence.
    QMap<QString, QStringList> pageCategories;
    // Titles of pageFiles that no category lists.
    QStringList uncategorizedPages;
    // True once every title of pageFiles counts as having an entry in pageCategories (after
    // the first save). The empty entries of titles that no category lists are not stored.
    bool everyPageHasEntry = false;
    // Category pages longer than maxCategoryReadSize, whose lists hold only the links of
    // their start, sorted.
    QStringList partlyReadCategories;
    // Files of the folder whose names are not valid in the locale's encoding: no page.
    int invalidNames = 0;
    // The temporary files that stopped writes left in the folder, as the listing saw them
    // (isLeftoverWriteName): no page; the opening of the wiki removes the old ones.
    QByteArrayList leftoverWrites;
};

// What the model leaves out, in French, one sentence each, for the status bar and the export's
// report: names not valid in the locale, category pages read in part. Empty when nothing.
QString modelNotes(const WikiModel &model);

// What a save changed in the model, for updating the page tree in place.
struct WikiChange
{
    // The category whose list was read again, if any, and whether it is new.
    QString category;
    bool categorySaved = false;
    bool newCategory = false;
    // The titles that may have joined or left the uncategorized pages.
    QStringList touched;
};

// Reads the folder and its category pages.
WikiModel loadWikiModel(const PageStore &store);

// Brings the model up to date after the page titled title was written into the folder:
// a new title joins the page list, a category page is read again, and the uncategorized
// pages are worked out again.
WikiChange refreshAfterSave(WikiModel &model, const PageStore &store, const QString &title);

// Brings the model up to date after the page file oldTitle was given the title newTitle and the
// pages `rewritten` (titles after the rename) were written: as if oldTitle had been removed,
// then each of the others saved.
void refreshAfterRename(WikiModel &model, const PageStore &store, const QString &oldTitle,
                        const QString &newTitle, const QStringList &rewritten);

// Brings the model up to date after the page file titled title went from the folder: it
// leaves the page list and the uncategorized pages, and a category page takes its category
// with it.
WikiChange refreshAfterRemoval(WikiModel &model, const QString &title);
