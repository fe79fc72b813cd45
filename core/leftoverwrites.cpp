#include "core/leftoverwrites.h"

#include "core/pagestore.h"

#include <QFile>

#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

bool isLeftoverWriteName(const char *name)
{
    static const char prefix[] = ".pluvo-";
    const size_t prefixLength = sizeof prefix - 1;
    if (std::strlen(name) != prefixLength + 6 || std::strncmp(name, prefix, prefixLength) != 0)
        return false;
    for (const char *c = name + prefixLength; *c; ++c) {
        const bool letterOrDigit =
            (*c >= 'a' && *c <= 'z') || (*c >= 'A' && *c <= 'Z') || (*c >= '0' && *c <= '9');
        if (!letterOrDigit)
            return false;
    }
    return true;
}

int removeLeftoverWrites(const PageStore &store, const QByteArrayList &names)
{
    if (store.dir().isEmpty() || names.isEmpty())
        return 0;
    const int dir =
        ::open(QFile::encodeName(store.dir()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0)
        return 0;
    struct timespec now;
    ::clock_gettime(CLOCK_REALTIME, &now);
    int removed = 0;
    for (const QByteArray &name : names) {
        if (!isLeftoverWriteName(name.constData()))
            continue;
        struct stat info;
        if (::fstatat(dir, name.constData(), &info, AT_SYMLINK_NOFOLLOW) != 0 ||
            !S_ISREG(info.st_mode))
            continue;
        // Another Pluvo program may be writing through this file right now: only a file left
        // alone for a while is taken as left over. (A time in the future is recent too.)
        if (now.tv_sec - info.st_mtim.tv_sec < leftoverWriteAgeSeconds)
            continue;
        if (::unlinkat(dir, name.constData(), 0) == 0)
            ++removed;
    }
    ::close(dir);
    return removed;
}
