/*
 * Measures texts and files against size limits and takes bounded parts of them. The text functions
 * count UTF-16 units, as QString does, while the file functions count bytes. Both public readers
 * go through readRegular, which has one version built on Unix descriptors and another on QFile;
 * its wholeOnly flag decides whether a larger file is refused or cut.
 */
#include "editor/pagelimits.h"

#include <QFile>
#include <QFileInfo>
#include <QTextStream>

#include <algorithm>
#ifdef Q_OS_UNIX
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

int longestLineLength(const QString &text)
{
    int longest = 0;
    int start = 0;
    const int n = text.size();
    // For "ab\ncde" the passes measure 2 and 3, then start is 7 and the loop ends. Using <= lets
    // an empty text or a final line feed count as an empty line.
    while (start <= n) {
        int end = text.indexOf(QLatin1Char('\n'), start);
        if (end < 0)
            end = n;
        longest = std::max(longest, end - start);
        start = end + 1;
    }
    return longest;
}

bool rendersAsHtml(const QString &text)
{
    // The cheap length test comes first, so an overlong text is not scanned.
    return text.size() <= maxRenderedLength && longestLineLength(text) <= maxRenderedLineLength;
}

bool fitsEditor(const QString &text)
{
    return qint64(text.size()) <= maxEditedFileSize &&
           longestLineLength(text) <= maxEditedLineLength;
}

QString previewLines(const QString &text, int length, int lineLength)
{
    const int n = std::min(text.size(), length);
    QString out;
    // Room for the breaks that may be added. lineLength must not be zero, since it divides here.
    out.reserve(n + n / lineLength + 1);
    int line = 0;
    for (int i = 0; i < n; ++i) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('\n')) {
            // Tested before the length, so a line of exactly lineLength characters gets no second
            // break.
            line = 0;
        } else if (line == lineLength) {
            // "abcdef" with length 5 and lineLength 2 gives "ab\ncd\ne"; the count restarts at 1
            // because c itself opens the new line.
            out.append(QLatin1Char('\n'));
            line = 1;
        } else {
            ++line;
        }
        out.append(c);
    }
    return out;
}

#ifdef Q_OS_UNIX
qint64 regularFileSize(const QString &path)
{
    struct stat info;
    if (path.isEmpty() || ::stat(QFile::encodeName(path).constData(), &info) != 0 ||
        !S_ISREG(info.st_mode))
        return -1;
    return qint64(info.st_size);
}

// Reads up to maxSize bytes of a regular file; false if it is not one, or if it is larger
// and wholeOnly is set.
static bool readRegular(const QString &path, qint64 maxSize, bool wholeOnly, QByteArray *data)
{
    data->clear();
    if (path.isEmpty())
        return false;
    // O_NONBLOCK keeps a FIFO without a writer from holding the open before its type is checked.
    const int fd =
        ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return false;
    struct stat info;
    bool ok = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) &&
              (!wholeOnly || qint64(info.st_size) <= maxSize);
    if (ok) {
        // Fixed from the size at opening, so bytes appended later are not read.
        const qint64 wanted = std::min<qint64>(maxSize, info.st_size);
        data->resize(int(wanted));
        qint64 done = 0;
        while (done < wanted) {
            const ssize_t got = ::read(fd, data->data() + done, size_t(wanted - done));
            if (got < 0 && errno == EINTR)
                continue;
            if (got <= 0)
                break;
            done += got;
        }
        data->resize(int(done));
        // A file that shrank or failed midway is no longer whole; a beginning may be shorter than
        // asked.
        ok = !wholeOnly || done == wanted;
    }
    ::close(fd);
    if (!ok)
        data->clear();
    return ok;
}
#else
qint64 regularFileSize(const QString &path)
{
    const QFileInfo info(path);
    return !path.isEmpty() && info.isFile() ? info.size() : -1;
}

static bool readRegular(const QString &path, qint64 maxSize, bool wholeOnly, QByteArray *data)
{
    data->clear();
    // The size is -1 for an empty path or anything but a file, so one test covers both.
    const qint64 size = regularFileSize(path);
    if (size < 0 || (wholeOnly && size > maxSize))
        return false;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    *data = file.read(std::min(size, maxSize));
    return true;
}
#endif

bool readRegularFile(const QString &path, qint64 maxSize, QByteArray *data)
{
    return readRegular(path, maxSize, true, data);
}

bool readPageStart(const QString &path, qint64 maxSize, QString *text)
{
    text->clear();
    QByteArray bytes;
    if (!readRegular(path, maxSize, false, &bytes))
        return false;
    // The bound was in bytes, so the text can have fewer characters than maxSize.
    QTextStream stream(&bytes, QIODevice::ReadOnly);
    *text = stream.readAll();
    return true;
}
