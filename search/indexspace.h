#pragma once

#include <QString>

// The room a search index takes on disk, and the room there is for it.

// A bound of the bytes an index takes for pages holding textBytes bytes of text (at most
// indexReadLimit of each), measured on varied text (bench_search --space): French reference
// pages, generated notes, and words drawn at random from a large vocabulary, the worst case.
qint64 indexBytesFor(qint64 textBytes);

// The bytes that can still be written into the folder (or, when it does not exist yet, the
// folder that would hold it), as the disk and the limit on the size of one file allow;
// -1 when it cannot be told.
qint64 roomIn(const QString &folder);
