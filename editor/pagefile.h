#pragma once

#include <QString>

// A page is the file dir + "/" + title, holding the whole page text. It is read in text mode
// through a text stream in the locale's encoding, unless a byte-order mark names another one.

// False for titles that cannot name a file directly inside the wiki folder:
// empty, ".", "..", or holding a path separator.
bool namesPageFile(const QString &title);

QString pageFilePath(const QString &dir, const QString &title);

// Reads the whole file. On failure the text is empty and error (when given) holds the reason.
bool readTextFile(const QString &path, QString *text, QString *error = nullptr);

// Writes the whole text to the file through a temporary file renamed over it, so that a failed
// write leaves the previous file whole. The locale's encoding is used unless it cannot represent
// the text, in which case the file is written in UTF-8 with a byte-order mark.
bool writeTextFile(const QString &path, const QString &text, QString *error = nullptr);

// Reads and writes a page of the wiki folder, refusing titles that name no page file.
bool readPage(const QString &dir, const QString &title, QString *text, QString *error = nullptr);
bool writePage(const QString &dir, const QString &title, const QString &text,
               QString *error = nullptr);

// Writes a whole file in UTF-8 without byte-order mark, through a temporary file.
bool writeUtf8File(const QString &path, const QString &text, QString *error = nullptr);

// A French description of a failed file operation, from the system's error number.
QString fileErrorText(int errorNumber, const QString &fallback);
