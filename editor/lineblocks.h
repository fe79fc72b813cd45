#pragma once

#include <QtGlobal>

#include <atomic>

QT_BEGIN_NAMESPACE
class QTextDocument;
QT_END_NAMESPACE

// Turns the line breaks inside the paragraphs of a rendered page into paragraphs of their own,
// which look the same (no space between them, no indent but the first line's) but are laid out
// one by one: a page of many lines in one paragraph would otherwise be laid out whole at once.
// List items keep their line breaks, so that each stays one item. Only the document changes,
// never the HTML it was made from. Stops early once cancelled is set.
void splitLinesIntoBlocks(QTextDocument *document, const std::atomic<bool> *cancelled = nullptr);

// The number of characters of the longest table of the document, nested ones included: the
// view lays a table out whole.
int longestTableLength(const QTextDocument *document);
