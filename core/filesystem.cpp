/*
 * Wraps the system calls that write, rename and sync files, with errno carrying the reason of a
 * failure. The functions can be chained to put a file in place: create it under a temporary name,
 * write its bytes, sync its data, rename it, then sync the folder that holds the name.
 */
#include "core/filesystem.h"

#include <QRandomGenerator>
#include <QSet>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <system_error>
#include <thread>
#include <unistd.h>
#include <vector>

bool writeAll(int fd, const QByteArray &bytes, off_t offset)
{
    const char *data = bytes.constData();
    qint64 left = bytes.size();
    while (left > 0) {
        // A negative offset writes at the descriptor's own position; pwrite leaves that position
        // alone.
        const ssize_t written =
            offset < 0 ? ::write(fd, data, size_t(left)) : ::pwrite(fd, data, size_t(left), offset);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0) {
            // A return of zero sets no errno, so one is chosen here; the caller would otherwise
            // read a stale value.
            if (written == 0)
                errno = ENOSPC;
            return false;
        }
        // A short write is carried on: with 4 of 10 bytes written, the next turn asks for the last
        // 6, at an offset 4 higher.
        data += written;
        left -= written;
        if (offset >= 0)
            offset += written;
    }
    return true;
}

bool renameNoReplace(const QByteArray &from, const QByteArray &to)
{
    if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE) == 0)
        return true;
    // File systems that cannot refuse to replace.
    if (errno != EINVAL && errno != ENOSYS)
        return false;
    struct stat info;
    // lstat does not follow links, so even a dangling link at the destination counts as existing.
    if (::lstat(to.constData(), &info) == 0) {
        errno = EEXIST;
        return false;
    }
    return ::rename(from.constData(), to.constData()) == 0;
}

bool syncFolder(const QByteArray &dir)
{
    const int fd =
        ::open(dir.isEmpty() ? "." : dir.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    // EINVAL means that the file system cannot sync a folder, which is taken as success.
    const bool synced = ::fsync(fd) == 0 || errno == EINVAL;
    // close() may change errno, and the caller needs the one from fsync.
    const int saved = errno;
    ::close(fd);
    errno = saved;
    return synced;
}

// Files synced at once: enough for the file system to write many of them in one commit.
static const int syncingThreads = 16;

bool syncFiles(const QVector<QByteArray> &files, const QVector<QByteArray> &folders)
{
    // Each thread takes its next index from this shared counter, so no file is synced twice; a
    // failure stops the handing out.
    std::atomic<int> next{0};
    std::atomic<int> failure{0};
    const auto work = [&] {
        for (int i = next++; i < files.size() && failure == 0; i = next++) {
            // O_NONBLOCK keeps the open from waiting on a named pipe.
            const int fd =
                ::open(files.at(i).constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
            if (fd < 0) {
                failure = errno ? errno : EIO;
                return;
            }
            if (::fdatasync(fd) != 0 && errno != EINVAL)
                failure = errno ? errno : EIO;
            ::close(fd);
        }
    };
    std::vector<std::thread> threads;
    try {
        // Counts from 1 because the calling thread works too: 3 files start 2 threads, 40 files
        // start 15.
        for (int i = 1; i < std::min(syncingThreads, int(files.size())); ++i)
            threads.emplace_back(work);
    } catch (const std::system_error &) {
        // Fewer threads than hoped: those running share the work.
    }
    work();
    for (std::thread &thread : threads)
        thread.join();
    // errno belongs to each thread, so a worker's error has to travel through failure.
    if (failure != 0) {
        errno = failure;
        return false;
    }
    QSet<QByteArray> done;
    for (const QByteArray &folder : folders) {
        if (done.contains(folder))
            continue;
        done.insert(folder);
        if (!syncFolder(folder))
            return false;
    }
    return true;
}

int createTemporaryFile(int folderFd, const QByteArray &prefix, QByteArray *name)
{
    static const char letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    errno = 0;
    for (int attempt = 0; attempt < 100; ++attempt) {
        QByteArray suffix(6, 'a');
        const quint32 value = QRandomGenerator::global()->generate();
        // Each letter reads the value 5 bits further on: 32 gives index 32, then 1, then zeros,
        // hence "Gbaaaa".
        for (int i = 0; i < 6; ++i)
            suffix[i] = letters[(value >> (5 * i)) % 62];
        *name = prefix + suffix;
        const int fd =
            ::openat(folderFd, name->constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        // O_EXCL refuses a name already taken; only that error is worth another name.
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    return -1;
}
