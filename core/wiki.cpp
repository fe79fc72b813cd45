#include "core/wiki.h"

#include "core/leftoverwrites.h"
#include "core/titles.h"
#include "core/wikilock.h"
#include "core/wikiwrite.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileSystemWatcher>
#include <QMutexLocker>
#include <QRandomGenerator>
#include <QSet>
#include <QThread>
#include <QTimer>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Outside changes are taken in once the folder has been quiet for this long.
const int settleMs = 300;
// More changes at once than this, and the model is read anew.
const int maxChanges = 500;
// A news file larger than this is begun anew by the next write.
const qint64 maxNewsSize = 1 << 20;
// At most this much of the news file is read at once.
const qint64 maxNewsRead = 4 << 20;

qint64 nanoseconds(const struct timespec &time)
{
    return qint64(time.tv_sec) * 1000000000 + time.tv_nsec;
}

int openNews(const QString &path, int flags)
{
    if (path.isEmpty())
        return -1;
    const int fd = ::open(QFile::encodeName(path).constData(),
                          flags | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0644);
    struct stat info;
    if (fd >= 0 && (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode))) {
        ::close(fd);
        return -1;
    }
    return fd;
}

char kindLetter(PageChange::Kind kind)
{
    switch (kind) {
    case PageChange::Kind::Written:
        return 'W';
    case PageChange::Kind::Removed:
        return 'R';
    case PageChange::Kind::Moved:
        return 'M';
    }
    return 'W';
}

} // namespace

Wiki::Wiki(QObject *parent) : QObject(parent)
{
    qRegisterMetaType<WikiNews>();
    instance = QByteArray::number(QCoreApplication::applicationPid()) + '-' +
               QByteArray::number(QRandomGenerator::global()->generate64(), 16);
}

Wiki::~Wiki() = default;

QString Wiki::currentFolder() const
{
    QMutexLocker locker(&mutex);
    return place.folder;
}

QString Wiki::newsFile(const QString &dir)
{
    return WikiLock::sharedFile(dir, QStringLiteral("news"));
}

QString Wiki::busyReason()
{
    return QStringLiteral("le wiki est modifié en ce moment par un autre programme ou une "
                          "synchronisation ; réessayez dans un instant");
}

void Wiki::open(const QString &dir)
{
    attach(dir);
    wikiModel = loadWikiModel(pages);
    // Writes stopped midway left their temporary files, which the listing saw. Every write of a
    // Pluvo program holds the wiki's lock while its file exists: with the lock, none of them is
    // another's write under way (and recent ones are left all the same).
    if (!wikiModel.leftoverWrites.isEmpty()) {
        WikiLock lock(place.lockFile);
        if (lock.acquire(false))
            removeLeftoverWrites(pages, wikiModel.leftoverWrites);
        wikiModel.leftoverWrites.clear();
    }
    opened = true;
    if (watcher)
        watchFolder();
    emit wikiOpened(dir);
}

void Wiki::attach(const QString &dir)
{
    pages = PageStore(dir);
    opened = false;
    wikiModel = WikiModel();
    {
        QMutexLocker locker(&mutex);
        place = {dir, WikiLock::fileOf(dir), newsFile(dir)};
        ourLastWrite = FolderState();
    }
    startNews();
}

// Only what other programs write from now on is news.
void Wiki::startNews()
{
    newsRead = 0;
    newsInode = 0;
    struct stat info;
    if (::stat(QFile::encodeName(place.newsFile).constData(), &info) == 0) {
        newsRead = info.st_size;
        newsInode = quint64(info.st_ino);
    }
}

Wiki::FolderState Wiki::folderState(const Place &place)
{
    FolderState state;
    struct stat info;
    if (::stat(QFile::encodeName(place.folder).constData(), &info) == 0) {
        state.modified = nanoseconds(info.st_mtim);
        state.changed = nanoseconds(info.st_ctim);
    }
    if (!place.newsFile.isEmpty() &&
        ::stat(QFile::encodeName(place.newsFile).constData(), &info) == 0) {
        state.newsSize = info.st_size;
        state.newsInode = quint64(info.st_ino);
    }
    return state;
}

bool Wiki::change(const std::function<void(WikiWrite &)> &work, Wait wait)
{
    Place at;
    {
        QMutexLocker locker(&mutex);
        at = place;
    }
    const QString &dir = at.folder;
    WikiLock lock(at.lockFile);
    if (!lock.acquire(wait == Wait::Yes))
        return false;
    WikiWrite write{PageStore(dir)};
    work(write);
    if (!write.changes().isEmpty()) {
        tellOthers(at.newsFile, write.changes());
        const FolderState state = folderState(at);
        QMutexLocker locker(&mutex);
        if (place.folder == dir)
            ourLastWrite = state;
    }
    lock.release();
    if (write.changes().isEmpty())
        return true;
    WikiNews news;
    news.origin = WikiNews::Origin::Here;
    news.changes = write.changes();
    if (QThread::currentThread() == thread()) {
        takeIn(news, dir);
    } else {
        QMetaObject::invokeMethod(
            this, [this, news, dir] { takeIn(news, dir); }, Qt::QueuedConnection);
    }
    return true;
}

