/*
 * Manages the files attached to wiki pages, kept in one folder inside the wiki. Names are cleaned
 * or refused, turned into an address for the page markup, and read back from that address;
 * attachmentNameRefusal is the check shared by adding, locating and reading back. addAttachment
 * writes a hidden temporary file and renames it to the first free numbered name, so an existing
 * attachment is not replaced. copyAttachments carries the folder over to another wiki and goes on
 * past the files that fail. Errors are handed back as French text for the user.
 */
#include "core/attachments.h"

#include "core/fileerror.h"
#include "core/filesystem.h"
#include "core/pagestore.h"
#include "core/titles.h"

#include <QFile>
#include <QRegularExpression>
#include <QSaveFile>
#include <QUrl>

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Room kept in a file name for the number that makes it unique ("-999").
const int numberRoom = 8;

// The category adds the controls from U+0080 to U+009F to the ASCII ones.
bool isControl(QChar c)
{
    return c.unicode() < 0x20 || c.unicode() == 0x7f || c.category() == QChar::Other_Control;
}

// The name cut at its last dot: "photo" and ".png"; a name without one, or only a leading one,
// has no extension.
void splitName(const QString &name, QString *stem, QString *extension)
{
    // "archive.tar.gz" gives "archive.tar" and ".gz"; the extension keeps its dot, so joining the
    // two parts restores the name.
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot <= 0) {
        *stem = name;
        extension->clear();
        return;
    }
    *stem = name.left(dot);
    *extension = name.mid(dot);
}

// The limit on file names is in bytes, not in characters: "é" takes two in UTF-8.
int encodedLength(const QString &name)
{
    return QFile::encodeName(name).size();
}

// Whether the path names a folder itself (not a symbolic link to one).
bool isRealFolder(const QByteArray &path, struct stat *info)
{
    return ::lstat(path.constData(), info) == 0 && S_ISDIR(info->st_mode);
}

QString notFolderReason(const QString &path)
{
    return QStringLiteral("« ") + path +
           QStringLiteral(" » n'est pas un dossier (un fichier ou un lien symbolique porte "
                          "déjà ce nom)");
}

// The folder of files at path, made when missing; a file or a link of that name is refused,
// so that nothing is written outside the wiki. made tells whether it was made now.
bool ensureFolder(const QString &path, bool *made, QString *error)
{
    const QByteArray encoded = QFile::encodeName(path);
    struct stat info;
    *made = false;
    if (isRealFolder(encoded, &info))
        return true;
    // Something that is not a real folder holds the name; past this test, the path was missing a
    // moment ago.
    if (::lstat(encoded.constData(), &info) == 0)
        return failWith(error, notFolderReason(path));
    if (::mkdir(encoded.constData(), 0777) != 0) {
        // Another program may have made the folder since the check above. It is accepted if it is
        // a real one, and made stays false.
        if (errno == EEXIST && isRealFolder(encoded, &info))
            return true;
        return failWith(error, QStringLiteral("création du dossier « ") + path +
                                   QStringLiteral(" » impossible : ") +
                                   fileErrorText(errno, QString()));
    }
    *made = true;
    return true;
}

// A new hidden file in the folder open as folderFd, open for writing; -1 when none can be
// made. name receives its name.
int createTemporaryIn(int folderFd, QByteArray *name)
{
    return createTemporaryFile(folderFd, QByteArrayLiteral(".pluvo-"), name);
}

// Renames from to to inside the folder open as folderFd, unless something is at to (EEXIST).
bool renameInFolder(int folderFd, const QByteArray &from, const QByteArray &to)
{
    // The kernel checks and renames in a single step, so a file created at the same moment by
    // another program is not overwritten.
    if (::renameat2(folderFd, from.constData(), folderFd, to.constData(), RENAME_NOREPLACE) == 0)
        return true;
    // File systems that cannot refuse to replace.
    if (errno != EINVAL && errno != ENOSYS)
        return false;
    struct stat info;
    // Links are not followed, so even a link that leads nowhere counts as a name in use. A
    // successful call does not set errno, hence the EEXIST set by hand: addAttachment relies on it
    // to try the next number.
    if (::fstatat(folderFd, to.constData(), &info, AT_SYMLINK_NOFOLLOW) == 0) {
        errno = EEXIST;
        return false;
    }
    return ::renameat(folderFd, from.constData(), folderFd, to.constData()) == 0;
}

