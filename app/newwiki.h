#pragma once

#include <QString>

// Makes the folder of a new wiki at `path` (its parents too), or takes the empty folder already
// there. A file there, or a folder that holds pages already, is refused. Returns the folder's
// clean absolute path, or an empty string with the reason in `error`.
QString makeWikiFolder(const QString &path, QString *error);
