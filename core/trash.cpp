/*
 * Moves files to the user's home trash, lists those that came from a given folder and puts them
 * back. Each trashed file is a pair under one name: the file itself in files/ and a .trashinfo in
 * info/ with its old path and date. moveToTrash writes the record before it moves the file, and
 * restoreFromTrash removes it after, so a stop in between leaves a record without its file, which
 * trashedFrom skips. Both try a rename first and copy only between file systems. The copy leaves
 * the reason of a failure in errno.
 */
#include "core/trash.h"

#include "core/fileerror.h"
#include "core/filesystem.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QUrl>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QString infoSuffix = QStringLiteral(".trashinfo");

bool failBecause(QString *error, int errorNumber)
{
    return failWith(error, fileErrorText(errorNumber));
}

// Makes the folder and the missing folders above it, readable by the user alone.
bool makeFolder(const QString &path)
{
    if (QFileInfo(path).isDir())
        return true;
    const QString parent = QFileInfo(path).path();
    // The root is its own parent, which ends the recursion.
    if (parent != path && !makeFolder(parent))
        return false;
    // EEXIST counts as success: another program may have made the folder since the check above.
    return ::mkdir(QFile::encodeName(path).constData(), 0700) == 0 || errno == EEXIST;
}

// A name for the trash no longer than the file system takes with ".trashinfo" after it: the
// stem is shortened, a character at a time (never half of one), and the number that tells it
// from the names taken, ".2", ".3"..., stays whole after it.
QString fittingName(QString stem, const QString &number = QString())
{
    // The number and the suffix are counted at each turn, so only the stem gives way. With a
    // NAME_MAX of 255, ".trashinfo" takes 10 bytes and ".2" takes 2, which leaves 243 for the
    // stem.
    while (QFile::encodeName(stem + number + infoSuffix).size() > NAME_MAX && stem.size() > 1) {
        stem.chop(1);
        // The character removed was the second half of a pair, so its first half goes too.
        if (stem.at(stem.size() - 1).isHighSurrogate())
            stem.chop(1);
    }
    return stem + number;
}

// Gives the file at path the access and modification times of info (not following a link).
void keepTimes(const QByteArray &path, const struct stat &info)
{
    // The result of the call is ignored: a file whose times cannot be set is still moved.
    const struct timespec times[2] = {info.st_atim, info.st_mtim};
    ::utimensat(AT_FDCWD, path.constData(), times, AT_SYMLINK_NOFOLLOW);
}

// Copies the file (or the symbolic link) from to the new path to, then removes from.
bool copyThenRemove(const QByteArray &from, const QByteArray &to, const struct stat &info)
{
    // A link is made again with the same target; the file it points to is neither read nor moved.
    if (S_ISLNK(info.st_mode)) {
        char target[PATH_MAX];
        const ssize_t length = ::readlink(from.constData(), target, sizeof target - 1);
        if (length < 0)
            return false;
        // readlink adds no final NUL, which is why one byte of the buffer was kept free.
        target[length] = '\0';
        if (::symlink(target, to.constData()) != 0)
            return false;
    } else {
        // O_NONBLOCK keeps the open from waiting for a writer if the path is a named pipe.
        const int in = ::open(from.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
        if (in < 0)
            return false;
        // O_EXCL makes the copy fail rather than write over a file that already has that name.
        const int out =
            ::open(to.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, info.st_mode & 07777);
        if (out < 0) {
            const int saved = errno;
            ::close(in);
            errno = saved;
            return false;
        }
        char buffer[65536];
        bool ok = true;
        for (;;) {
            const ssize_t got = ::read(in, buffer, sizeof buffer);
            if (got < 0 && errno == EINTR)
                continue;
            if (got <= 0) {
                ok = got == 0;
                break;
            }
            if (!writeAll(out, QByteArray::fromRawData(buffer, int(got)))) {
                ok = false;
                break;
            }
        }
        // Saved before the calls below, which may change errno.
        int saved = errno;
        // The copy must be on the disk before the original is removed, or a power cut could lose
        // both.
        if (ok && ::fsync(out) != 0) {
            ok = false;
            saved = errno;
        }
        ::close(in);
        // close can report a write error that came late; the copy then counts as failed.
        if (::close(out) != 0 && ok) {
            ok = false;
            saved = errno;
        }
        if (!ok) {
            ::unlink(to.constData());
            errno = saved;
            return false;
        }
    }
    // The copy keeps the page's dates, as a rename would.
    keepTimes(to, info);
    // If the original cannot be removed, the copy goes instead, so that the file does not end up
    // in both places.
    if (::unlink(from.constData()) != 0) {
        const int saved = errno;
        ::unlink(to.constData());
        errno = saved;
        return false;
    }
    return true;
}

} // namespace