bool sameFolder(const QString &a, const QString &b)
{
    // Device and inode identify a folder however its path is written, through a link included. If
    // either path cannot be read, the folders count as different.
    struct stat first, second;
    return ::stat(QFile::encodeName(a).constData(), &first) == 0 &&
           ::stat(QFile::encodeName(b).constData(), &second) == 0 &&
           first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

} // namespace

QString attachmentsFolderName()
{
    return QStringLiteral("fichiers");
}

QString attachmentsFolder(const QString &dir)
{
    return dir + QLatin1Char('/') + attachmentsFolderName();
}

QString attachmentNameRefusal(const QString &name)
{
    // An empty answer means the name is accepted; control characters are ruled out first, then the
    // rules for new page titles apply.
    for (const QChar c : name) {
        if (isControl(c))
            return QStringLiteral("le nom contient un caractère de contrôle");
    }
    return newPageTitleRefusal(name);
}

QString cleanAttachmentName(const QString &name)
{
    QString clean;
    clean.reserve(name.size());
    // Replaced one for one rather than removed: "a/b\c.png" becomes "a_b_c.png".
    for (const QChar c : name)
        clean +=
            isControl(c) || c == QLatin1Char('/') || c == QLatin1Char('\\') ? QLatin1Char('_') : c;
    // A leading dot would make the file hidden, and copyAttachments leaves hidden files out.
    while (clean.startsWith(QLatin1Char('.')))
        clean.remove(0, 1);
    // Names made only of dots or blanks have nothing left to show; otherwise the blanks are kept
    // as they are.
    if (clean.trimmed().isEmpty())
        clean = QStringLiteral("fichier");
    QString stem, extension;
    splitName(clean, &stem, &extension);
    // Only the stem is shortened below, so a very long extension could keep the name from ever
    // fitting; it is dropped.
    if (encodedLength(extension) > maxFileNameBytes / 2)
        extension.clear();
    // Leaves 8 bytes for the suffix of numberedAttachmentName, whose longest, "-9999", takes 5.
    // The length is measured again after each cut because characters differ in encoded size. The
    // low half of a surrogate pair takes its high half with it when the stem has more than two
    // units.
    while (encodedLength(stem + extension) > maxFileNameBytes - numberRoom && stem.size() > 1)
        stem.chop(stem.at(stem.size() - 1).isLowSurrogate() && stem.size() > 2 ? 2 : 1);
    return stem + extension;
}

QString pastedImageName(const QString &title, const QDateTime &when)
{
    const QString stamp = when.toString(QStringLiteral("yyyyMMdd-HHmmss"));
    const QString extension = QStringLiteral(".png");
    // The date takes 15 characters, the hyphen 1 and ".png" 4, so the title gets 20 bytes less
    // than the limit left by numberRoom.
    QString stem = cleanAttachmentName(title);
    // The title is cut, never the date.
    while (encodedLength(stem + QLatin1Char('-') + stamp + extension) >
               maxFileNameBytes - numberRoom &&
           stem.size() > 1)
        stem.chop(stem.at(stem.size() - 1).isLowSurrogate() && stem.size() > 2 ? 2 : 1);
    return stem + QLatin1Char('-') + stamp + extension;
}

QString numberedAttachmentName(const QString &name, int n)
{
    // The first copy keeps the plain name and the second is number 2: "photo.png", then
    // "photo-2.png".
    if (n <= 1)
        return name;
    QString stem, extension;
    splitName(name, &stem, &extension);
    return stem + QLatin1Char('-') + QString::number(n) + extension;
}

QString attachmentSource(const QString &name)
{
    // ASCII signs left as they are, besides letters and digits. The double quote, "<" and "&" are
    // not among them, so the address can go straight into a double-quoted attribute; nor is "%",
    // which would be confused with an escape when read back.
    static const QByteArray kept = QByteArrayLiteral("-._~!$'()*+,;=@");
    QString source = attachmentsFolderName() + QLatin1Char('/');
    for (int i = 0; i < name.size(); ++i) {
        const QChar c = name.at(i);
        const ushort u = c.unicode();
        const bool ascii = u < 0x80;
        // Accented letters stay readable, while blanks, invisible characters and lone surrogates
        // are encoded: "été 1.png" gives "fichiers/été%201.png".
        const bool keep =
            ascii ? (QChar::isLetterOrNumber(u) || kept.contains(char(u)))
                  : !(c.isSpace() || isControl(c) || c.category() == QChar::Other_Format ||
                      c.category() == QChar::Other_NotAssigned ||
                      (c.isSurrogate() && !(c.isHighSurrogate() && i + 1 < name.size() &&
                                            name.at(i + 1).isLowSurrogate())));
        if (keep) {
            source += c;
            // A high surrogate is kept only when its low half follows, so the next index exists.
            if (c.isHighSurrogate())
                source += name.at(++i);
            continue;
        }
        QString one(c);
        if (c.isHighSurrogate() && i + 1 < name.size())
            one += name.at(++i);
        // Each UTF-8 byte is written as an escape: a no-break space, U+00A0, becomes "%C2%A0".
        source += QString::fromLatin1(one.toUtf8().toPercentEncoding());
    }
    return source;
}

