#pragma once

#include <QString>

#include <functional>

QT_BEGIN_NAMESPACE
class QColor;
class QTextDocument;
QT_END_NAMESPACE

// The text of the tooltip of a link to a page that does not exist yet.
QString missingPageToolTip();
// The colour of such a link: a red that reads well on the palette's text background.
QColor missingPageColor();

// Shows the links of a rendered page that lead to no page (exists false for their title) in
// missingPageColor(), with the tooltip missingPageToolTip(). Only the document's formats
// change: the HTML the page was rendered from stays as it is. Each title is asked once.
// Returns the number of link pieces marked.
int markMissingPageLinks(QTextDocument *document,
                         const std::function<bool(const QString &title)> &exists);
