/*
 * Turns page files into text and back, keeping their encoding and noticing changes made by others.
 * Reads go through readBytes, which accepts regular files alone, then decodePage, which picks an
 * encoding; carriage returns are then dropped, while the stamp keeps a hash of the raw bytes.
 * Saves run the other way: pageBytes encodes, falling back to UTF-8, and writeBytes replaces the
 * file through a temporary one. A caller keeps the PageEncoding and PageFileStamp filled by
 * readPageFile and hands them back to writePageFile and pageFileChanged. Nothing is remembered
 * here between calls.
 */
#include "editor/pagefile.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QTextCodec>
#include <QTextStream>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

bool namesPageFile(const QString &title)
{
    // The leading dot rules out "." and ".." as well as hidden files, so a title cannot name the
    // folder itself or its parent.
    if (title.isEmpty() || title.startsWith(QLatin1Char('.')))
        return false;
    // A slash would lead into another folder, and a null character would end the path early in
    // system calls, which take C strings.
    if (title.contains(QLatin1Char('/')) || title.contains(QChar::Null))
        return false;
#ifdef Q_OS_WIN
    if (title.contains(QLatin1Char('\\')))
        return false;
#endif
    return true;
}

QString pageFilePath(const QString &dir, const QString &title)
{
    return dir + QLatin1Char('/') + title;
}

QString fileErrorText(int errorNumber, const QString &fallback)
{
    // An unlisted number, zero included, gives the fallback. writeBytes sets errno to 0 before its
    // Qt operations so that a failure without a system error ends up with Qt's own text.
    switch (errorNumber) {
    case ENOENT:
        return QStringLiteral("le dossier ou le fichier n'existe pas");
    case EACCES:
    case EPERM:
        return QStringLiteral("permission refusée");
    case ENOSPC:
        return QStringLiteral("plus de place sur le disque");
    case EDQUOT:
        return QStringLiteral("quota de disque dépassé");
    case EFBIG:
        return QStringLiteral("fichier trop grand pour le disque");
    case EISDIR:
        return QStringLiteral("c'est un dossier");
    case ENOTDIR:
        return QStringLiteral("un élément du chemin n'est pas un dossier");
    case EROFS:
        return QStringLiteral("système de fichiers en lecture seule");
    case ENAMETOOLONG:
        return QStringLiteral("nom de fichier trop long");
    case EIO:
        return QStringLiteral("erreur d'entrée-sortie");
    case EMFILE:
    case ENFILE:
        return QStringLiteral("trop de fichiers ouverts");
    case EBUSY:
    case ETXTBSY:
        return QStringLiteral("fichier occupé");
    case EEXIST:
        return QStringLiteral("le fichier existe déjà");
    case ELOOP:
        return QStringLiteral("trop de liens symboliques");
    default:
        break;
    }
    if (!fallback.isEmpty())
        return fallback;
    return QStringLiteral("erreur inconnue");
}

static void setError(QString *error, const QString &text)
{
    if (error)
        *error = text;
}

// Why a file did not open. Qt refuses a folder without a system call, so errno would not tell.
static QString openErrorText(const QString &path, const QFileDevice &file)
{
    // errno is kept first because isDir asks the system too and may change it.
    const int saved = errno;
    if (QFileInfo(path).isDir())
        return fileErrorText(EISDIR, QString());
    return fileErrorText(saved, file.errorString());
}

static const char *notRegularReason = "ce n'est pas un fichier ordinaire";

static QByteArray hashOf(const QByteArray &bytes)
{
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha1);
}

