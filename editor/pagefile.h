#pragma once

#include <QByteArray>
#include <QString>

// A page is the file dir + "/" + title, holding the whole page text. It is read in the locale's
// encoding, unless a byte-order mark names another one or its bytes are not text in the
// locale's encoding (they are then read as Windows-1252, which keeps every byte). Carriage
// returns are dropped when reading. Only regular files are read.

// False for titles that cannot name a page file directly inside the wiki folder: empty, ".",
// "..", beginning with "." (hidden, so never listed), or holding a path separator.
bool namesPageFile(const QString &title);

// The French reason why a title names no page file, empty when it names one.
QString noPageFileReason(const QString &title);

// The encoding a page file was read in, which a save keeps while it can represent the text.
struct PageEncoding
{
    QByteArray codec; // empty: the locale's encoding
    bool byteOrderMark = false;

    bool operator==(const PageEncoding &other) const
    {
        return codec == other.codec && byteOrderMark == other.byteOrderMark;
    }
    bool operator!=(const PageEncoding &other) const { return !(*this == other); }
};

// A French name of the encoding, for the messages.
QString encodingName(const PageEncoding &encoding);

// What a page file held when it was last read or written, to notice changes made by others.
struct PageFileStamp
{
    bool exists = false;
    qint64 size = -1;
    qint64 modified = 0; // nanoseconds since the epoch
    QByteArray hash;     // of the bytes
};

// Whether the file differs from the stamp. Its bytes are read only when its size or time
// changed; a file whose bytes are the same gets its new time in the stamp.
bool pageFileChanged(const QString &path, PageFileStamp *stamp);

enum class PageRead
{
    Read,
    Missing,    // no such file: a new page
    NoPageFile, // a title that names no page file, or a folder
    Unreadable, // the file exists but could not be read as a page
};

// Reads a page file, giving its text, the encoding it was read in and its stamp.
PageRead readPageFile(const QString &dir, const QString &title, QString *text,
                      PageEncoding *encoding, PageFileStamp *stamp, QString *error);

// Writes a page file in the encoding given, or in UTF-8 with a byte-order mark when that
// encoding cannot represent the text (encoding then tells so). The file keeps its owner, group
// and mode where the system allows it, and a symbolic link that points at no file is not
// followed to create one.
bool writePageFile(const QString &dir, const QString &title, const QString &text,
                   PageEncoding *encoding, PageFileStamp *stamp, QString *error);

QString pageFilePath(const QString &dir, const QString &title);

// Reads at most maxSize bytes of a regular file, never blocking on a FIFO or a device: a larger
// file is refused when whole is set, else only its beginning is read.
bool readRegularFile(const QString &path, qint64 maxSize, bool whole, QByteArray *bytes);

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
