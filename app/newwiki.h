#pragma once

#include <QString>

QT_BEGIN_NAMESPACE
class QFileDialog;
QT_END_NAMESPACE

// Makes the folder of a new wiki at `path` (its parents too), or takes the empty folder already
// there. A file there, or a folder that holds pages already, is refused. Returns the folder's
// clean absolute path, or an empty string with the reason in `error`.
QString makeWikiFolder(const QString &path, QString *error);

// A dialog that asks for a folder shows no file type: hides the filter of Qt's own file dialog
// (a native dialog of the desktop is given no filter).
void hideFileTypeFilter(QFileDialog *dialog);
