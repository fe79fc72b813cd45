#pragma once

#include <QString>
#include <QStringList>

class PageStore;
struct WikiModel;

// The text of the generated page "index": links to every category page, to every
// uncategorized page and to every page, under three headings. A title that cannot be linked
// as written (see isLinkableTitle) is left out; a category whose name cannot stand as a link
// label is linked by its page title alone.
QString indexPageText(const QStringList &categoryNames, const QStringList &uncategorizedPages,
                      const QStringList &pageFiles);

// Whether a page text is one that indexPageText writes, for some wiki: the three headings in
// their order, each followed by nothing but entries of its kind, one a line, and a final line
// feed.
bool isGeneratedIndex(const QString &text);

// Whether a page text is exactly what indexPageText writes for some state of the wiki, so that
// writing the index anew loses nothing written by hand: a generated index whose categories
// and pages are in the generator's order, each once, whose uncategorized pages are among its
// pages in the same order and are no category pages, and each of whose other pages is a
// category page, or a page that a category of the model lists.
bool isExactGeneratedIndex(const QString &text, const WikiModel &model);

// Whether generating the index would replace a page "index" of the folder that was not
// generated: one whose text is neither empty nor exactly a generated index (see
// isExactGeneratedIndex), or that cannot be read.
bool indexNeedsConfirmation(const PageStore &store, const WikiModel &model);