QString attachmentImageMarkup(const QString &name)
{
    return QStringLiteral("<img src=\"") + attachmentSource(name) + QStringLiteral("\">");
}

QString attachmentLinkMarkup(const QString &name)
{
    // The address is already free of special characters, but the visible name is not: for
    // "a&b.pdf", the address holds "a%26b.pdf" and the text an escaped ampersand.
    return QStringLiteral("<a href=\"") + attachmentSource(name) + QStringLiteral("\">") +
           name.toHtmlEscaped() + QStringLiteral("</a>");
}

QString attachmentNameOfSource(const QString &source)
{
    const QString prefix = attachmentsFolderName() + QLatin1Char('/');
    if (!source.startsWith(prefix))
        return QString();
    // Decoding comes before the check, so that "%0A" is refused as the line break it stands for. A
    // null string tells the caller that the source is not an attachment.
    const QString name = QUrl::fromPercentEncoding(source.mid(prefix.size()).toUtf8());
    if (!attachmentNameRefusal(name).isEmpty())
        return QString();
    return name;
}

QString attachmentPath(const QString &dir, const QString &name, QString *error)
{
    const QString refusal = attachmentNameRefusal(name);
    if (!refusal.isEmpty()) {
        failWith(error, QStringLiteral("« ") + name + QStringLiteral(" » : ") + refusal);
        return QString();
    }
    const QString folder = attachmentsFolder(dir);
    struct stat info;
    // With an empty dir, the path would name a folder at the root of the file system. Only the
    // folder is checked, not whether the file exists.
    if (dir.isEmpty() || !isRealFolder(QFile::encodeName(folder), &info)) {
        failWith(error, notFolderReason(folder));
        return QString();
    }
    return folder + QLatin1Char('/') + name;
}

QStringList attachmentsOfText(const QString &text)
{
    static const QRegularExpression attribute(
        QStringLiteral("(?:src|href)\\s*=\\s*(?:\"([^\"]*)\"|'([^']*)')"),
        QRegularExpression::CaseInsensitiveOption);
    QStringList names;
    for (auto it = attribute.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        // The group of the quote style that was not used is null, while an empty value in double
        // quotes is empty but not null.
        const QString value = match.captured(1).isNull() ? match.captured(2) : match.captured(1);
        const QString name = attachmentNameOfSource(value);
        // A file used several times is listed once, at its first place in the text.
        if (!name.isNull() && !names.contains(name))
            names << name;
    }
    return names;
}