QString homeTrashFolder()
{
    QString dataHome = qEnvironmentVariable("XDG_DATA_HOME");
    // A relative path would depend on the program's current folder, so it is ignored like an empty
    // one.
    if (dataHome.isEmpty() || QDir::isRelativePath(dataHome))
        dataHome = QDir::homePath() + QStringLiteral("/.local/share");
    return dataHome + QStringLiteral("/Trash");
}

bool moveToTrash(const QString &path, QString *trashedAs, QString *error)
{
    const QFileInfo source(path);
    const QByteArray sourcePath = QFile::encodeName(source.absoluteFilePath());
    struct stat info;
    // lstat describes a link itself, so trashing a link leaves its target alone.
    if (::lstat(sourcePath.constData(), &info) != 0)
        return failBecause(error, errno);
    if (S_ISDIR(info.st_mode))
        return failBecause(error, EISDIR);

    const QString trash = homeTrashFolder();
    const QString files = trash + QStringLiteral("/files");
    const QString infos = trash + QStringLiteral("/info");
    if (!makeFolder(files) || !makeFolder(infos))
        return failWith(error, QStringLiteral("la corbeille ") + QDir::toNativeSeparators(trash) +
                                   QStringLiteral(" n'a pas pu être créée : ") +
                                   fileErrorText(errno));

    // The .trashinfo is made first, and alone may take a name: two programs never pick the same.
    const QString base = fittingName(source.fileName());
    QString name;
    QByteArray infoPath;
    int fd = -1;
    for (int n = 1; fd < 0; ++n) {
        // For "Page" the names tried are "Page", "Page.2", "Page.3" and so on.
        name = n == 1 ? base : fittingName(base, QLatin1Char('.') + QString::number(n));
        infoPath = QFile::encodeName(infos + QLatin1Char('/') + name + infoSuffix);
        fd = ::open(infoPath.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0 && errno != EEXIST)
            return failBecause(error, errno);
        // files/ may hold a file that has no .trashinfo. Its name counts as taken, and the record
        // just made is removed before the next try.
        struct stat taken;
        if (fd >= 0 &&
            ::lstat(QFile::encodeName(files + QLatin1Char('/') + name).constData(), &taken) == 0) {
            ::close(fd);
            ::unlink(infoPath.constData());
            fd = -1;
        }
        if (n > 10000)
            return failBecause(error, EEXIST);
    }
    // The path is percent-encoded with its slashes kept: "/home/u/Mon wiki" is written
    // "/home/u/Mon%20wiki". A line break in a name is encoded as well, so it cannot split the Path
    // line.
    const QByteArray content =
        QByteArrayLiteral("[Trash Info]\nPath=") + QUrl::toPercentEncoding(sourcePath, "/") +
        QByteArrayLiteral("\nDeletionDate=") +
        QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-ddThh:mm:ss")).toLatin1() +
        '\n';
    // The record reaches the disk before the file moves, so the old path is known for a file that
    // made it to the trash.
    const bool written = writeAll(fd, content) && ::fsync(fd) == 0;
    const int writeError = errno;
    ::close(fd);
    if (!written) {
        ::unlink(infoPath.constData());
        return failBecause(error, writeError);
    }

    const QString trashed = files + QLatin1Char('/') + name;
    const QByteArray trashedPath = QFile::encodeName(trashed);
    bool moved = renameNoReplace(sourcePath, trashedPath);
    // EXDEV means that the trash is on another file system, where a rename is impossible.
    if (!moved && errno == EXDEV)
        moved = copyThenRemove(sourcePath, trashedPath, info);
    if (!moved) {
        // The unlink may change errno, and the user must be told why the move failed.
        const int saved = errno;
        ::unlink(infoPath.constData());
        return failBecause(error, saved);
    }
    syncFolder(QFile::encodeName(source.absolutePath()));
    if (trashedAs)
        *trashedAs = trashed;
    return true;
}

