#pragma once

#include <QString>
#include <QStringList>

class PageStore;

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

// Whether generating the index would replace a page "index" of the folder that was not
// generated: one whose text is neither empty nor a generated index, or that cannot be read.
bool indexNeedsConfirmation(const PageStore &store);
