#include "core/leftoverwrites.h"

#include "core/pagestore.h"

#include <QFile>

#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// ".pluvo-" and exactly six letters or digits: the name of a page write's temporary file.
bool isWriteName(const char *name)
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

} // namespace

int removeLeftoverWrites(const PageStore &store)
{
    if (store.dir().isEmpty())
        return 0;
    DIR *dir = ::opendir(QFile::encodeName(store.dir()).constData());
    if (!dir)
        return 0;
    struct timespec now;
    ::clock_gettime(CLOCK_REALTIME, &now);
    int removed = 0;
    while (const dirent *entry = ::readdir(dir)) {
        if (!isWriteName(entry->d_name))
            continue;
        struct stat info;
        if (::fstatat(::dirfd(dir), entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0 ||
            !S_ISREG(info.st_mode))
            continue;
        // Another Pluvo program may be writing through this file right now: only a file left
        // alone for a while is taken as left over. (A time in the future is recent too.)
        if (now.tv_sec - info.st_mtim.tv_sec < leftoverWriteAgeSeconds)
            continue;
        if (::unlinkat(::dirfd(dir), entry->d_name, 0) == 0)
            ++removed;
    }
    ::closedir(dir);
    return removed;
}