namespace {

// The folder at path as the file system knows it, to tell one folder under two paths.
bool sameFolder(const QByteArray &path, const struct stat &folder)
{
    struct stat info;
    return ::stat(path.constData(), &info) == 0 && info.st_dev == folder.st_dev &&
           info.st_ino == folder.st_ino;
}

} // namespace

QVector<TrashedFile> trashedFrom(const QString &dir)
{
    const QString folder = QDir::cleanPath(QFileInfo(dir).absoluteFilePath());
    struct stat folderInfo;
    // When the folder cannot be read, known is false and only records with the very same path text
    // match.
    const bool known = ::stat(QFile::encodeName(folder).constData(), &folderInfo) == 0;
    const QString trash = homeTrashFolder();
    QVector<TrashedFile> found;
    // Remembers the answer for each parent folder, so that many files from one folder cost a
    // single stat.
    QHash<QByteArray, bool> parents;
    const QStringList infos =
        QDir(trash + QStringLiteral("/info"))
            .entryList({QLatin1Char('*') + infoSuffix}, QDir::Files | QDir::Hidden | QDir::System);
    for (const QString &infoName : infos) {
        QFile file(trash + QStringLiteral("/info/") + infoName);
        if (file.size() > 65536 || !file.open(QIODevice::ReadOnly))
            continue;
        QByteArray path;
        QByteArray date;
        for (const QByteArray &line : file.readAll().split('\n')) {
            // Trimmed before it is decoded: a space that belongs to the name is still "%20" here
            // and is kept.
            if (line.startsWith("Path="))
                path = QByteArray::fromPercentEncoding(line.mid(5).trimmed());
            else if (line.startsWith("DeletionDate="))
                date = line.mid(13).trimmed();
        }
        if (path.isEmpty() || !path.startsWith('/'))
            continue;
        const QString original = QDir::cleanPath(QFile::decodeName(path));
        const QString parent = QFileInfo(original).path();
        // Another path may lead to the same folder, through a symbolic link for example, so device
        // and inode are compared before the record is dropped.
        if (parent != folder) {
            const QByteArray encoded = QFile::encodeName(parent);
            if (!parents.contains(encoded))
                parents.insert(encoded, known && sameFolder(encoded, folderInfo));
            if (!parents.value(encoded))
                continue;
        }
        TrashedFile trashed;
        trashed.infoPath = file.fileName();
        // The record "Page.2.trashinfo" stands for "files/Page.2", whatever the original name was.
        trashed.trashedPath =
            trash + QStringLiteral("/files/") + infoName.left(infoName.size() - infoSuffix.size());
        struct stat info;
        if (::lstat(QFile::encodeName(trashed.trashedPath).constData(), &info) != 0 ||
            S_ISDIR(info.st_mode))
            continue;
        trashed.originalPath = original;
        trashed.deletionDate = QDateTime::fromString(QString::fromLatin1(date), Qt::ISODate);
        found.append(trashed);
    }
    // Newest first. The dates written here stop at the second, so files trashed together may tie;
    // the stable sort leaves them in the order of the listing.
    std::stable_sort(found.begin(), found.end(), [](const TrashedFile &a, const TrashedFile &b) {
        return a.deletionDate > b.deletionDate;
    });
    return found;
}

bool restoreFromTrash(const TrashedFile &file, const QString &path, QString *error)
{
    const QByteArray from = QFile::encodeName(file.trashedPath);
    const QByteArray to = QFile::encodeName(QFileInfo(path).absoluteFilePath());
    struct stat info;
    // Read before the move because copyThenRemove needs the mode and times; it also ends early
    // when the trashed file is gone.
    if (::lstat(from.constData(), &info) != 0)
        return failBecause(error, errno);
    bool moved = renameNoReplace(from, to);
    if (!moved && errno == EXDEV)
        moved = copyThenRemove(from, to, info);
    // The record is still there after a failure, so the file stays listed and can be restored
    // later.
    if (!moved)
        return failBecause(error, errno);
    ::unlink(QFile::encodeName(file.infoPath).constData());
    syncFolder(QFile::encodeName(QFileInfo(path).absolutePath()));
    return true;
}
