#pragma once

#include <QString>
#include <QStringList>

#include <vector>

// The wiki markup of page text, apart from its rendering to HTML (wikitohtml.h).
//
// A link is written [[target]] or [[target]]((label)), and two readings of it coexist:
//
// - The list reading (extractLinks): "[[" up to the first "]]" after it. The target may hold
//   "]", line feeds or nothing at all: "[[a]b]]" names the target "a]b". Category pages list
//   their pages this way, and "pages that link here" follows it.
// - The view reading (findViewLinks): a target of one or more characters other than "]",
//   closed by "]]", and for a labelled link a label of one or more characters other than ")"
//   closed by "))". "[[a]b]]" is no link there. The rendered page and the visible text of a
//   page (visibleText) follow it.
//
// Titles that both readings link alike are the linkable ones (isLinkableTitle).

// The targets of the [[...]] links of a text in the list reading: de-duplicated (exact
// comparison, first occurrence kept), then sorted ignoring case.
QStringList extractLinks(const QString &text);

// A link of the view reading: "[[" at start, the "]" that closes the target at close, the
// match ends at end (after "]]", or after "))" for a labelled link).
struct MarkupLink
{
    int start;
    int close;
    int end;
};

// The links of the view reading, left to right without overlap: [[target]] when labelled is
// false, [[target]]((label)) when it is true.
std::vector<MarkupLink> findViewLinks(const QString &text, bool labelled);

// The words of a page as shown to the reader: tags, entities, the side box marker and link
// markup removed (a labelled link shows its label, a plain one its target).
QString visibleText(const QString &pageText);

// The text with accents removed and apostrophes made separators, character for character.
QString foldAccents(const QString &text);

// The text with every line break as a line feed: "\r\n" and a lone "\r" become "\n". Pages
// keep their own line breaks; whatever reads them as lines (the renderer, the links of the
// model, the search) reads them through this.
QString lineFeedText(const QString &text);

// Every run of white space as one space.
QString collapseSpaces(const QString &text);

// Whether [[title]] in a page's text is a link to exactly that title in both readings: not
// empty, no "]", no line feed, and no carriage return (a line break too).
bool isLinkableTitle(const QString &title);

// The markup of a link to title showing label: [[title]]((label)), or [[title]] when the
// label is empty or could not stand as a label. Empty when the title cannot be linked.
QString linkMarkup(const QString &title, const QString &label = QString());
