#pragma once

class PageStore;

// How old a temporary file of a page write must be before it counts as left over: a write of
// another Pluvo program may be going on in the folder right now.
constexpr int leftoverWriteAgeSeconds = 120;

// Removes the temporary files that writes of pages left in the wiki folder when their program
// was stopped in the middle: the hidden files named ".pluvo-" and six letters or digits, as
// PageStore makes them, that are plain files and were not modified in the last
// leftoverWriteAgeSeconds. Nothing else is touched: no other hidden file, not the files of a
// rename (its journal, PageStore::movingName()), no link, no folder. Returns how many were
// removed.
int removeLeftoverWrites(const PageStore &store);
