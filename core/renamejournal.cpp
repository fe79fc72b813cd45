/*
 * Keeps on the disk what is needed to finish or undo a rename, and a lock that tells a running
 * rename from a stopped one. Both hang on one descriptor, fd: create and open set it and lock the
 * file, setDirection writes through it, and release closes it, which drops the lock. So
 * setDirection needs a create or an open that succeeded before it. A journal is believed only when
 * its length, its hash and its decoded plan all agree; the direction lies outside the hash, so
 * that it can change in place.
 */
#include "core/renamejournal.h"

#include "core/fileerror.h"
#include "core/filesystem.h"

#include <QCryptographicHash>
#include <QDataStream>
#include <QFile>
#include <QIODevice>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// "PLUVO-RENOMMAGE\n", the way the rename goes ('F' or 'B'), the length of the plan on 8
// bytes, the plan, then the SHA-256 of the plan.
const QByteArray magic = QByteArrayLiteral("PLUVO-RENOMMAGE\n");
// The magic takes bytes 0 to 15, the direction byte 16, the length bytes 17 to 24, and the plan
// starts at 25.
const int directionOffset = 16;
const int headerSize = 16 + 1 + 8;
const int hashSize = 32;
const quint32 formatVersion = 1;

char directionByte(RenameJournal::Direction direction)
{
    return direction == RenameJournal::Direction::Forward ? 'F' : 'B';
}

// The stream version is fixed so that programs built with different Qt versions read the same
// bytes. readPlan reads the fields in this very order: a change here needs the same change there
// and a new formatVersion.
QByteArray planBytes(const RenamePlan &plan)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out.setVersion(QDataStream::Qt_5_12);
    out << formatVersion << plan.oldTitle << plan.newTitle << qint32(plan.pages.size());
    for (const PageRewrite &page : plan.pages)
        out << page.title << page.oldBytes << page.newBytes << qint32(page.links);
    return bytes;
}

bool readPlan(const QByteArray &bytes, RenamePlan *plan)
{
    QDataStream in(bytes);
    in.setVersion(QDataStream::Qt_5_12);
    quint32 version = 0;
    qint32 count = 0;
    in >> version >> plan->oldTitle >> plan->newTitle >> count;
    if (version != formatVersion || count < 0)
        return false;
    plan->pages.clear();
    // The status is tested at each turn, so a count larger than the data ends the loop at the
    // first failed read.
    for (qint32 i = 0; i < count && in.status() == QDataStream::Ok; ++i) {
        PageRewrite page;
        qint32 links = 0;
        in >> page.title >> page.oldBytes >> page.newBytes >> links;
        page.links = links;
        plan->pages.append(page);
    }
    // Bytes left over after the last page also make the plan unreadable.
    return in.status() == QDataStream::Ok && in.atEnd();
}

bool fail(QString *error, const QString &what, int errorNumber)
{
    return failWith(error, what + QStringLiteral(" : ") + fileErrorText(errorNumber));
}

// Reads through the descriptor, not the name, so that the bytes are those of the locked file. On
// failure errno is left for the caller.
QByteArray readAllFrom(int fd, bool *ok)
{
    QByteArray bytes;
    char buffer[65536];
    *ok = true;
    for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            *ok = false;
            return bytes;
        }
        if (got == 0)
            return bytes;
        bytes.append(buffer, int(got));
    }
}

} // namespace

QStringList RenamePlan::titlesAfter() const
{
    QStringList titles;
    titles.reserve(pages.size());
    for (const PageRewrite &page : pages)
        titles.append(titleAfter(page.title));
    return titles;
}

int RenamePlan::linkCount() const
{
    int count = 0;
    for (const PageRewrite &page : pages)
        count += page.links;
    return count;
}

RenameJournal::RenameJournal(const QString &dir) : folder(dir) {}

RenameJournal::~RenameJournal()
{
    release();
}

QString RenameJournal::fileName()
{
    return QStringLiteral(".pluvo-renommage");
}

QString RenameJournal::path() const
{
    // With no folder the path is « ./.pluvo-renommage »; the slash alone would put the journal at
    // the root of the file system.
    return (folder.isEmpty() ? QStringLiteral(".") : folder) + QLatin1Char('/') + fileName();
}

