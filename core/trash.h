#pragma once

#include <QDateTime>
#include <QString>
#include <QVector>

// The user's trash as freedesktop.org describes it, so that the desktop's own trash shows and
// restores what Pluvo puts there: $XDG_DATA_HOME/Trash (by default ~/.local/share/Trash), the
// file in files/ under a name of its own, and beside it in info/ a NAME.trashinfo that says
// where it was (Path=, percent-encoded) and when it was deleted (DeletionDate=).

// The trash folder of the user.
QString homeTrashFolder();

// Moves the file at path into the trash: renamed there on the same file system, else copied
// then removed. trashedAs receives its path in the trash. False, with the reason in French, when
// it could not be moved: it then stays where it was.
bool moveToTrash(const QString &path, QString *trashedAs, QString *error);

// A file in the trash, as its .trashinfo tells.
struct TrashedFile
{
    QString trashedPath;    // in files/
    QString infoPath;       // its NAME.trashinfo in info/
    QString originalPath;   // where it was (Path=)
    QDateTime deletionDate; // local time; invalid when the info gives none
};

// The files of the trash that were directly inside the folder dir, the last deleted first.
QVector<TrashedFile> trashedFrom(const QString &dir);

// Puts the trashed file back at path, which must be free: renamed on the same file system, else
// copied (with its dates) then removed from the trash; its .trashinfo goes. False, with the
// reason in French, when it could not: it then stays in the trash.
bool restoreFromTrash(const TrashedFile &file, const QString &path, QString *error);
