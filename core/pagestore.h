#pragma once

#include <QByteArray>
#include <QByteArrayList>
#include <QString>
#include <QStringList>
#include <QVector>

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

// What a page file was when it was last looked at: to notice changes made by others, and to
// tell the search index which pages changed since it read them.
struct PageStamp
{
    bool exists = false;
    qint64 size = -1;
    qint64 modified = 0; // nanoseconds since the epoch
    qint64 changed = 0;  // the status change time (which no program can set back), likewise
    quint64 device = 0;
    quint64 inode = 0;
    QByteArray hash; // of the bytes, when they were read or written

    // "<modified> <size>": what the search index keeps of a page to find it changed.
    QByteArray sizeAndTime() const;
    // Whether the length bytes at text are sizeAndTime(), compared without building it.
    bool isSizeAndTime(const char *text, size_t length) const;
};

enum class PageRead
{
    Read,
    Missing,    // no such file: a new page
    NoPageFile, // a title that names no page file, or a folder
    Unreadable, // the file exists but could not be read as a page
    TooLarge,   // the file is larger than maxPageReadSize: only its start can be read
};

// The page files of one wiki folder: the file dir + "/" + title holds the whole text of the
// page titled title. This is the one place that lists, stats, reads and writes them.
//
// A page is read in the locale's encoding, unless a byte-order mark names another one or its
// bytes are not text in the locale's encoding (they are then read as Windows-1252, which keeps
// every byte). The text keeps every character of the file, its line breaks as they are ("\n",
// "\r\n" or a lone "\r"). Only regular files are read, and never in a way that blocks on a
// FIFO or a device.
//
// A page is written through a hidden temporary file of a short name, which reaches the disk and
// is renamed over it, so that a failed write leaves the previous file whole; the file keeps
// its owner, group, mode and extended attributes (access control lists among them) where the
// system allows it. A file with several hard links is written in place after a copy of it, so
// that it stays one file. A symbolic link that points at no file is not followed to create
// one.
class PageStore
{
public:
    PageStore() = default;
    explicit PageStore(const QString &dir);

    const QString &dir() const { return folder; }
    QString pathOf(const QString &title) const;

    // Listing. The page files are the plain files of the folder (and links to them): no
    // sub-folders, no hidden names, no names that do not decode in the locale's encoding.

    // Whether the folder can be listed; error tells why not.
    bool canList(QString *error = nullptr) const;
    // Their titles, in the order of the folder. A folder that cannot be read gives none.
    // skipped receives the number of names that are not valid in the locale's encoding, which
    // are no titles; leftovers the names of the temporary files that stopped writes left
    // (isLeftoverWriteName), seen on the way.
    QStringList titles(int *skipped = nullptr, QByteArrayList *leftovers = nullptr) const;

    struct Entry
    {
        QByteArray name; // the file name as the system gives it
        PageStamp stamp; // size and time, no hash
        // A link, or a file with other names: it may change without its folder hearing of it.
        bool elsewhere = false;
    };
    // Every page file with its stamp; names are not decoded (see pageTitleOfName). False when
    // the folder cannot be read.
    bool entries(QVector<Entry> *entries) const;
    // The entry of one file name of the folder, as entries() would list it; false when it would
    // not be listed (no such file, a hidden name, not a page file).
    bool entryOf(const QByteArray &name, Entry *entry) const;

    // Looking at one page without reading it.

    // Where the page file points when it is a symbolic link; a null string when it is none.
    QString symbolicLinkTarget(const QString &title) const;
    // Its size and time (no hash); exists is false for anything but a regular file.
    PageStamp stampOf(const QString &title) const;
    // Whether the file differs from the stamp: another file (device and inode), another size,
    // or other bytes. Its bytes are read only when its times changed and its size did not, and
    // never when they were not hashed; a file whose bytes are the same gets its new times in
    // the stamp.
    bool changedSince(const QString &title, PageStamp *stamp) const;

    // Reading.

