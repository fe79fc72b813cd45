#pragma once

#include <QString>

// Bounds that keep the window responsive whatever a page or the files it refers to hold.
// Lengths are in UTF-16 code units, sizes in bytes.

// A page is rendered as HTML only when it has no very long line, which costs the view far more
// than its length. A short page is rendered at once; a longer one, up to
// maxBackgroundRenderedLength, is rendered away from the window's thread and shown when ready.
// The view lays the rendering's paragraphs out a few at a time once it takes it, but a table
// at once (about a second for half a megabyte in one cell): a page longer than
// maxTablesRenderedLength is rendered only when none of its tables is longer than
// maxRenderedTableLength. A page longer than that is shown as plain text.
constexpr int maxRenderedLength = 128 * 1024;
constexpr int maxBackgroundRenderedLength = 4 * 1024 * 1024;
constexpr int maxTablesRenderedLength = 512 * 1024;
constexpr int maxRenderedTableLength = maxRenderedLength;
constexpr int maxRenderedLineLength = 20000;

// The largest page file that is ever read whole: a larger one is only read through its start
// (PageStore::readStart), so that no file of the folder, whatever its size, asks for memory
// that cannot be had.
constexpr qint64 maxPageReadSize = 64 * 1024 * 1024;

// The links of a category page are read from its first maxCategoryReadSize bytes: a category
// page longer than that lists only the pages it links to there, and the window and the export
// say so. Reading, sorting and showing the links of a much longer page would hold the window
// for seconds.
constexpr qint64 maxCategoryReadSize = 256 * 1024;

// A page opens in the plain text editor only when its file and its longest line are below
// these bounds; a larger page opens read-only and is never written back.
constexpr qint64 maxEditedFileSize = 16 * 1024 * 1024;
constexpr int maxEditedLineLength = 300000;
// A page longer than this goes into the editor in steps of about this length.
constexpr int editorStepLength = 256 * 1024;
// Beyond this line length the editor does not wrap lines, which would take seconds.
constexpr int maxWrappedLineLength = 10000;

// How much of a page the view shows as plain text when it does not render it, and the
// length of the display lines that a longer line is cut into.
constexpr int previewLength = 256 * 1024;
constexpr int previewLineLength = 1000;

// Images and style sheets that a page refers to.
constexpr qint64 maxResourceSize = 16 * 1024 * 1024;
constexpr qint64 maxImagePixels = 32 * 1024 * 1024;

int longestLineLength(const QString &text);

// Whether the text is rendered at once; whether it is rendered at all.
bool rendersAsHtml(const QString &text);
bool rendersInBackground(const QString &text);
// Whether a page of that length rendered away from the window's thread is shown rendered, its
// longest table holding that many characters.
bool showsRenderedTables(int pageLength, int longestTable);
bool fitsEditor(const QString &text);

// The first length code units of the text, every line longer than lineLength cut into
// display lines of that length.
QString previewLines(const QString &text, int length = previewLength,
                     int lineLength = previewLineLength);