bool RenameJournal::create(const RenamePlan &plan, QString *error)
{
    release();
    const QString what = QStringLiteral("écriture du journal de renommage impossible");
    const QByteArray name = QFile::encodeName(path());
    const QByteArray payload = planBytes(plan);
    QByteArray content = magic;
    content.append(directionByte(Direction::Forward));
    // Highest byte first: a plan of 300 bytes gives six zero bytes, then 1 and 44. open puts them
    // together in the same order.
    for (int shift = 56; shift >= 0; shift -= 8)
        content.append(char((quint64(payload.size()) >> shift) & 0xff));
    content.append(payload);
    content.append(QCryptographicHash::hash(payload, QCryptographicHash::Sha256));

    // O_EXCL makes the search for an older journal and the creation a single step, so two programs
    // cannot both start a rename.
    fd = ::open(name.constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
        if (errno == EEXIST)
            return failWith(error,
                            QStringLiteral("un autre renommage est en cours ou inachevé dans "
                                           "ce wiki"));
        return fail(error, what, errno);
    }
    // Held from the start: a start of Pluvo that finds the journal while it is being written
    // leaves it alone.
    struct stat held;
    struct stat named;
    // Another program may lock the new file before this one does, find it empty and remove it. The
    // name then leads nowhere or to another file, which the inode numbers show.
    if (::flock(fd, LOCK_EX) != 0 || ::fstat(fd, &held) != 0 ||
        ::stat(name.constData(), &named) != 0 || held.st_ino != named.st_ino) {
        const int saved = errno ? errno : EBUSY;
        release();
        return fail(error, what, saved);
    }
    // The file is synced, then its folder, so that the name is on the disk as well as the content
    // before a page changes. errno is saved first, as the unlink and the close may replace it.
    if (!writeAll(fd, content) || ::fsync(fd) != 0 || !syncFolder(QFile::encodeName(folder))) {
        const int saved = errno;
        ::unlink(name.constData());
        release();
        return fail(error, what, saved);
    }
    return true;
}

RenameJournal::Found RenameJournal::open(RenamePlan *plan, Direction *direction, QString *error)
{
    release();
    const QByteArray name = QFile::encodeName(path());
    fd = ::open(name.constData(), O_RDWR | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) {
        if (errno == ENOENT)
            return Found::None;
        fail(error, QStringLiteral("lecture du journal de renommage impossible"), errno);
        // Busy with an error text means the journal could not be read; Busy without one means that
        // another program holds it. Renamer::recover tells them apart by the text.
        return Found::Busy;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        release();
        return Found::Busy;
    }
    // Removed by its program between the opening and the lock: that rename is over.
    struct stat info;
    if (::fstat(fd, &info) != 0 || info.st_nlink == 0) {
        release();
        return Found::None;
    }
    bool ok = false;
    const QByteArray content = readAllFrom(fd, &ok);
    if (!ok) {
        fail(error, QStringLiteral("lecture du journal de renommage impossible"), errno);
        release();
        return Found::Busy;
    }
    // From here on a Damaged journal stays open and locked, so that the caller can remove it while
    // no other program takes it.
    if (content.size() < headerSize + hashSize || !content.startsWith(magic))
        return Found::Damaged;
    quint64 length = 0;
    for (int i = 0; i < 8; ++i)
        length = (length << 8) | uchar(content.at(directionOffset + 1 + i));
    // The length must account for the whole file: one of 1000 bytes has to announce 943, the rest
    // being 25 bytes of header and 32 of hash.
    if (length != quint64(content.size() - headerSize - hashSize))
        return Found::Damaged;
    const QByteArray payload = content.mid(headerSize, int(length));
    if (QCryptographicHash::hash(payload, QCryptographicHash::Sha256) != content.right(hashSize) ||
        !readPlan(payload, plan))
        return Found::Damaged;
    const char way = content.at(directionOffset);
    if (way != 'F' && way != 'B')
        return Found::Damaged;
    *direction = way == 'F' ? Direction::Forward : Direction::Back;
    return Found::Read;
}

bool RenameJournal::setDirection(Direction direction, QString *error)
{
    const char byte = directionByte(direction);
    ssize_t written;
    // Rewrites a single byte in place; the plan and its hash stay as they are.
    while ((written = ::pwrite(fd, &byte, 1, directionOffset)) < 0 && errno == EINTR) {
    }
    if (written != 1 || ::fdatasync(fd) != 0)
        return fail(error, QStringLiteral("écriture du journal de renommage impossible"),
                    written == 0 ? EIO : errno);
    return true;
}

bool RenameJournal::remove(QString *error)
{
    const QByteArray name = QFile::encodeName(path());
    // A journal already gone counts as removed. The unlink comes before the release: a program
    // that opened the file earlier gets the lock only afterwards, and then sees a link count of
    // zero.
    if (::unlink(name.constData()) != 0 && errno != ENOENT) {
        const int saved = errno;
        release();
        return fail(error, QStringLiteral("suppression du journal de renommage impossible"), saved);
    }
    syncFolder(QFile::encodeName(folder));
    release();
    return true;
}

void RenameJournal::release()
{
    if (fd >= 0)
        ::close(fd);
    fd = -1;
}
