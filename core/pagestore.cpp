#include "core/pagestore.h"

#include "core/fileerror.h"
#include "core/filesystem.h"
#include "core/leftoverwrites.h"
#include "core/pagelimits.h"
#include "core/titles.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QTextCodec>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace {

const char *notRegularReason = "ce n'est pas un fichier ordinaire";

QByteArray hashOf(const QByteArray &bytes)
{
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha1);
}

qint64 modifiedOf(const struct stat &info)
{
    return qint64(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
}

qint64 changedOf(const struct stat &info)
{
    return qint64(info.st_ctim.tv_sec) * 1000000000 + info.st_ctim.tv_nsec;
}

// Size, times and identity of a regular file; no hash.
PageStamp stampOfInfo(const struct stat &info)
{
    PageStamp stamp;
    stamp.exists = true;
    stamp.size = info.st_size;
    stamp.modified = modifiedOf(info);
    stamp.changed = changedOf(info);
    stamp.device = quint64(info.st_dev);
    stamp.inode = quint64(info.st_ino);
    return stamp;
}

QString tooLargeReason()
{
    return QStringLiteral("fichier trop grand pour être lu en entier (plus de %1 Mo)")
        .arg(maxPageReadSize / (1024 * 1024));
}

void setStamp(PageStamp *stamp, const struct stat &info, const QByteArray &bytes)
{
    *stamp = stampOfInfo(info);
    stamp->hash = hashOf(bytes);
}

// Opens a regular file for reading, never blocking: opening without blocking keeps a FIFO or a
// device from holding the program before its type is known. -1 on failure.
int openRegular(const QString &path, struct stat *info, int *errorNumber, QString *error)
{
    const int fd =
        ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        *errorNumber = errno;
        // A socket does not open at all.
        struct stat other;
        if (*errorNumber != ENOENT && ::stat(QFile::encodeName(path).constData(), &other) == 0 &&
            !S_ISREG(other.st_mode) && !S_ISDIR(other.st_mode)) {
            *errorNumber = 0;
            failWith(error, QString::fromUtf8(notRegularReason));
            return -1;
        }
        failWith(error, fileErrorText(*errorNumber, QString()));
        return -1;
    }
    if (::fstat(fd, info) != 0) {
        *errorNumber = errno;
        ::close(fd);
        failWith(error, fileErrorText(*errorNumber, QString()));
        return -1;
    }
    if (!S_ISREG(info->st_mode)) {
        *errorNumber = S_ISDIR(info->st_mode) ? EISDIR : 0;
        ::close(fd);
        failWith(error, *errorNumber ? fileErrorText(EISDIR, QString())
                                     : QString::fromUtf8(notRegularReason));
        return -1;
    }
    return fd;
}

// The hash of a regular file's bytes, read a piece at a time; info receives its status.
bool hashFile(const QString &path, struct stat *info, QByteArray *hash)
{
    int errorNumber = 0;
    const int fd = openRegular(path, info, &errorNumber, nullptr);
    if (fd < 0)
        return false;
    QCryptographicHash sum(QCryptographicHash::Sha1);
    char buffer[65536];
    for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            ::close(fd);
            return false;
        }
        if (got == 0)
            break;
        sum.addData(buffer, int(got));
    }
    ::close(fd);
    *hash = sum.result();
    return true;
}

// Reads a regular file, at most maxSize bytes of it (maxPageReadSize when maxSize is
// negative): a larger file is refused when whole is set, else only its beginning is read. No
// memory is asked for beyond that bound, whatever the file's size.
bool readFileBytes(const QString &path, QByteArray *bytes, struct stat *info, int *errorNumber,
                   QString *error, qint64 maxSize = -1, bool whole = true)
{
    bytes->clear();
    const bool pageBound = maxSize < 0;
    if (pageBound)
        maxSize = maxPageReadSize;
    const int fd = openRegular(path, info, errorNumber, error);
    if (fd < 0)
        return false;
    const qint64 limit = std::min<qint64>(maxSize, INT_MAX - 1);
    if (whole && qint64(info->st_size) > maxSize) {
        *errorNumber = EFBIG;
        ::close(fd);
        failWith(error, pageBound ? tooLargeReason() : QStringLiteral("fichier trop grand"));
        return false;
    }
    if (info->st_size > 0)
        bytes->reserve(int(std::min<qint64>(info->st_size, limit)));
    char buffer[65536];
    while (bytes->size() < limit) {
        const ssize_t got =
            ::read(fd, buffer, size_t(std::min<qint64>(sizeof buffer, limit - bytes->size())));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            *errorNumber = errno;
            ::close(fd);
            bytes->clear();
            failWith(error, fileErrorText(*errorNumber, QString()));
            return false;
        }
        if (got == 0)
            break;
        bytes->append(buffer, int(got));
    }
    // Only a file read to its end is whole: one that grew past the bound is refused.
    if (whole && bytes->size() == limit) {
        char more;
        ssize_t got;
        while ((got = ::read(fd, &more, 1)) < 0 && errno == EINTR) {
        }
        if (got > 0) {
            *errorNumber = EFBIG;
            ::close(fd);
            bytes->clear();
            failWith(error, pageBound ? tooLargeReason() : QStringLiteral("fichier trop grand"));
            return false;
        }
    }
    ::close(fd);
    return true;
}