// Both info and bytes must describe the same state of the file, since pageFileChanged compares
// size and time before it looks at the hash.
static void setStamp(PageFileStamp *stamp, const struct stat &info, const QByteArray &bytes)
{
    stamp->exists = true;
    stamp->size = info.st_size;
    // Widened to 64 bits before multiplying; 2 s and 5 ns give 2000000005. pageFileChanged builds
    // its time by the same formula, and the two must stay alike.
    stamp->modified = qint64(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
    stamp->hash = hashOf(bytes);
}

// Reads a regular file, at most maxSize bytes of it (all of it when maxSize is negative): a
// larger file is refused when whole is set, else only its beginning is read. Opening without
// blocking keeps a FIFO or a device from holding the program before its type is known.
static bool readBytes(const QString &path, QByteArray *bytes, struct stat *info, int *errorNumber,
                      QString *error, qint64 maxSize = -1, bool whole = true)
{
    bytes->clear();
    const int fd =
        ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        *errorNumber = errno;
        // A socket does not open at all.
        struct stat other;
        // A folder keeps its own error number here, because readPageFile tells cases apart by that
        // number. Zero stands for a refusal that has no errno.
        if (*errorNumber != ENOENT && ::stat(QFile::encodeName(path).constData(), &other) == 0 &&
            !S_ISREG(other.st_mode) && !S_ISDIR(other.st_mode)) {
            *errorNumber = 0;
            setError(error, QString::fromUtf8(notRegularReason));
            return false;
        }
        setError(error, fileErrorText(*errorNumber, QString()));
        return false;
    }
    if (::fstat(fd, info) != 0) {
        *errorNumber = errno;
        ::close(fd);
        setError(error, fileErrorText(*errorNumber, QString()));
        return false;
    }
    // The type is taken from the open descriptor, so it belongs to the very file being read even
    // if the path is replaced meanwhile.
    if (!S_ISREG(info->st_mode)) {
        *errorNumber = S_ISDIR(info->st_mode) ? EISDIR : 0;
        ::close(fd);
        setError(error, *errorNumber ? fileErrorText(EISDIR, QString())
                                     : QString::fromUtf8(notRegularReason));
        return false;
    }
    // QByteArray is indexed by int, so even without a bound at most 2147483646 bytes are read.
    const qint64 limit = maxSize < 0 ? qint64(INT_MAX) - 1 : std::min<qint64>(maxSize, INT_MAX - 1);
    if (whole && maxSize >= 0 && qint64(info->st_size) > maxSize) {
        *errorNumber = EFBIG;
        ::close(fd);
        setError(error, QStringLiteral("fichier trop grand"));
        return false;
    }
    // The reported size only sizes the buffer; the loop below goes on to the end of the file, so a
    // file that reports size 0 but has content is read too.
    if (info->st_size > 0)
        bytes->reserve(int(std::min<qint64>(info->st_size, limit)));
    char buffer[65536];
    // With maxSize 100000 the first read asks for 65536 bytes and, if it gets them all, the next
    // for 34464, so the limit is never passed.
    while (bytes->size() < limit) {
        const ssize_t got =
            ::read(fd, buffer, size_t(std::min<qint64>(sizeof buffer, limit - bytes->size())));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            *errorNumber = errno;
            ::close(fd);
            // A partial read must not pass for the content of the file.
            bytes->clear();
            setError(error, fileErrorText(*errorNumber, QString()));
            return false;
        }
        if (got == 0)
            break;
        bytes->append(buffer, int(got));
    }
    // Only a file read to its end is whole: one that grew past the bound is refused.
    if (whole && bytes->size() == limit) {
        // One more byte tells a file that ends exactly at the limit from one that goes on.
        char more;
        ssize_t got;
        while ((got = ::read(fd, &more, 1)) < 0 && errno == EINTR) {
        }
        if (got > 0) {
            *errorNumber = EFBIG;
            ::close(fd);
            bytes->clear();
            setError(error, QStringLiteral("fichier trop grand"));
            return false;
        }
    }
    ::close(fd);
    return true;
}

bool readRegularFile(const QString &path, qint64 maxSize, bool whole, QByteArray *bytes)
{
    // The error number and the file details are dropped; setError accepts the null error.
    struct stat info;
    int errorNumber = 0;
    return readBytes(path, bytes, &info, &errorNumber, nullptr, maxSize, whole);
}

static bool isUnicodeCodec(const QTextCodec *codec)
{
    // The number stays the same whichever alias the codec was asked for by. For these codecs the
    // two functions below rely on the converter's own error counts and skip the round trip.
    const int mib = codec->mibEnum();
    return mib == 106 || (mib >= 1013 && mib <= 1019);
}

