#pragma once

#include <QString>

// A French description of a failed file operation, from the system's error number; the
// fallback (or "erreur inconnue") when the number says nothing more precise.
QString fileErrorText(int errorNumber, const QString &fallback = QString());

// Puts reason into *error when error is given, and returns false: the end of a failed
// operation that reports why.
bool failWith(QString *error, const QString &reason);