bool isUnicodeCodec(const QTextCodec *codec)
{
    const int mib = codec->mibEnum();
    return mib == 106 || (mib >= 1013 && mib <= 1019);
}

// The bytes of a text in a codec, or false when the codec cannot represent it exactly.
bool encodeExactly(const QString &text, QTextCodec *codec, bool byteOrderMark, QByteArray *bytes)
{
    QString whole = text;
    if (byteOrderMark)
        whole.prepend(QChar(QChar::ByteOrderMark));
    QTextCodec::ConverterState state{QTextCodec::IgnoreHeader};
    *bytes = codec->fromUnicode(whole.constData(), whole.size(), &state);
    if (state.invalidChars != 0 || state.remainingChars != 0)
        return false;
    if (isUnicodeCodec(codec))
        return true;
    return codec->toUnicode(*bytes) == text;
}

// The text of bytes in a codec, or false when the bytes are not exactly text in that codec.
bool decodeExactly(const QByteArray &bytes, QTextCodec *codec, bool byteOrderMark, QString *text)
{
    QTextCodec::ConverterState state;
    *text = codec->toUnicode(bytes.constData(), bytes.size(), &state);
    if (state.invalidChars != 0 || state.remainingChars != 0)
        return false;
    // The Unicode decoders flag every byte they cannot take; a byte-order mark they drop is
    // found before.
    if (isUnicodeCodec(codec))
        return true;
    QByteArray again;
    return encodeExactly(*text, codec, byteOrderMark, &again) && again == bytes;
}

QTextCodec *codecOf(const PageEncoding &encoding)
{
    QTextCodec *codec = encoding.codec.isEmpty() ? QTextCodec::codecForLocale()
                                                 : QTextCodec::codecForName(encoding.codec);
    return codec ? codec : QTextCodec::codecForName("UTF-8");
}

void decodePage(const QByteArray &bytes, QString *text, PageEncoding *encoding)
{
    *encoding = PageEncoding();
    if (QTextCodec *marked = QTextCodec::codecForUtfText(bytes, nullptr)) {
        if (decodeExactly(bytes, marked, true, text)) {
            encoding->codec = marked->name();
            encoding->byteOrderMark = true;
            return;
        }
    }
    if (!decodeExactly(bytes, codecOf(*encoding), false, text)) {
        encoding->codec = "windows-1252";
        if (!decodeExactly(bytes, QTextCodec::codecForName(encoding->codec), false, text)) {
            encoding->codec = "ISO-8859-1";
            *text = QTextCodec::codecForName(encoding->codec)->toUnicode(bytes);
        }
    }
}

// A symbolic link that points at no file would make the save create one wherever it points.
bool checkLinkTarget(const QByteArray &path, QString *error)
{
    struct stat info;
    if (::lstat(path.constData(), &info) != 0 || !S_ISLNK(info.st_mode))
        return true;
    if (::stat(path.constData(), &info) == 0)
        return true;
    const int saved = errno;
    failWith(error, saved == ENOENT ? QStringLiteral("c'est un lien symbolique vers un fichier "
                                                     "qui n'existe pas")
                                    : fileErrorText(saved, QString()));
    return false;
}

// A new hidden file in the folder of the file target, with a short name (".pluvo-" and six
// characters), so that the page's own name may be as long as the system allows (the name by
// which removeLeftoverWrites knows the files of a stopped write). -1 when none can be made.
int createTemporaryBeside(const QByteArray &target, QByteArray *name,
                          const QByteArray &prefix = QByteArrayLiteral("/.pluvo-"))
{
    const int slash = target.lastIndexOf('/');
    const QByteArray folder = slash > 0 ? target.left(slash) : slash == 0 ? "/" : ".";
    return createTemporaryFile(AT_FDCWD, folder + prefix, name);
}