// The bytes of a text in a codec, or false when the codec cannot represent it exactly.
static bool encodeExactly(const QString &text, QTextCodec *codec, bool byteOrderMark,
                          QByteArray *bytes)
{
    QString whole = text;
    if (byteOrderMark)
        whole.prepend(QChar(QChar::ByteOrderMark));
    // IgnoreHeader keeps the codec from writing a byte-order mark of its own, so the bytes hold
    // one only when it was prepended above.
    QTextCodec::ConverterState state{QTextCodec::IgnoreHeader};
    *bytes = codec->fromUnicode(whole.constData(), whole.size(), &state);
    if (state.invalidChars != 0 || state.remainingChars != 0)
        return false;
    if (isUnicodeCodec(codec))
        return true;
    // Other codecs may put a similar character in place of one they lack without counting it as
    // invalid; decoding again shows the difference.
    return codec->toUnicode(*bytes) == text;
}

// The text of bytes in a codec, or false when the bytes are not exactly text in that codec.
static bool decodeExactly(const QByteArray &bytes, QTextCodec *codec, bool byteOrderMark,
                          QString *text)
{
    QTextCodec::ConverterState state;
    *text = codec->toUnicode(bytes.constData(), bytes.size(), &state);
    // Remaining characters mean the bytes stop inside a character, such as a UTF-8 text ending in
    // C3, the first half of "é".
    if (state.invalidChars != 0 || state.remainingChars != 0)
        return false;
    // The Unicode decoders flag every byte they cannot take; a byte-order mark they drop is
    // found before.
    if (isUnicodeCodec(codec))
        return true;
    // A byte without a character in the codec would not come back the same, so the round trip
    // finds it and a later save cannot alter it.
    QByteArray again;
    return encodeExactly(*text, codec, byteOrderMark, &again) && again == bytes;
}

static QTextCodec *codecOf(const PageEncoding &encoding)
{
    // An unknown name falls back to UTF-8, which Qt always has, so callers need no null check.
    QTextCodec *codec = encoding.codec.isEmpty() ? QTextCodec::codecForLocale()
                                                 : QTextCodec::codecForName(encoding.codec);
    return codec ? codec : QTextCodec::codecForName("UTF-8");
}

static void decodePage(const QByteArray &bytes, QString *text, PageEncoding *encoding)
{
    *encoding = PageEncoding();
    // A mark decides only if the rest of the bytes fit its encoding; otherwise they are tried like
    // unmarked ones.
    if (QTextCodec *marked = QTextCodec::codecForUtfText(bytes, nullptr)) {
        if (decodeExactly(bytes, marked, true, text)) {
            encoding->codec = marked->name();
            encoding->byteOrderMark = true;
            return;
        }
    }
    // In a UTF-8 locale a lone byte E9 fails here, then reads as "é" in Windows-1252 and encodes
    // back to E9, so that codec is kept for the save.
    if (!decodeExactly(bytes, codecOf(*encoding), false, text)) {
        encoding->codec = "windows-1252";
        if (!decodeExactly(bytes, QTextCodec::codecForName(encoding->codec), false, text)) {
            // ISO-8859-1 gives each byte the character of the same value, so this last step cannot
            // fail or lose a byte.
            encoding->codec = "ISO-8859-1";
            *text = QTextCodec::codecForName(encoding->codec)->toUnicode(bytes);
        }
    }
}

QString encodingName(const PageEncoding &encoding)
{
    const QString name = encoding.codec.isEmpty()
                             ? QString::fromLatin1(QTextCodec::codecForLocale()->name())
                             : QString::fromLatin1(encoding.codec);
    if (encoding.byteOrderMark)
        return name + QStringLiteral(" avec marque d'ordre des octets");
    return name;
}

bool readTextFile(const QString &path, QString *text, QString *error)
{
    text->clear();
    QByteArray bytes;
    struct stat info;
    int errorNumber = 0;
    if (!readBytes(path, &bytes, &info, &errorNumber, error))
        return false;
    // The encoding found is not handed back, so writeTextFile will not reuse it.
    PageEncoding encoding;
    decodePage(bytes, text, &encoding);
    text->remove(QLatin1Char('\r'));
    return true;
}