// Appends the changes to the news file of the folder, under the wiki's lock, for the other
// Pluvo programs that follow it: "<writer> <kind> <title in hex> [<old title in hex>]" a line.
void Wiki::tellOthers(const QString &path, const QVector<PageChange> &changes)
{
    int fd = openNews(path, O_WRONLY | O_APPEND | O_CREAT);
    if (fd < 0)
        return;
    struct stat info;
    if (::fstat(fd, &info) == 0 && info.st_size > maxNewsSize) {
        // Begun anew: the followers see another file and read it from its start.
        ::close(fd);
        ::unlink(QFile::encodeName(path).constData());
        fd = openNews(path, O_WRONLY | O_APPEND | O_CREAT | O_EXCL);
        if (fd < 0)
            return;
    }
    QByteArray lines;
    for (const PageChange &change : changes) {
        lines += instance + ' ' + kindLetter(change.kind) + ' ' + change.title.toUtf8().toHex();
        if (change.kind == PageChange::Kind::Moved)
            lines += ' ' + change.oldTitle.toUtf8().toHex();
        lines += '\n';
    }
    const char *data = lines.constData();
    qint64 left = lines.size();
    while (left > 0) {
        const ssize_t done = ::write(fd, data, size_t(left));
        if (done < 0 && errno == EINTR)
            continue;
        if (done <= 0)
            break;
        data += done;
        left -= done;
    }
    ::close(fd);
}

// The changes that other Pluvo programs wrote into the news file since it was last read.
void Wiki::readOthersNews(QVector<PageChange> *changes, bool *wholeFile)
{
    *wholeFile = true;
    const int fd = openNews(place.newsFile, O_RDONLY);
    if (fd < 0)
        return;
    struct stat info;
    if (::fstat(fd, &info) != 0) {
        ::close(fd);
        return;
    }
    if (quint64(info.st_ino) != newsInode || info.st_size < newsRead) {
        newsInode = quint64(info.st_ino);
        newsRead = 0;
    }
    const qint64 size = qMin<qint64>(info.st_size - newsRead, maxNewsRead);
    *wholeFile = size == info.st_size - newsRead;
    QByteArray bytes(int(qMax<qint64>(size, 0)), Qt::Uninitialized);
    qint64 got = 0;
    while (got < bytes.size()) {
        const ssize_t done =
            ::pread(fd, bytes.data() + got, size_t(bytes.size() - got), off_t(newsRead + got));
        if (done < 0 && errno == EINTR)
            continue;
        if (done <= 0)
            break;
        got += done;
    }
    ::close(fd);
    bytes.truncate(int(got));
    const int end = bytes.lastIndexOf('\n') + 1;
    newsRead += end;
    const QList<QByteArray> lines = bytes.left(end).split('\n');
    for (const QByteArray &line : lines) {
        const QList<QByteArray> fields = line.split(' ');
        if (fields.size() < 3 || fields.at(0) == instance || fields.at(1).size() != 1)
            continue;
        PageChange change;
        change.title = QString::fromUtf8(QByteArray::fromHex(fields.at(2)));
        switch (fields.at(1).at(0)) {
        case 'W':
            change.kind = PageChange::Kind::Written;
            break;
        case 'R':
            change.kind = PageChange::Kind::Removed;
            break;
        case 'M':
            if (fields.size() < 4)
                continue;
            change.kind = PageChange::Kind::Moved;
            change.oldTitle = QString::fromUtf8(QByteArray::fromHex(fields.at(3)));
            break;
        default:
            continue;
        }
        if (!namesPageFile(change.title) ||
            (change.kind == PageChange::Kind::Moved && !namesPageFile(change.oldTitle)))
            continue;
        changes->append(change);
    }
}