// Gives the file fd the extended attributes of the file at path: its access control lists
// (the attributes system.posix_acl_*), its security labels and the user's own attributes.
// An attribute that the system does not let the program set is left out, as a changed owner
// is.
void copyAttributes(const QByteArray &path, int fd)
{
    ssize_t size = ::listxattr(path.constData(), nullptr, 0);
    if (size <= 0)
        return;
    QByteArray names(int(size), '\0');
    size = ::listxattr(path.constData(), names.data(), size_t(names.size()));
    if (size <= 0)
        return;
    names.truncate(int(size));
    for (const QByteArray &name : names.split('\0')) {
        if (name.isEmpty())
            continue;
        const ssize_t length = ::getxattr(path.constData(), name.constData(), nullptr, 0);
        if (length < 0)
            continue;
        QByteArray value(int(length), '\0');
        const ssize_t got =
            ::getxattr(path.constData(), name.constData(), value.data(), size_t(value.size()));
        if (got < 0)
            continue;
        ::fsetxattr(fd, name.constData(), value.constData(), size_t(got), 0);
    }
}

// The file that the path names, its symbolic links followed.
QByteArray resolvedPath(const QByteArray &path)
{
    char resolved[PATH_MAX];
    if (::realpath(path.constData(), resolved))
        return QByteArray(resolved);
    return path;
}

// Whether a write waits for its bytes to reach the disk before it returns.
enum class Flush
{
    Now,
    Later
};

// Writes the bytes to a new file of the folder, then renames it over the file: a failed write
// leaves the previous file whole. The new file keeps the owner, group, mode and extended
// attributes of the file it replaces where the system allows it, and reaches the disk before
// the rename unless the caller syncs the whole file system afterwards (Flush::Later).
bool writeThroughTemporary(const QByteArray &target, const QByteArray &bytes,
                           const struct stat *existing, QString *error, Flush flush = Flush::Now)
{
    QByteArray temporary;
    const int fd = createTemporaryBeside(target, &temporary);
    if (fd < 0)
        return failWith(error, fileErrorText(errno ? errno : EEXIST, QString()));
    if (existing) {
        // The owner first: changing it may clear the set-user and set-group bits.
        // Where the system refuses, the file keeps what it can: the group alone, or neither.
        if (::fchown(fd, existing->st_uid, existing->st_gid) != 0)
            (void)!::fchown(fd, uid_t(-1), existing->st_gid);
        copyAttributes(target, fd);
        (void)!::fchmod(fd, existing->st_mode & 07777);
    }
    if (!writeAll(fd, bytes) || (flush == Flush::Now && ::fsync(fd) != 0)) {
        const int saved = errno;
        ::close(fd);
        ::unlink(temporary.constData());
        return failWith(error, fileErrorText(saved, QString()));
    }
    if (::close(fd) != 0 || ::rename(temporary.constData(), target.constData()) != 0) {
        const int saved = errno;
        ::unlink(temporary.constData());
        return failWith(error, fileErrorText(saved, QString()));
    }
    return true;
}

// A file with several names (hard links) stays one file: it is written in place, after a copy
// of its previous bytes was put in a hidden file of its folder, which goes once the file holds
// the new bytes. Should writing in place fail, the previous bytes are written back; should
// that fail too, the copy stays and the reason names it.
bool writeInPlace(const QByteArray &target, const QByteArray &bytes, QString *error)
{
    const QString path = QFile::decodeName(target);
    QByteArray previous;
    struct stat info;
    int errorNumber = 0;
    if (!readFileBytes(path, &previous, &info, &errorNumber, error))
        return false;
    QByteArray backup;
    // The copy is the only whole text while the page is written in place: a name of its own,
    // which the removal of a stopped write's files never takes.
    const int copy = createTemporaryBeside(target, &backup, QByteArrayLiteral("/.pluvo-copie-"));
    if (copy < 0)
        return failWith(error, fileErrorText(errno ? errno : EEXIST, QString()));
    if (!writeAll(copy, previous) || ::fsync(copy) != 0) {
        const int saved = errno;
        ::close(copy);
        ::unlink(backup.constData());
        return failWith(error, fileErrorText(saved, QString()));
    }
    ::close(copy);
    const int fd = ::open(target.constData(), O_WRONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) {
        const int saved = errno;
        ::unlink(backup.constData());
        return failWith(error, fileErrorText(saved, QString()));
    }
    if (writeAll(fd, bytes, 0) && ::ftruncate(fd, off_t(bytes.size())) == 0 && ::fsync(fd) == 0) {
        ::close(fd);
        ::unlink(backup.constData());
        return true;
    }
    const int saved = errno;
    const bool restored = writeAll(fd, previous, 0) &&
                          ::ftruncate(fd, off_t(previous.size())) == 0 && ::fsync(fd) == 0;
    ::close(fd);
    if (restored) {
        ::unlink(backup.constData());
        return failWith(error, fileErrorText(saved, QString()));
    }
    return failWith(error, fileErrorText(saved, QString()) +
                               QStringLiteral(" ; le contenu précédent de la page est dans « ") +
                               QFile::decodeName(backup) + QStringLiteral(" »"));
}