bool pageFileChanged(const QString &path, PageFileStamp *stamp)
{
    struct stat info;
    // A file that is gone, or is no longer a regular one, is a change only if the stamp had seen
    // one.
    if (::stat(QFile::encodeName(path).constData(), &info) != 0 || !S_ISREG(info.st_mode))
        return stamp->exists;
    if (!stamp->exists || info.st_size != stamp->size)
        return true;
    const qint64 modified = qint64(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
    // Same size and same time count as unchanged without reading the bytes.
    if (modified == stamp->modified)
        return false;
    QByteArray bytes;
    int errorNumber = 0;
    // A file that cannot be read is reported as changed, the cautious answer. readBytes also
    // refills info, so its time goes with the bytes hashed.
    if (!readBytes(path, &bytes, &info, &errorNumber, nullptr) || hashOf(bytes) != stamp->hash)
        return true;
    // With the new time stored, the next check stops at the time comparison instead of reading the
    // file again.
    setStamp(stamp, info, bytes);
    return false;
}

PageRead readPageFile(const QString &dir, const QString &title, QString *text,
                      PageEncoding *encoding, PageFileStamp *stamp, QString *error)
{
    text->clear();
    *encoding = PageEncoding();
    *stamp = PageFileStamp();
    if (dir.isEmpty() || !namesPageFile(title)) {
        setError(error, noPageFileReason(title));
        return PageRead::NoPageFile;
    }
    QByteArray bytes;
    struct stat info;
    int errorNumber = 0;
    if (!readBytes(pageFilePath(dir, title), &bytes, &info, &errorNumber, error)) {
        // A symbolic link to nothing also gives ENOENT and reads as a new page; the save then
        // refuses it in checkLinkTarget.
        if (errorNumber == ENOENT)
            return PageRead::Missing;
        return errorNumber == EISDIR || errorNumber == ENOTDIR ? PageRead::NoPageFile
                                                               : PageRead::Unreadable;
    }
    decodePage(bytes, text, encoding);
    text->remove(QLatin1Char('\r'));
    // The hash covers the bytes as they are on disk, before decoding, because pageFileChanged
    // compares raw bytes.
    setStamp(stamp, info, bytes);
    return PageRead::Read;
}

// A symbolic link that points at no file would make the save create one wherever it points.
static bool checkLinkTarget(const QByteArray &path, QString *error)
{
    struct stat info;
    // lstat looks at the link itself and stat below at its target. A path that does not exist yet
    // passes, since the save may create it.
    if (::lstat(path.constData(), &info) != 0 || !S_ISLNK(info.st_mode))
        return true;
    if (::stat(path.constData(), &info) == 0)
        return true;
    const int saved = errno;
    setError(error, saved == ENOENT ? QStringLiteral("c'est un lien symbolique vers un fichier "
                                                     "qui n'existe pas")
                                    : fileErrorText(saved, QString()));
    return false;
}

static bool writeBytes(const QString &path, const QByteArray &bytes, PageFileStamp *stamp,
                       QString *error)
{
    const QByteArray encodedPath = QFile::encodeName(path);
    if (!checkLinkTarget(encodedPath, error))
        return false;
    struct stat existing;
    // Taken before the save, as the owner and mode of the old file are lost once it is replaced.
    const bool replaces =
        ::stat(encodedPath.constData(), &existing) == 0 && S_ISREG(existing.st_mode);
    QSaveFile file(path);
    errno = 0;
    if (!file.open(QIODevice::WriteOnly)) {
        setError(error, openErrorText(path, file));
        return false;
    }
    // The temporary file is a new one with the owner and mode of a new file; after the rename
    // these would replace those of the page.
    if (replaces) {
        // The owner first: changing it may clear the set-user and set-group bits.
        // Where the system refuses, the file keeps what it can: the group alone, or neither.
        const bool ownerKept = ::fchown(file.handle(), existing.st_uid, existing.st_gid) == 0 ||
                               ::fchown(file.handle(), uid_t(-1), existing.st_gid) == 0;
        // The mask drops the file type and keeps the permission and special bits: 0100644 becomes
        // 0644.
        const bool modeKept = ::fchmod(file.handle(), existing.st_mode & 07777) == 0;
        Q_UNUSED(ownerKept)
        Q_UNUSED(modeKept)
    }
    errno = 0;
    // write may only fill Qt's buffer; flush hands the bytes to the system, so a full disk shows
    // up here, before the old file is touched.
    if (file.write(bytes) != bytes.size() || !file.flush()) {
        const int saved = errno;
        const QString reason = fileErrorText(saved, file.errorString());
        file.cancelWriting();
        setError(error, reason);
        return false;
    }
    errno = 0;
    // The rename happens here; on each earlier return the previous file is still in place.
    if (!file.commit()) {
        setError(error, fileErrorText(errno, file.errorString()));
        return false;
    }
    if (stamp) {
        // Size and time are read after the rename, when the path leads to the new file. If that
        // fails, the empty stamp makes pageFileChanged report a change once a file is found.
        struct stat info;
        if (::stat(encodedPath.constData(), &info) == 0)
            setStamp(stamp, info, bytes);
        else
            *stamp = PageFileStamp();
    }
    return true;
}

static QByteArray pageBytes(const QString &text, PageEncoding *encoding)
{
#ifdef Q_OS_WIN
    QString onDisk = text;
    // Readers drop carriage returns, so the text has bare line feeds and this gives the usual
    // Windows line ends.
    onDisk.replace(QLatin1Char('\n'), QLatin1String("\r\n"));
#else
    const QString &onDisk = text;
#endif
    QByteArray bytes;
    if (encodeExactly(onDisk, codecOf(*encoding), encoding->byteOrderMark, &bytes))
        return bytes;
    // A "€" in an ISO-8859-1 page ends up here and is written as EF BB BF E2 82 AC. The mark lets
    // decodePage recognise UTF-8 whatever the locale, and the changed encoding makes later saves
    // keep it.
    encoding->codec = "UTF-8";
    encoding->byteOrderMark = true;
    encodeExactly(onDisk, codecOf(*encoding), true, &bytes);
    return bytes;
}

static bool writeEncoded(const QString &path, const QString &text, QTextCodec *codec, bool bom,
                         QString *error)
{
    PageEncoding encoding;
    // An empty name stands for the locale's encoding, which codecOf looks up.
    encoding.codec = codec ? codec->name() : QByteArray();
    encoding.byteOrderMark = bom;
    return writeBytes(path, pageBytes(text, &encoding), nullptr, error);
}

bool writeTextFile(const QString &path, const QString &text, QString *error)
{
    return writeEncoded(path, text, nullptr, false, error);
}

bool writeUtf8File(const QString &path, const QString &text, QString *error)
{
    return writeEncoded(path, text, QTextCodec::codecForName("UTF-8"), false, error);
}

QString noPageFileReason(const QString &title)
{
    if (namesPageFile(title))
        return QString();
    // ".notes" gets the reason about hidden files; ".", ".." and "a/b" get the general one below.
    if (title.startsWith(QLatin1Char('.')) && title != QLatin1String(".") &&
        title != QLatin1String("..") && !title.contains(QLatin1Char('/')))
        return QStringLiteral("un titre ne peut pas commencer par un point (le fichier serait "
                              "caché)");
    return QStringLiteral("ce titre ne désigne pas un fichier du dossier du wiki");
}

bool readPage(const QString &dir, const QString &title, QString *text, QString *error)
{
    PageEncoding encoding;
    PageFileStamp stamp;
    // A missing page gives false just like an unreadable one; callers that must tell them apart
    // need readPageFile.
    return readPageFile(dir, title, text, &encoding, &stamp, error) == PageRead::Read;
}

bool writePage(const QString &dir, const QString &title, const QString &text, QString *error)
{
    // Starts from the locale's encoding, whatever the existing file uses; writePageFile is the one
    // that can keep it.
    PageEncoding encoding;
    return writePageFile(dir, title, text, &encoding, nullptr, error);
}

bool writePageFile(const QString &dir, const QString &title, const QString &text,
                   PageEncoding *encoding, PageFileStamp *stamp, QString *error)
{
    // Checked before the path is built, so that a title cannot direct the write to another folder.
    if (dir.isEmpty() || !namesPageFile(title)) {
        setError(error, noPageFileReason(title));
        return false;
    }
    return writeBytes(pageFilePath(dir, title), pageBytes(text, encoding), stamp, error);
}