bool addAttachment(const QString &dir, const QString &name, const QByteArray &bytes,
                   QString *written, QString *error)
{
    const QString refusal = attachmentNameRefusal(name);
    if (!refusal.isEmpty())
        return failWith(error, QStringLiteral("« ") + name + QStringLiteral(" » : ") + refusal);
    if (dir.isEmpty())
        return failWith(error, QStringLiteral("aucun wiki n'est ouvert"));
    const QString folder = attachmentsFolder(dir);
    bool made = false;
    if (!ensureFolder(folder, &made, error))
        return false;
    // Everything happens in the folder opened once, never through a link: what is written
    // stays in the wiki whatever the path would lead to a moment later.
    const int folderFd = ::open(QFile::encodeName(folder).constData(),
                                O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    // The folder may have been replaced since ensureFolder: O_NOFOLLOW and O_DIRECTORY then make
    // the opening fail on a link or a file.
    if (folderFd < 0)
        return failWith(error, errno == ELOOP || errno == ENOTDIR
                                   ? notFolderReason(folder)
                                   : fileErrorText(errno, QString()));
    QByteArray temporary;
    const int fd = createTemporaryIn(folderFd, &temporary);
    if (fd < 0) {
        // Saved before close(), which may change errno; a zero would describe no error, so EEXIST
        // takes its place.
        const int saved = errno ? errno : EEXIST;
        ::close(folderFd);
        return failWith(error, fileErrorText(saved, QString()));
    }
    // The content reaches the disk before the file gets its final name; otherwise a crash could
    // leave that name on an empty or partial file.
    if (!writeAll(fd, bytes) || ::fsync(fd) != 0) {
        const int saved = errno;
        ::close(fd);
        ::unlinkat(folderFd, temporary.constData(), 0);
        ::close(folderFd);
        return failWith(error, fileErrorText(saved, QString()));
    }
    ::close(fd);
    // Starts with the plain name, then tries "-2" up to "-9999"; the loop moves on only when a
    // name is taken.
    for (int n = 1; n < 10000; ++n) {
        const QString candidate = numberedAttachmentName(name, n);
        // The number lengthens the name, which may then be refused; higher numbers would be no
        // shorter, so the search ends.
        if (!attachmentNameRefusal(candidate).isEmpty())
            break;
        if (renameInFolder(folderFd, temporary, QFile::encodeName(candidate))) {
            ::fsync(folderFd);
            ::close(folderFd);
            // A new folder is itself an entry of the wiki's folder, which has to be synced too for
            // it to survive a crash.
            if (made)
                syncFolder(QFile::encodeName(dir));
            *written = candidate;
            return true;
        }
        // Another error, such as a lack of rights, would come back with each number, so the
        // temporary file is removed and the search stops.
        if (errno != EEXIST) {
            const int saved = errno;
            ::unlinkat(folderFd, temporary.constData(), 0);
            ::close(folderFd);
            return failWith(error, fileErrorText(saved, QString()));
        }
    }
    ::unlinkat(folderFd, temporary.constData(), 0);
    ::close(folderFd);
    return failWith(error, QStringLiteral("aucun nom libre pour « ") + name +
                               QStringLiteral(" » dans « ") + folder + QStringLiteral(" »"));
}

bool copyAttachments(const QString &dir, const QString &destination, QStringList *failures)
{
    const QString from = attachmentsFolder(dir);
    struct stat info;
    // Having no attachments is a success, and so is copying a wiki onto itself, where there is
    // nothing to do.
    if (!isRealFolder(QFile::encodeName(from), &info) || sameFolder(dir, destination))
        return true;
    DIR *listing = ::opendir(QFile::encodeName(from).constData());
    if (!listing) {
        failures->append(QStringLiteral("« ") + from + QStringLiteral(" » : ") +
                         fileErrorText(errno, QStringLiteral("lecture impossible")));
        return false;
    }
    QStringList names;
    while (const dirent *entry = ::readdir(listing)) {
        // Skips "." and ".." as well as hidden files, among them a temporary file of addAttachment
        // left by a crash.
        if (entry->d_name[0] == '.')
            continue;
        // Only the regular files of the folder itself: a link could lead anywhere.
        struct stat file;
        if (::fstatat(dirfd(listing), entry->d_name, &file, AT_SYMLINK_NOFOLLOW) != 0 ||
            !S_ISREG(file.st_mode))
            continue;
        names << QFile::decodeName(entry->d_name);
    }
    ::closedir(listing);
    // Returning here avoids making an empty folder in the destination.
    if (names.isEmpty())
        return true;
    // The order given by readdir is arbitrary; sorting gives the failures a stable order.
    sortTitles(names);
    const QString to = attachmentsFolder(destination);
    bool made = false;
    QString reason;
    if (!ensureFolder(to, &made, &reason)) {
        failures->append(reason);
        return false;
    }
    bool all = true;
    for (const QString &name : qAsConst(names)) {
        const QString source = from + QLatin1Char('/') + name;
        const QString target = to + QLatin1Char('/') + name;
        QByteArray bytes;
        // The file is held whole in memory, hence the size limit; one that cannot be read is
        // reported and the others are still copied.
        if (!PageStore::readRegularFile(source, maxAttachmentSize, true, &bytes)) {
            failures->append(QStringLiteral("« ") + source +
                             QStringLiteral(" » n'a pas pu être lu (ou dépasse %1 Mo)")
                                 .arg(maxAttachmentSize / (1024 * 1024)));
            all = false;
            continue;
        }
        // QSaveFile puts the target in place only at commit(), reached once all bytes are written:
        // a failure leaves a file already there untouched, and a success replaces it.
        QSaveFile copy(target);
        if (!copy.open(QIODevice::WriteOnly) || copy.write(bytes) != bytes.size() ||
            !copy.commit()) {
            failures->append(QStringLiteral("« ") + target +
                             QStringLiteral(" » n'a pas pu être écrit : ") + copy.errorString());
            all = false;
        }
    }
    return all;
}