// Writes a page file. A symbolic link is followed to the file it points at, unless
// followLinks is false: the file is then refused, so that a link never makes one page's save
// replace another file.
bool writeFileBytes(const QString &path, const QByteArray &bytes, PageStamp *stamp, QString *error,
                    bool followLinks = true, Flush flush = Flush::Now)
{
    const QByteArray encodedPath = QFile::encodeName(path);
    if (!checkLinkTarget(encodedPath, error))
        return false;
    struct stat existing;
    QByteArray target = encodedPath;
    if (::lstat(encodedPath.constData(), &existing) == 0 && S_ISLNK(existing.st_mode)) {
        if (!followLinks) {
            char link[PATH_MAX];
            const ssize_t length = ::readlink(encodedPath.constData(), link, sizeof link - 1);
            const QString to =
                length > 0 ? QFile::decodeName(QByteArray(link, int(length))) : QString();
            return failWith(error, QStringLiteral("c'est un lien symbolique vers « ") + to +
                                       QStringLiteral(" », qui n'est pas suivi"));
        }
        target = resolvedPath(encodedPath);
    }
    const bool found = ::stat(target.constData(), &existing) == 0;
    if (found && S_ISDIR(existing.st_mode))
        return failWith(error, fileErrorText(EISDIR, QString()));
    const bool replaces = found && S_ISREG(existing.st_mode);
    const bool written =
        replaces && existing.st_nlink > 1
            ? writeInPlace(target, bytes, error)
            : writeThroughTemporary(target, bytes, replaces ? &existing : nullptr, error, flush);
    if (!written)
        return false;
    if (stamp) {
        struct stat info;
        if (::stat(encodedPath.constData(), &info) == 0)
            setStamp(stamp, info, bytes);
        else
            *stamp = PageStamp();
    }
    return true;
}

QByteArray pageBytes(const QString &text, PageEncoding *encoding)
{
    const QString &onDisk = text;
    QByteArray bytes;
    if (encodeExactly(onDisk, codecOf(*encoding), encoding->byteOrderMark, &bytes))
        return bytes;
    encoding->codec = "UTF-8";
    encoding->byteOrderMark = true;
    encodeExactly(onDisk, codecOf(*encoding), true, &bytes);
    return bytes;
}

// How many bytes at the end of a start cut by a bound can be a character cut in two: the
// bytes of an incomplete UTF-8 sequence, or an incomplete unit (or a high surrogate) of the
// UTF-16 and UTF-32 that a byte-order mark names. Nothing else is ever left out.
int cutCharacterBytes(const QByteArray &bytes)
{
    const int n = bytes.size();
    const QTextCodec *marked = QTextCodec::codecForUtfText(bytes, nullptr);
    const int mib = marked ? marked->mibEnum() : 106;
    if (mib >= 1017 && mib <= 1019) // UTF-32
        return n % 4;
    if (mib >= 1013 && mib <= 1015) { // UTF-16
        int cut = n % 2;
        if (n - cut >= 2) {
            const uchar *s = reinterpret_cast<const uchar *>(bytes.constData()) + n - cut - 2;
            const ushort unit = mib == 1014 ? ushort(s[0] | s[1] << 8) : ushort(s[0] << 8 | s[1]);
            if (QChar::isHighSurrogate(unit))
                cut += 2;
        }
        return cut;
    }
    int continuation = 0;
    while (continuation < 3 && continuation < n &&
           (uchar(bytes.at(n - 1 - continuation)) & 0xC0) == 0x80)
        ++continuation;
    if (continuation == n)
        return 0;
    const uchar lead = uchar(bytes.at(n - 1 - continuation));
    const int length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
    return length > continuation + 1 ? continuation + 1 : 0;
}

