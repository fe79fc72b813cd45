#include "core/wikilock.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

WikiLock::WikiLock(const QString &file) : path(file) {}

WikiLock::~WikiLock()
{
    release();
}

QString WikiLock::sharedFile(const QString &dir, const QString &extension)
{
    struct stat wiki;
    if (::stat(QFile::encodeName(dir).constData(), &wiki) != 0)
        return QString();
    QString folder = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!folder.isEmpty())
        folder += QStringLiteral("/pluvo");
    else
        folder = QStringLiteral("/tmp/pluvo-") + QString::number(::getuid());
    const QByteArray name = QFile::encodeName(folder);
    ::mkdir(name.constData(), 0700);
    // Only a folder of the user's own, that nobody else may write, is trusted with the lock.
    struct stat info;
    if (::lstat(name.constData(), &info) != 0 || !S_ISDIR(info.st_mode) ||
        info.st_uid != ::getuid() || (info.st_mode & 022) != 0)
        return QString();
    return folder + QLatin1Char('/') + QString::number(quint64(wiki.st_dev), 16) +
           QLatin1Char('-') + QString::number(quint64(wiki.st_ino), 16) + QLatin1Char('.') +
           extension;
}

QString WikiLock::fileOf(const QString &dir)
{
    return sharedFile(dir, QStringLiteral("lock"));
}

bool WikiLock::acquire(bool wait)
{
    if (held)
        return true;
    if (fd < 0 && !path.isEmpty()) {
        // Never a FIFO, a device or a link that someone put there: the file is opened without
        // blocking or following, and must be a plain file.
        const QByteArray name = QFile::encodeName(path);
        fd = ::open(name.constData(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0644);
        if (fd < 0)
            fd = ::open(name.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        struct stat info;
        if (fd >= 0 && (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode))) {
            ::close(fd);
            fd = -1;
        }
    }
    if (fd < 0) {
        // No lock file can be had: the lock is taken without one.
        held = true;
        return true;
    }
    int code;
    do {
        code = ::flock(fd, wait ? LOCK_EX : LOCK_EX | LOCK_NB);
    } while (code != 0 && errno == EINTR);
    held = code == 0;
    return held;
}

void WikiLock::release()
{
    if (fd >= 0) {
        if (held)
            ::flock(fd, LOCK_UN);
        ::close(fd);
        fd = -1;
    }
    held = false;
}
