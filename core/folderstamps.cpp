/*
 * Keeps a listing of a folder's page files current through inotify. Names of changed files gather
 * in pending, either when the notifier fires or when entries() drains the queue, and entries()
 * then looks again at those files and at the ones in elsewhere. Without a watch it asks the store
 * for a full listing; after losing track it sets a new watch and lists again. list holds the
 * entries and where the index of each name in it, so both must change together.
 */
#include "core/folderstamps.h"

#include <QFile>
#include <QSocketNotifier>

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
    // The notifier goes before the descriptor it listens on is closed.
    notifier.reset();
    if (fd >= 0)
        ::close(fd);
    listed = false;
    lost = false;
    pending.clear();
    fd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (fd < 0)
        return;
    const QByteArray path =
        QFile::encodeName(store.dir().isEmpty() ? QStringLiteral(".") : store.dir());
    // The two SELF events tell that the folder itself went away; IN_ONLYDIR makes the watch fail
    // on anything but a folder.
    const uint32_t changes = IN_MODIFY | IN_ATTRIB | IN_CREATE | IN_DELETE | IN_MOVED_FROM |
                             IN_MOVED_TO | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;
    if (::inotify_add_watch(fd, path.constData(), changes) < 0) {
        ::close(fd);
        // -1 is what following() and entries() test to know that there is no watch.
        fd = -1;
        return;
    }
    notifier.reset(new QSocketNotifier(fd, QSocketNotifier::Read));
    QObject::connect(notifier.get(), &QSocketNotifier::activated, [this] { readChanges(); });
}

bool FolderStamps::listAll()
{
    list.clear();
    where.clear();
    elsewhere.clear();
    // On failure listed stays false, as watch() left it, so the next call lists anew.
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

// Notes the files the system told of; lost when it lost track of the folder (too many changes
// at once, the folder itself moved or removed).
void FolderStamps::readChanges()
{
    alignas(struct inotify_event) char buffer[64 * 1024];
    for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        // The descriptor does not block: this is the normal end, an empty queue.
        if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            return;
        if (got <= 0) {
            lost = true;
            return;
        }
        for (ssize_t at = 0; at < got;) {
            const auto *event = reinterpret_cast<const struct inotify_event *>(buffer + at);
            if (event->mask &
                (IN_Q_OVERFLOW | IN_IGNORED | IN_DELETE_SELF | IN_MOVE_SELF | IN_UNMOUNT))
                lost = true;
            else if (event->len > 0 && !lost)
                pending.insert(QByteArray(event->name));
            // Events vary in length: len counts the name with its padding of null bytes, 0 when
            // the event has no name.
            at += ssize_t(sizeof(struct inotify_event) + event->len);
        }
    }
}

// Looks at the file as it is now, not at what happened to it, so the kind and order of its events
// do not matter.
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
    // Removing A from A, B, C leaves C, B with C now at index 0. The order of the list is
    // therefore not kept.
    if (at != list.size() - 1) {
        list[at] = list.constLast();
        where.insert(list.at(at).name, at);
    }
    list.removeLast();
}

bool FolderStamps::entries(QVector<PageStore::Entry> *entries)
{
    entries->clear();
    // A watch that could not be set earlier is tried again at each call.
    if (fd < 0)
        watch();
    if (fd < 0)
        return store.entries(entries);
    // Takes in what was queued since the event loop last ran; this may set lost, so it comes
    // before the test below.
    if (listed)
        readChanges();
    if (!listed || lost) {
        // The folder is listed after the watch begins: no change falls in between.
        watch();
        if (fd < 0)
            return store.entries(entries);
        if (!listAll())
            return false;
    } else {
        for (const QByteArray &name : qAsConst(pending))
            refresh(name);
        pending.clear();
        // Iterates over a copy, because refresh() adds to and removes from elsewhere.
        const QSet<QByteArray> again = elsewhere;
        for (const QByteArray &name : again)
            refresh(name);
    }
    *entries = list;
    return true;
}