// The start of a page, cut at maxBytes, decoded as the whole page would be: a character cut
// by the bound would make valid text look like bytes of another encoding, so the start is
// first read without the bytes of a last character the bound may have cut.
void decodePageStart(const QByteArray &bytes, qint64 maxBytes, QString *text,
                     PageEncoding *encoding)
{
    const int cut = bytes.size() < maxBytes ? 0 : cutCharacterBytes(bytes);
    if (cut > 0) {
        decodePage(bytes.left(bytes.size() - cut), text, encoding);
        if (encoding->codec.isEmpty() || encoding->byteOrderMark)
            return;
    }
    decodePage(bytes, text, encoding);
}

} // namespace

QString encodingName(const PageEncoding &encoding)
{
    const QString name = encoding.codec.isEmpty()
                             ? QString::fromLatin1(QTextCodec::codecForLocale()->name())
                             : QString::fromLatin1(encoding.codec);
    if (encoding.byteOrderMark)
        return name + QStringLiteral(" avec marque d'ordre des octets");
    return name;
}

QByteArray PageStamp::sizeAndTime() const
{
    return QByteArray::number(modified) + ' ' + QByteArray::number(size);
}

bool PageStamp::isSizeAndTime(const char *text, size_t length) const
{
    char made[48];
    const std::to_chars_result time = std::to_chars(made, made + 24, modified);
    *time.ptr = ' ';
    const std::to_chars_result bytes = std::to_chars(time.ptr + 1, made + sizeof made, size);
    return time.ec == std::errc() && bytes.ec == std::errc() &&
           size_t(bytes.ptr - made) == length && std::memcmp(made, text, length) == 0;
}

PageStore::PageStore(const QString &dir) : folder(dir) {}

QString PageStore::pathOf(const QString &title) const
{
    return folder + QLatin1Char('/') + title;
}

// What QDir::Files lets through (plain files and links to them, no hidden names), without
// QDir's stat of every entry when the entry's type is known: on a large wiki the listing is
// most of the opening time. found receives the name, when withStamps is set its stat, and the
// entry's type.
// With every set, hidden names and links that point nowhere are listed too.
template <typename Found>
static bool listFolder(const QString &folder, bool withStamps, Found found, bool every = false,
                       QByteArrayList *leftovers = nullptr)
{
    const QByteArray path = QFile::encodeName(folder.isEmpty() ? QStringLiteral(".") : folder);
    DIR *dir = opendir(path.constData());
    if (!dir)
        return false;
    while (const dirent *entry = readdir(dir)) {
        const char *name = entry->d_name;
        if (name[0] == '.' && (!every || name[1] == '\0' || (name[1] == '.' && name[2] == '\0'))) {
            if (leftovers && isLeftoverWriteName(name))
                leftovers->append(QByteArray(name));
            continue;
        }
        if (entry->d_type != DT_REG && entry->d_type != DT_LNK && entry->d_type != DT_UNKNOWN)
            continue;
        struct stat info;
        if (every && entry->d_type == DT_LNK) {
            if (fstatat(dirfd(dir), name, &info, 0) != 0)
                info.st_mode = S_IFLNK; // a link to nothing: copying it fails and says so
            else if (!S_ISREG(info.st_mode))
                continue;
        } else if (withStamps || entry->d_type != DT_REG) {
            if (fstatat(dirfd(dir), name, &info, 0) != 0 || !S_ISREG(info.st_mode))
                continue;
        }
        found(name, info, entry->d_type);
    }
    closedir(dir);
    return true;
}

bool PageStore::canList(QString *error) const
{
    errno = 0;
    DIR *dir =
        opendir(QFile::encodeName(folder.isEmpty() ? QStringLiteral(".") : folder).constData());
    if (!dir)
        return failWith(error, fileErrorText(errno, QStringLiteral("lecture impossible")));
    closedir(dir);
    return true;
}

QStringList PageStore::titles(int *skipped, QByteArrayList *leftovers) const
{
    QStringList titles;
    int invalid = 0;
    const bool utf8Locale = localeIsUtf8();
    listFolder(
        folder, false,
        [&titles, &invalid, utf8Locale](const char *name, const struct stat &, unsigned char) {
            QString title;
            if (pageTitleOfName(name, int(std::strlen(name)), utf8Locale, &title))
                titles.append(title);
            else
                ++invalid;
        },
        false, leftovers);
    if (skipped)
        *skipped = invalid;
    return titles;
}

