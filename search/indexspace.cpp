#include "search/indexspace.h"

#include <QFile>
#include <QFileInfo>

#include <sys/resource.h>
#include <sys/statvfs.h>

namespace {
// Bytes of index per byte of text and per page, and what any index takes besides, with a
// margin.
const qint64 bytesPerTextByte = 14;
const qint64 bytesPerPage = 1024;
const qint64 fixedBytes = 16 * 1024 * 1024;
} // namespace

qint64 indexBytesFor(qint64 textBytes, qint64 pages)
{
    return bytesPerTextByte * textBytes + bytesPerPage * pages + fixedBytes;
}

qint64 roomIn(const QString &folder)
{
    QString existing = folder;
    while (!existing.isEmpty() && !QFileInfo::exists(existing)) {
        const QString parent = QFileInfo(existing).path();
        existing = parent == existing ? QString() : parent;
    }
    qint64 room = -1;
    struct statvfs disk;
    if (!existing.isEmpty() && statvfs(QFile::encodeName(existing).constData(), &disk) == 0)
        room = qint64(disk.f_bavail) * qint64(disk.f_frsize);
    // The index is a few files, the largest about half of it.
    struct rlimit limit;
    if (getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY) {
        const qint64 fileRoom = 2 * qint64(limit.rlim_cur);
        room = room < 0 ? fileRoom : std::min(room, fileRoom);
    }
    return room;
}