    // The page's text, the encoding it was read in and its stamp. A file larger than
    // maxPageReadSize is not read (TooLarge).
    PageRead read(const QString &title, QString *text, PageEncoding *encoding, PageStamp *stamp,
                  QString *error = nullptr) const;
    // The page's text alone. On failure the text is empty and error holds the reason.
    bool readText(const QString &title, QString *text, QString *error = nullptr) const;
    // The text of at most the first maxBytes bytes of the page, decoded as the whole page
    // would be (a character cut by the bound is left out).
    bool readStart(const QString &title, qint64 maxBytes, QString *text) const;
    // The text of a page's bytes (from another place than the folder: an old version), decoded
    // as a read of the page would.
    static QString textOfBytes(const QByteArray &bytes, PageEncoding *encoding = nullptr);
    // The page's bytes as they are on disk.
    bool readBytes(const QString &title, QByteArray *bytes, QString *error = nullptr) const;
    // The page's bytes and the stamp (no hash) of the file they were read from.
    bool readBytes(const QString &title, QByteArray *bytes, PageStamp *stamp,
                   QString *error = nullptr) const;

    // Copies every file of the folder into the folder `to`, byte for byte with its permissions:
    // the pages and the other files too (hidden ones, links), but no sub-folder. The names go
    // in the order of their titles. On failure, error tells which file and why.
    bool copyFilesTo(const QString &to, QString *error = nullptr) const;

    // Files that are not pages: images and style sheets of a page.

    // Reads at most maxSize bytes of a regular file, never blocking on a FIFO or a device: a
    // larger file is refused when whole is set, else only its beginning is read.
    static bool readRegularFile(const QString &path, qint64 maxSize, bool whole, QByteArray *bytes);
    // The size of a regular file, or -1 for anything else (missing, folder, FIFO, device...).
    // Never blocks: the file is not opened.
    static qint64 regularFileSize(const QString &path);

    // Encodings, as read() and write() use them.

    // The text of a page file's bytes, and the encoding they were read in.
    static void decode(const QByteArray &bytes, QString *text, PageEncoding *encoding);
    // The bytes of the text in exactly that encoding; false when it cannot represent the text.
    static bool encode(const QString &text, const PageEncoding &encoding, QByteArray *bytes);

    // The hidden name through which a page passes when its title changes only in case.
    static QString movingName();

    // Whether a page file that is a symbolic link is written where it points, or refused.
    enum class Links
    {
        Follow,
        Refuse
    };

private:
    // The writing side is the wiki's alone: every change of the folder goes through Wiki, under
    // its lock, with WikiWrite.
    friend class WikiWrite;

    // Writing.

    // Writes the text in the encoding given, or in UTF-8 with a byte-order mark when that
    // encoding cannot represent the text (encoding then tells so).
    bool write(const QString &title, const QString &text, PageEncoding *encoding, PageStamp *stamp,
               QString *error = nullptr) const;
    // Writes the text in the locale's encoding (or UTF-8 with a byte-order mark, as above).
    bool writeText(const QString &title, const QString &text, QString *error = nullptr,
                   Links links = Links::Follow) const;
    // Writes the bytes as they are.
    bool writeBytes(const QString &title, const QByteArray &bytes, PageStamp *stamp = nullptr,
                    QString *error = nullptr) const;
    // Writes the bytes as writeBytes() does, a new page too, without waiting for them to reach
    // the disk: syncPages() waits for them.
    bool writeBytesLater(const QString &title, const QByteArray &bytes,
                         QString *error = nullptr) const;
    // Removes the page's file (a page that has none is removed already). Never a folder.
    bool remove(const QString &title, QString *error = nullptr) const;

    // Changing many pages as one (renaming a page).

    // Writes the bytes over an existing page as writeBytes does (a temporary file renamed over
    // it, owner and mode kept), without waiting for them to reach the disk: syncPages() waits
    // for them. A page the user may not write is refused.
    bool writeBytesUnsynced(const QString &title, const QByteArray &bytes,
                            QString *error = nullptr) const;
    // Waits until the page files of the titles, as they are named now, are on the disk, and
    // the entries of the wiki folder (pages moved) and of the folders that hold them (a page
    // that is a link to a file elsewhere).
    bool syncPages(const QStringList &titles, QString *error = nullptr) const;
    // Gives the page file of the title from the title to, never replacing another file. A title
    // that differs only in case and names the same file (on a file system that ignores case)
    // goes through the hidden name movingName().
    bool movePage(const QString &from, const QString &to, QString *error = nullptr) const;
    QString folder;
};
