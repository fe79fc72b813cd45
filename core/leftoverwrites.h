#pragma once

#include <QByteArrayList>

class PageStore;

// How old a temporary file of a page write must be before it counts as left over: a write of
// another Pluvo program may be going on in the folder right now.
constexpr int leftoverWriteAgeSeconds = 120;

// Whether a file name of the wiki folder is that of a page write's temporary file: ".pluvo-"
// and six letters or digits, as PageStore makes them. No other hidden file is one, nor the
// files of a rename (its journal, PageStore::movingName()), nor the copy kept while a page
// with other names is written in place.
bool isLeftoverWriteName(const char *name);

// Removes, of the files names of the wiki folder (as the listing found them, see
// isLeftoverWriteName), those left by writes whose program was stopped in the middle: plain
// files not modified in the last leftoverWriteAgeSeconds. No link, no folder. Returns how many
// were removed.
int removeLeftoverWrites(const PageStore &store, const QByteArrayList &names);