bool PageStore::entries(QVector<Entry> *entries) const
{
    return listFolder(folder, true,
                      [entries](const char *name, const struct stat &info, unsigned char type) {
                          entries->append({QByteArray(name), stampOfInfo(info),
                                           type != DT_REG || info.st_nlink > 1});
                      });
}

bool PageStore::entryOf(const QByteArray &name, Entry *entry) const
{
    if (name.isEmpty() || name.startsWith('.') || name.contains('/'))
        return false;
    const QByteArray path =
        QFile::encodeName(folder.isEmpty() ? QStringLiteral(".") : folder) + '/' + name;
    struct stat link;
    struct stat info;
    if (::lstat(path.constData(), &link) != 0 || ::stat(path.constData(), &info) != 0 ||
        !S_ISREG(info.st_mode))
        return false;
    *entry = {name, stampOfInfo(info), S_ISLNK(link.st_mode) || info.st_nlink > 1};
    return true;
}

QString PageStore::symbolicLinkTarget(const QString &title) const
{
    if (folder.isEmpty() || !namesPageFile(title))
        return QString();
    const QByteArray path = QFile::encodeName(pathOf(title));
    struct stat info;
    if (::lstat(path.constData(), &info) != 0 || !S_ISLNK(info.st_mode))
        return QString();
    char link[PATH_MAX];
    const ssize_t length = ::readlink(path.constData(), link, sizeof link - 1);
    return length > 0 ? QFile::decodeName(QByteArray(link, int(length))) : QStringLiteral("");
}

PageStamp PageStore::stampOf(const QString &title) const
{
    struct stat info;
    if (!namesPageFile(title) || ::stat(QFile::encodeName(pathOf(title)).constData(), &info) != 0 ||
        !S_ISREG(info.st_mode))
        return PageStamp();
    return stampOfInfo(info);
}

bool PageStore::changedSince(const QString &title, PageStamp *stamp) const
{
    const QString path = pathOf(title);
    struct stat info;
    if (!namesPageFile(title) || ::stat(QFile::encodeName(path).constData(), &info) != 0 ||
        !S_ISREG(info.st_mode))
        return stamp->exists;
    if (!stamp->exists || info.st_size != stamp->size || quint64(info.st_dev) != stamp->device ||
        quint64(info.st_ino) != stamp->inode)
        return true;
    if (modifiedOf(info) == stamp->modified && changedOf(info) == stamp->changed)
        return false;
    // The same file of the same size, touched: its bytes tell, when they were hashed.
    if (stamp->hash.isEmpty() || info.st_size > maxPageReadSize)
        return true;
    QByteArray hash;
    if (!hashFile(path, &info, &hash) || hash != stamp->hash || info.st_size != stamp->size)
        return true;
    const QByteArray kept = stamp->hash;
    *stamp = stampOfInfo(info);
    stamp->hash = kept;
    return false;
}

PageRead PageStore::read(const QString &title, QString *text, PageEncoding *encoding,
                         PageStamp *stamp, QString *error) const
{
    text->clear();
    *encoding = PageEncoding();
    *stamp = PageStamp();
    if (folder.isEmpty() || !namesPageFile(title)) {
        failWith(error, noPageFileReason(title));
        return PageRead::NoPageFile;
    }
    QByteArray bytes;
    struct stat info;
    int errorNumber = 0;
    if (!readFileBytes(pathOf(title), &bytes, &info, &errorNumber, error)) {
        if (errorNumber == ENOENT)
            return PageRead::Missing;
        if (errorNumber == EFBIG)
            return PageRead::TooLarge;
        return errorNumber == EISDIR || errorNumber == ENOTDIR ? PageRead::NoPageFile
                                                               : PageRead::Unreadable;
    }
    decodePage(bytes, text, encoding);
    setStamp(stamp, info, bytes);
    return PageRead::Read;
}

bool PageStore::readText(const QString &title, QString *text, QString *error) const
{
    PageEncoding encoding;
    PageStamp stamp;
    return read(title, text, &encoding, &stamp, error) == PageRead::Read;
}