// The model follows the changes, then every view hears of them.
void Wiki::takeIn(WikiNews news, const QString &dir)
{
    if (dir != pages.dir())
        return; // another wiki was opened since
    if (!opened) {
        emit pagesChanged(news);
        return;
    }
    if (news.changes.size() > maxChanges) {
        wikiModel = loadWikiModel(pages);
        news.reloaded = true;
        news.modelChanges.clear();
        if (watcher)
            watchFolder();
        emit pagesChanged(news);
        return;
    }
    if (news.origin == WikiNews::Origin::Here)
        lastTold.clear();
    for (const PageChange &change : qAsConst(news.changes)) {
        // The folder as it is now decides, whatever the change said: a later change of the same
        // page may have followed it.
        const PageStamp stamp = pages.stampOf(change.title);
        const bool there = stamp.exists || !pages.symbolicLinkTarget(change.title).isNull();
        WikiChange done;
        if (change.kind == PageChange::Kind::Moved) {
            const WikiChange gone = refreshAfterRemoval(wikiModel, change.oldTitle);
            if (there)
                done = refreshAfterSave(wikiModel, pages, change.title);
            done.touched += gone.touched;
            if (done.category.isEmpty())
                done.category = gone.category;
            if (watcher && isCategoryTitle(change.oldTitle))
                categoryStamps.remove(change.oldTitle);
        } else {
            done = there ? refreshAfterSave(wikiModel, pages, change.title)
                         : refreshAfterRemoval(wikiModel, change.title);
        }
        if (watcher && isCategoryTitle(change.title)) {
            if (there)
                categoryStamps.insert(change.title, stamp);
            else
                categoryStamps.remove(change.title);
        }
        if (news.origin == WikiNews::Origin::Here && change.kind != PageChange::Kind::Removed)
            lastTold.insert(change.title, stamp);
        news.modelChanges << done;
    }
    emit pagesChanged(news);
}

void Wiki::pageWritten(const QString &title)
{
    const auto told = lastTold.constFind(title);
    if (told != lastTold.cend()) {
        PageStamp stamp = *told;
        if (!pages.changedSince(title, &stamp))
            return;
    }
    WikiNews news;
    news.changes << PageChange{PageChange::Kind::Written, title, QString()};
    takeIn(news, pages.dir());
}

void Wiki::followFolder()
{
    if (watcher)
        return;
    watcher = new QFileSystemWatcher(this);
    settle = new QTimer(this);
    settle->setSingleShot(true);
    settle->setInterval(settleMs);
    connect(watcher, &QFileSystemWatcher::directoryChanged, settle, qOverload<>(&QTimer::start));
    connect(watcher, &QFileSystemWatcher::fileChanged, settle, qOverload<>(&QTimer::start));
    connect(settle, &QTimer::timeout, this, &Wiki::folderChanged);
    if (opened)
        watchFolder();
}

void Wiki::watchFolder()
{
    if (!watcher->directories().isEmpty())
        watcher->removePaths(watcher->directories());
    if (!watcher->files().isEmpty())
        watcher->removePaths(watcher->files());
    watcher->addPath(pages.dir());
    if (!place.newsFile.isEmpty() && QFile::exists(place.newsFile))
        watcher->addPath(place.newsFile);
    categoryStamps.clear();
    for (const QStringList &list : qAsConst(wikiModel.categories)) {
        if (!list.isEmpty())
            categoryStamps.insert(list.first(), pages.stampOf(list.first()));
    }
}

void Wiki::folderChanged()
{
    if (!opened)
        return;
    const FolderState now = folderState(place);
    // A news file made since is followed too (a page written in place, with other names, does
    // not touch the folder).
    if (now.newsSize >= 0 && !watcher->files().contains(place.newsFile))
        watcher->addPath(place.newsFile);
    {
        QMutexLocker locker(&mutex);
        if (now == ourLastWrite)
            return; // the echo of our own writes: the views heard of them already
    }

    QVector<PageChange> fromPluvo;
    bool wholeFile = true;
    readOthersNews(&fromPluvo, &wholeFile);
    if (!fromPluvo.isEmpty()) {
        WikiNews news;
        news.origin = WikiNews::Origin::Pluvo;
        news.changes = fromPluvo;
        takeIn(news, pages.dir());
    }
    {
        QMutexLocker locker(&mutex);
        if (wholeFile && now.modified == ourLastWrite.modified &&
            now.changed == ourLastWrite.changed && !fromPluvo.isEmpty())
            return; // the folder is as our last write left it: only the news file grew
    }

    int invalidNames = 0;
    const QStringList listed = pages.titles(&invalidNames);
    const QSet<QString> current(listed.cbegin(), listed.cend());
    const QSet<QString> before(wikiModel.pageFiles.cbegin(), wikiModel.pageFiles.cend());
    WikiNews news;
    news.origin = WikiNews::Origin::Other;
    news.folderTouched = true;
    for (const QString &title : qAsConst(wikiModel.pageFiles)) {
        if (!current.contains(title)) {
            PageChange change;
            change.kind = PageChange::Kind::Removed;
            change.title = title;
            news.changes << change;
        }
    }
    for (const QString &title : listed) {
        bool written = !before.contains(title);
        if (!written && isCategoryTitle(title)) {
            const auto stamp = categoryStamps.constFind(title);
            PageStamp known = stamp == categoryStamps.cend() ? PageStamp() : *stamp;
            written = stamp == categoryStamps.cend() || pages.changedSince(title, &known);
        }
        if (written) {
            PageChange change;
            change.title = title;
            news.changes << change;
        }
    }
    wikiModel.invalidNames = invalidNames;
    takeIn(news, pages.dir());
}
