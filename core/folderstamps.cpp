#include "core/folderstamps.h"

#include <QFile>

#include <cerrno>
#include <sys/inotify.h>
#include <unistd.h>

FolderStamps::FolderStamps(const PageStore &store) : store(store)
{
    watch();
}

FolderStamps::~FolderStamps()
{
    if (fd >= 0)
        ::close(fd);
}

// Follows the folder from now on: a change made after this call is heard of.
void FolderStamps::watch()
{
    if (fd >= 0)
        ::close(fd);
    listed = false;
    fd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (fd < 0)
        return;
    const QByteArray path =
        QFile::encodeName(store.dir().isEmpty() ? QStringLiteral(".") : store.dir());
    const uint32_t changes = IN_MODIFY | IN_ATTRIB | IN_CLOSE_WRITE | IN_CREATE | IN_DELETE |
                             IN_MOVED_FROM | IN_MOVED_TO | IN_DELETE_SELF | IN_MOVE_SELF |
                             IN_ONLYDIR;
    if (::inotify_add_watch(fd, path.constData(), changes) < 0) {
        ::close(fd);
        fd = -1;
    }
}

bool FolderStamps::listAll()
{
    list.clear();
    where.clear();
    elsewhere.clear();
    if (!store.entries(&list))
        return false;
    where.reserve(list.size());
    for (int i = 0; i < list.size(); ++i) {
        where.insert(list.at(i).name, i);
        if (list.at(i).elsewhere)
            elsewhere.insert(list.at(i).name);
    }
    listed = true;
    return true;
}

// Looks again at the files the system told of. False when it lost track of the folder (too
// many changes at once, the folder itself moved or removed).
bool FolderStamps::takeInChanges()
{
    QSet<QByteArray> changed;
    alignas(struct inotify_event) char buffer[64 * 1024];
    for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            break;
        if (got <= 0)
            return false;
        for (ssize_t at = 0; at < got;) {
            const auto *event = reinterpret_cast<const struct inotify_event *>(buffer + at);
            if (event->mask &
                (IN_Q_OVERFLOW | IN_IGNORED | IN_DELETE_SELF | IN_MOVE_SELF | IN_UNMOUNT))
                return false;
            if (event->len > 0)
                changed.insert(QByteArray(event->name));
            at += ssize_t(sizeof(struct inotify_event) + event->len);
        }
    }
    for (const QByteArray &name : qAsConst(changed))
        refresh(name);
    return true;
}

void FolderStamps::refresh(const QByteArray &name)
{
    PageStore::Entry entry;
    const auto found = where.constFind(name);
    if (store.entryOf(name, &entry)) {
        if (found != where.cend()) {
            list[*found] = entry;
        } else {
            where.insert(entry.name, list.size());
            list.append(entry);
        }
        if (entry.elsewhere)
            elsewhere.insert(entry.name);
        else
            elsewhere.remove(entry.name);
        return;
    }
    elsewhere.remove(name);
    if (found == where.cend())
        return;
    // The last entry takes the place of the one that goes.
    const int at = *found;
    where.erase(found);
    if (at != list.size() - 1) {
        list[at] = list.constLast();
        where.insert(list.at(at).name, at);
    }
    list.removeLast();
}

bool FolderStamps::entries(QVector<PageStore::Entry> *entries)
{
    entries->clear();
    if (fd < 0)
        watch();
    if (fd < 0)
        return store.entries(entries);
    if (!listed || !takeInChanges()) {
        // The folder is listed after the watch begins: no change falls in between.
        watch();
        if (fd < 0)
            return store.entries(entries);
        if (!listAll())
            return false;
    } else {
        const QSet<QByteArray> again = elsewhere;
        for (const QByteArray &name : again)
            refresh(name);
    }
    *entries = list;
    return true;
}