bool PageStore::readStart(const QString &title, qint64 maxBytes, QString *text) const
{
    text->clear();
    QByteArray bytes;
    if (folder.isEmpty() || !namesPageFile(title) ||
        !readRegularFile(pathOf(title), maxBytes, false, &bytes))
        return false;
    PageEncoding encoding;
    decodePageStart(bytes, maxBytes, text, &encoding);
    return true;
}

QString PageStore::textOfBytes(const QByteArray &bytes, PageEncoding *encoding)
{
    QString text;
    PageEncoding found;
    decodePage(bytes, &text, &found);
    if (encoding)
        *encoding = found;
    return text;
}

bool PageStore::readBytes(const QString &title, QByteArray *bytes, QString *error) const
{
    PageStamp stamp;
    return readBytes(title, bytes, &stamp, error);
}

bool PageStore::readBytes(const QString &title, QByteArray *bytes, PageStamp *stamp,
                          QString *error) const
{
    *stamp = PageStamp();
    bytes->clear();
    if (folder.isEmpty() || !namesPageFile(title))
        return failWith(error, noPageFileReason(title));
    struct stat info;
    int errorNumber = 0;
    if (!readFileBytes(pathOf(title), bytes, &info, &errorNumber, error))
        return false;
    *stamp = stampOfInfo(info);
    return true;
}

bool PageStore::write(const QString &title, const QString &text, PageEncoding *encoding,
                      PageStamp *stamp, QString *error) const
{
    if (folder.isEmpty() || !namesPageFile(title))
        return failWith(error, noPageFileReason(title));
    return writeFileBytes(pathOf(title), pageBytes(text, encoding), stamp, error);
}

bool PageStore::writeText(const QString &title, const QString &text, QString *error,
                          Links links) const
{
    if (folder.isEmpty() || !namesPageFile(title))
        return failWith(error, noPageFileReason(title));
    PageEncoding encoding;
    return writeFileBytes(pathOf(title), pageBytes(text, &encoding), nullptr, error,
                          links == Links::Follow);
}

bool PageStore::writeBytes(const QString &title, const QByteArray &bytes, PageStamp *stamp,
                           QString *error) const
{
    if (folder.isEmpty() || !namesPageFile(title))
        return failWith(error, noPageFileReason(title));
    return writeFileBytes(pathOf(title), bytes, stamp, error);
}

bool PageStore::writeBytesLater(const QString &title, const QByteArray &bytes, QString *error) const
{
    if (folder.isEmpty() || !namesPageFile(title))
        return failWith(error, noPageFileReason(title));
    return writeFileBytes(pathOf(title), bytes, nullptr, error, true, Flush::Later);
}

bool PageStore::remove(const QString &title, QString *error) const
{
    if (folder.isEmpty() || !namesPageFile(title))
        return failWith(error, noPageFileReason(title));
    const QByteArray path = QFile::encodeName(pathOf(title));
    struct stat info;
    if (::lstat(path.constData(), &info) != 0)
        return errno == ENOENT ? true : failWith(error, fileErrorText(errno, QString()));
    if (S_ISDIR(info.st_mode))
        return failWith(error, fileErrorText(EISDIR, QString()));
    if (::unlink(path.constData()) != 0 && errno != ENOENT)
        return failWith(error, fileErrorText(errno, QString()));
    return true;
}

bool PageStore::copyFilesTo(const QString &to, QString *error) const
{
    QStringList names;
    QHash<QString, mode_t> modeOf;
    const bool listed = listFolder(
        folder, true,
        [&](const char *name, const struct stat &info, unsigned char) {
            const QString decoded = QFile::decodeName(name);
            names.append(decoded);
            modeOf.insert(decoded, info.st_mode);
        },
        true);
    if (!listed)
        return failWith(error, fileErrorText(errno, QStringLiteral("lecture impossible")));
    sortTitles(names);
    for (const QString &name : qAsConst(names)) {
        const QString from = pathOf(name);
        const QString copy = to + QLatin1Char('/') + name;
        QByteArray bytes;
        struct stat info;
        int errorNumber = 0;
        QString reason;
        if (!readFileBytes(from, &bytes, &info, &errorNumber, &reason) ||
            !writeFileBytes(copy, bytes, nullptr, &reason))
            return failWith(error, QStringLiteral("copie de « ") + from +
                                       QStringLiteral(" » impossible : ") + reason);
        ::chmod(QFile::encodeName(copy).constData(), modeOf.value(name) & 07777);
    }
    return true;
}

