#pragma once

#include <QString>

// The example wiki of a first run is the user's own copy, in the user's data folder
// (QStandardPaths::AppDataLocation, for instance ~/.local/share/Halvek/Pluvo/carnet): the user's
// edits and new pages never land in the folder it came from.

// The example wiki that comes with the program: share/pluvo/carnet beside the program's folder
// (bin/../share in an installed Pluvo, the build folder's share/ in a build tree, where the build
// copies examples/carnet), else pluvo/carnet in the system's data folders (XDG_DATA_DIRS). An
// empty string when there is none.
QString bundledExampleWiki();

// The folder where the copy of `exampleDir` goes: the data folder followed by the example's
// folder name.
QString exampleCopyLocation(const QString &exampleDir);

// Copies every file of `exampleDir` into exampleCopyLocation(), unless that folder exists
// already (the user's copy is never overwritten). The files go into a temporary folder beside it
// first, so a failed copy leaves no half-made wiki. Returns the copy's path, or an empty string
// with the reason in `error`.
QString copyExampleWiki(const QString &exampleDir, QString *error);

// On a first run, when the settings remember no wiki: copies the example as above and remembers
// the copy as the last wiki opened, with its page "Accueil" open. Does nothing when a wiki is
// remembered. Returns false with the reason in `error` when the copy fails; the settings are
// then left as they were.
bool prepareFirstRun(const QString &exampleDir, QString *error);
