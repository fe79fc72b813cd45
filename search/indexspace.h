#pragma once

#include <QString>

// The room a search index takes on disk, and the room there is for it.

// A bound of the bytes an index takes for `pages` pages holding textBytes bytes of text (at
// most indexReadLimit of each), before its compaction, measured on varied text (bench_search
// --space): French reference pages (3.2 bytes of index per byte of text), generated notes
// (1.4), words drawn at random from a large vocabulary (12.5, the worst case: every word is
// new to the index and to its spelling data), pages of a few words (about 500 bytes a page).
qint64 indexBytesFor(qint64 textBytes, qint64 pages);

// The bytes that can still be written into the folder (or, when it does not exist yet, the
// folder that would hold it), as the disk and the limit on the size of one file allow;
// -1 when it cannot be told.
qint64 roomIn(const QString &folder);