bool PageStore::readRegularFile(const QString &path, qint64 maxSize, bool whole, QByteArray *bytes)
{
    struct stat info;
    int errorNumber = 0;
    return readFileBytes(path, bytes, &info, &errorNumber, nullptr, maxSize, whole);
}

qint64 PageStore::regularFileSize(const QString &path)
{
    struct stat info;
    if (path.isEmpty() || ::stat(QFile::encodeName(path).constData(), &info) != 0 ||
        !S_ISREG(info.st_mode))
        return -1;
    return qint64(info.st_size);
}

void PageStore::decode(const QByteArray &bytes, QString *text, PageEncoding *encoding)
{
    decodePage(bytes, text, encoding);
}

bool PageStore::encode(const QString &text, const PageEncoding &encoding, QByteArray *bytes)
{
    return encodeExactly(text, codecOf(encoding), encoding.byteOrderMark, bytes);
}

static bool failWithErrno(QString *error, int errorNumber)
{
    return failWith(error, fileErrorText(errorNumber, QString()));
}

bool PageStore::writeBytesUnsynced(const QString &title, const QByteArray &bytes,
                                   QString *error) const
{
    if (folder.isEmpty() || !namesPageFile(title))
        return failWith(error, noPageFileReason(title));
    const QByteArray path = QFile::encodeName(pathOf(title));
    if (!checkLinkTarget(path, error))
        return false;
    struct stat existing;
    if (::stat(path.constData(), &existing) != 0)
        return failWithErrno(error, errno);
    if (S_ISDIR(existing.st_mode))
        return failWithErrno(error, EISDIR);
    if (!S_ISREG(existing.st_mode))
        return failWith(error, QString::fromUtf8(notRegularReason));
    // A link to a page file: the file it points at is written, as a save does.
    char resolved[PATH_MAX];
    if (!::realpath(path.constData(), resolved))
        return failWithErrno(error, errno);
    const QByteArray target(resolved);
    if (::access(target.constData(), W_OK) != 0)
        return failWithErrno(error, errno);
    // A page with several names stays one file, as a save keeps it.
    if (existing.st_nlink > 1)
        return writeInPlace(target, bytes, error);
    return writeThroughTemporary(target, bytes, &existing, error, Flush::Later);
}

bool PageStore::syncPages(const QStringList &titles, QString *error) const
{
    QVector<QByteArray> files;
    QVector<QByteArray> folders{QFile::encodeName(folder.isEmpty() ? QStringLiteral(".") : folder)};
    files.reserve(titles.size());
    for (const QString &title : titles) {
        if (folder.isEmpty() || !namesPageFile(title))
            return failWith(error, noPageFileReason(title));
        // The file written for a link to a page file is the file it points at.
        char resolved[PATH_MAX];
        if (!::realpath(QFile::encodeName(pathOf(title)).constData(), resolved))
            return failWithErrno(error, errno);
        const QByteArray file(resolved);
        const int slash = file.lastIndexOf('/');
        folders.append(slash > 0 ? file.left(slash) : QByteArray("/"));
        files.append(file);
    }
    return syncFiles(files, folders) || failWithErrno(error, errno);
}

QString PageStore::movingName()
{
    return QStringLiteral(".pluvo-deplacement");
}

bool PageStore::movePage(const QString &from, const QString &to, QString *error) const
{
    if (folder.isEmpty() || !namesPageFile(from))
        return failWith(error, noPageFileReason(from));
    if (!namesPageFile(to))
        return failWith(error, noPageFileReason(to));
    const QByteArray source = QFile::encodeName(pathOf(from));
    const QByteArray target = QFile::encodeName(pathOf(to));
    struct stat sourceInfo;
    if (::lstat(source.constData(), &sourceInfo) != 0)
        return failWithErrno(error, errno);
    struct stat targetInfo;
    if (from != to && ::lstat(target.constData(), &targetInfo) == 0 &&
        targetInfo.st_dev == sourceInfo.st_dev && targetInfo.st_ino == sourceInfo.st_ino) {
        // The same file under a name that differs only in case: renaming one name to the other
        // would do nothing.
        const QByteArray moving = QFile::encodeName(pathOf(movingName()));
        if (!renameNoReplace(source, moving))
            return failWithErrno(error, errno);
        if (::rename(moving.constData(), target.constData()) != 0) {
            const int saved = errno;
            ::rename(moving.constData(), source.constData());
            return failWithErrno(error, saved);
        }
        return true;
    }
    return renameNoReplace(source, target) || failWithErrno(error, errno);
}
