#pragma once

#include <QMap>
#include <QString>
#include <QStringList>
#include <QVector>

#include <functional>

class PageStore;

// The options of an HTML export, with the defaults of the export options dialog.
struct ExportOptions
{
    QString wikiName;
    bool nameTitle = true;
    bool nameTop = true;
    bool indexLink = true;
    QString linksPage = QStringLiteral("index");
    bool categoriesLinks = true;
};

// A page whose text could not be read or whose HTML file could not be written.
struct ExportFailure
{
    enum Stage
    {
        Reading,
        Writing
    };
    QString title;
    Stage stage = Reading;
    QString path;   // the page file or the HTML file
    QString reason; // in French, from the system's error
};

// Called after each page, exported or not, with the number of pages done so far.
using ExportProgress = std::function<void(int done)>;

// " - " and the wiki name when the name goes into the HTML titles, else empty.
QString exportTitleSuffix(const ExportOptions &options);

// The heading put above every page, in wiki markup; empty without a heading.
QString exportHeadingText(const ExportOptions &options);

// The line of links to the categories of a page, in wiki markup. A category whose page title
// cannot be linked is left out, one whose name cannot stand as a label shows its page title.
QString exportCategoryLine(const QStringList &categoryNames);

// The name of the exported file of a page: the title and ".html".
QString exportedFileName(const QString &title);

// The whole HTML file of one page.
QString exportedPageHtml(const QString &title, const QString &text,
                         const QStringList &categoryNames, const ExportOptions &options);

// Exports every page of pageFiles into destination, one page in memory at a time, each file
// written whole or not at all. A page that cannot be read gets no file; the export goes on
// with the next page. An exported file that would replace the file of a page of the wiki (of
// the folder as it is when the file is written) is not written and counts as failed. Returns the
// pages that failed, in the order of pageFiles.
QVector<ExportFailure> exportWikiPages(const PageStore &store, const QStringList &pageFiles,
                                       const QMap<QString, QStringList> &pageCategories,
                                       const QString &destination, const ExportOptions &options,
                                       const ExportProgress &progress = ExportProgress());

// Whether two paths name the same existing folder (the same device and inode).
bool isSameFolder(const QString &a, const QString &b);

// One line about a failed page: its title, what failed and why.
QString exportFailureLine(const ExportFailure &failure);

// "N pages sur M n'ont pas pu être exportées", or its singular, without final punctuation.
QString exportFailureCount(int failed, int pageCount);

// The report of an export that left some pages out of pageCount: how many, and the first
// maxNamed of them with their reasons.
QString exportFailureReport(const QVector<ExportFailure> &failures, int pageCount,
                            int maxNamed = 5);
