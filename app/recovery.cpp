/*
 * Keeps copies of unsaved texts on disk, so that they outlive a crash or a termination by the
 * system. Each watched editor has a timer started by its changes; when it fires, the text is
 * written as a JSON file, and the file is removed once nothing is unsaved. A copy records the
 * process that wrote it, so a later start can tell abandoned copies from those of a running
 * instance. Termination signals pass through a socket pair into the event loop, where every text
 * is written before the window is told whether it may go. If the usual folder fails then, a
 * private fallback folder is tried.
 */
#include "app/recovery.h"

#include "core/fileerror.h"
#include "editor/pagedocument.h"
#include "editor/wtextzone.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSessionManager>
#include <QSocketNotifier>
#include <QStandardPaths>
#include <QTextDocument>
#include <QTimer>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// An unreadable file gives the same empty result as an empty line; the callers treat both as
// unknown.
QByteArray firstLine(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    return file.readLine().trimmed();
}

QByteArray bootId()
{
    static const QByteArray id = firstLine(QStringLiteral("/proc/sys/kernel/random/boot_id"));
    return id;
}

// The start time of a process since the boot (field 22 of /proc/PID/stat), which tells it from
// a later process given the same id.
QByteArray processStart(qint64 pid)
{
    const QByteArray stat = firstLine(QStringLiteral("/proc/%1/stat").arg(pid));
    // The process name stands in parentheses and may itself hold spaces or a closing parenthesis,
    // so the fields are counted from the last one.
    const int afterName = stat.lastIndexOf(')');
    if (afterName < 0)
        return QByteArray();
    // Skipping the parenthesis and the space makes field 3 the first of the list, so field 22 is
    // at index 22 - 3 = 19.
    const QList<QByteArray> fields = stat.mid(afterName + 2).split(' ');
    return fields.size() > 19 ? fields.at(19) : QByteArray();
}

// A process id can be given again, so the id alone proves nothing: the boot and the start time
// must match too. A copy without a start time counts as abandoned.
bool isRunning(const RecoveryCopy &copy)
{
    return copy.boot == bootId() && !copy.processStart.isEmpty() &&
           processStart(copy.pid) == copy.processStart;
}

// The 64-bit numbers go in as text: a JSON number holds only 53 bits exactly.
QJsonObject baseObject(const PageStamp &stamp)
{
    QJsonObject object;
    object.insert(QStringLiteral("exists"), stamp.exists);
    object.insert(QStringLiteral("size"), QString::number(stamp.size));
    object.insert(QStringLiteral("modified"), QString::number(stamp.modified));
    object.insert(QStringLiteral("changed"), QString::number(stamp.changed));
    object.insert(QStringLiteral("device"), QString::number(stamp.device));
    object.insert(QStringLiteral("inode"), QString::number(stamp.inode));
    object.insert(QStringLiteral("hash"), QString::fromLatin1(stamp.hash.toHex()));
    return object;
}

// A missing or unreadable value becomes false, zero or empty rather than an error.
PageStamp stampOfObject(const QJsonObject &object)
{
    PageStamp stamp;
    stamp.exists = object.value(QStringLiteral("exists")).toBool();
    stamp.size = object.value(QStringLiteral("size")).toString().toLongLong();
    stamp.modified = object.value(QStringLiteral("modified")).toString().toLongLong();
    stamp.changed = object.value(QStringLiteral("changed")).toString().toLongLong();
    stamp.device = object.value(QStringLiteral("device")).toString().toULongLong();
    stamp.inode = object.value(QStringLiteral("inode")).toString().toULongLong();
    stamp.hash = QByteArray::fromHex(object.value(QStringLiteral("hash")).toString().toLatin1());
    return stamp;
}

bool readCopy(const QString &path, RecoveryCopy *copy)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QJsonObject object = QJsonDocument::fromJson(file.readAll()).object();
    // Broken JSON, or JSON that is no object, also ends up as an empty object here.
    if (object.isEmpty())
        return false;
    copy->file = path;
    copy->wikiDir = object.value(QStringLiteral("wiki")).toString();
    copy->title = object.value(QStringLiteral("title")).toString();
    copy->time =
        QDateTime::fromString(object.value(QStringLiteral("time")).toString(), Qt::ISODateWithMs);
    copy->codec = object.value(QStringLiteral("encoding")).toString().toLatin1();
    copy->byteOrderMark = object.value(QStringLiteral("byteOrderMark")).toBool();
    copy->text = object.value(QStringLiteral("text")).toString();
    const QJsonValue base = object.value(QStringLiteral("base"));
    copy->hasBase = base.isObject();
    if (copy->hasBase)
        copy->base = stampOfObject(base.toObject());
    copy->pid = qint64(object.value(QStringLiteral("pid")).toDouble());
    copy->processStart = object.value(QStringLiteral("processStart")).toString().toLatin1();
    copy->boot = object.value(QStringLiteral("boot")).toString().toLatin1();
    // A copy without a title is refused. The fields are filled by then, so the caller must not use
    // them after false.
    return !copy->title.isEmpty();
}

QString systemError(int errorNumber)
{
    return fileErrorText(errorNumber, QString::fromLocal8Bit(std::strerror(errorNumber)));
}

// Whether the folder is the user's own, a real folder (no link) closed to others; with create,
// it is made first when missing. Another user may have put anything at that name in a shared
// folder such as /var/tmp: it is then neither written nor read.
bool isPrivateFolder(const QString &folder, bool create, QString *error)
{
    const QByteArray path = QFile::encodeName(folder);
    // An existing entry is no error yet: the checks below decide whether it will do.
    if (create && ::mkdir(path.constData(), 0700) != 0 && errno != EEXIST)
        return failWith(error, systemError(errno));
    struct stat info;
    // lstat() describes a link itself where stat() would follow it, so a link to a folder fails
    // the S_ISDIR test.
    if (::lstat(path.constData(), &info) != 0)
        return failWith(error, systemError(errno));
    if (!S_ISDIR(info.st_mode) || info.st_uid != ::geteuid())
        return failWith(error, QStringLiteral("« ") + folder +
                                   QStringLiteral(" » n'est pas un dossier de l'utilisateur"));
    // Reached only for the user's own folder; any right left to group or others is taken away.
    if ((info.st_mode & 077) != 0 && ::chmod(path.constData(), 0700) != 0)
        return failWith(error, systemError(errno));
    return true;
}

bool makeFolder(const QString &folder, QString *error)
{
    // The fallback place can be shared with other users, so its folder must pass the ownership
    // checks; elsewhere mkpath() is enough, and it also succeeds when the folder exists.
    if (folder == fallbackRecoveryFolder())
        return isPrivateFolder(folder, true, error);
    if (QDir().mkpath(folder))
        return true;
    return failWith(error, QStringLiteral("le dossier « ") + folder +
                               QStringLiteral(" » ne peut pas être créé"));
}

// Writes the bytes whole into a new file of the folder, brought to the disk, then named path:
// a failure on the way (a full disk) leaves nothing but what path held before.
bool writeWhole(const QString &path, const QByteArray &bytes, QString *error)
{
    const QFileInfo info(path);
    // The temporary file lies in the same folder, because rename() cannot cross file systems. Its
    // name ends in the random part, not in .json, so a leftover is not listed as a copy.
    // mkostemp() writes the final name into this array.
    QByteArray temporary =
        QFile::encodeName(info.path() + QStringLiteral("/.") + info.fileName() + ".XXXXXX");
    // Only the user reads the copies (mkstemp's mode): they may hold anything typed.
    const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0)
        return failWith(error, systemError(errno));
    int failure = 0;
    const char *data = bytes.constData();
    size_t left = size_t(bytes.size());
    // write() may take only part of the bytes, so it goes on from where it stopped; an interrupted
    // call is simply repeated.
    while (left > 0) {
        const ssize_t written = ::write(fd, data, left);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0) {
            // A write of zero bytes sets no errno, so it is reported as a full disk.
            failure = written < 0 ? errno : ENOSPC;
            break;
        }
        data += written;
        left -= size_t(written);
    }
    // Some file systems tell of a full disk only when the bytes reach it.
    if (failure == 0 && ::fsync(fd) != 0 && errno != EINVAL && errno != EROFS)
        failure = errno;
    // close() stands first in the condition so that the descriptor is closed even after a failure;
    // its own error counts only if there was none before.
    if (::close(fd) != 0 && failure == 0 && errno != EINTR)
        failure = errno;
    // rename() replaces the old copy in one step: a reader finds either the old text or the new
    // one, whole.
    if (failure == 0 && ::rename(temporary.constData(), QFile::encodeName(path).constData()) != 0)
        failure = errno;
    if (failure != 0) {
        ::unlink(temporary.constData());
        return failWith(error, systemError(failure));
    }
    return true;
}

// A name for a new copy of the page in the folder, taken by no file (not even a copy left by
// an earlier process of the same id).
QString newCopyName(const QString &folder, const RecoveryCopy &copy)
{
    static int made = 0;
    // The zero character keeps folder and title apart: without it \"x\" with \"yz\" and \"xy\"
    // with \"z\" would give the same hash. As hex digits, the key is a valid file name whatever
    // the title holds.
    const QString key = QString::fromLatin1(
        QCryptographicHash::hash((copy.wikiDir + QChar(0) + copy.title).toUtf8(),
                                 QCryptographicHash::Sha1)
            .toHex());
    QString path;
    do {
        // exists() follows links and is false for one that leads nowhere, hence the separate test
        // for a link. The counter goes up on each try, so the loop moves past names already taken.
        path = folder + QLatin1Char('/') + key +
               QStringLiteral("-%1-%2.json").arg(copy.pid).arg(++made);
    } while (QFileInfo::exists(path) || QFileInfo(path).isSymLink());
    return path;
}

void addCopiesOf(const QString &path, QVector<RecoveryCopy> *copies)
{
    const QDir folder(path);
    for (const QString &name :
         folder.entryList({QStringLiteral("*.json")}, QDir::Files | QDir::Hidden, QDir::Name)) {
        RecoveryCopy copy;
        // Copies of running processes are left out, this one's own included: their editors still
        // hold the text.
        if (readCopy(folder.filePath(name), &copy) && !isRunning(copy))
            copies->append(copy);
    }
}

QString terminationRefusedMessage(const QStringList &titles, const QString &reason)
{
    QStringList quoted;
    for (const QString &title : titles)
        quoted << QStringLiteral("« ") + title + QStringLiteral(" »");
    const QString places = QStringLiteral("ni dans « ") + recoveryFolder() +
                           QStringLiteral(" » ni dans « ") + fallbackRecoveryFolder() +
                           QStringLiteral(" » (") + reason + QLatin1Char(')');
    if (titles.size() == 1)
        return QStringLiteral("Pluvo reste ouvert : le texte non enregistré de ") +
               quoted.constFirst() + QStringLiteral(" ne peut être gardé ") + places +
               QStringLiteral(". Enregistrez-le avant de quitter Pluvo.");
    return QStringLiteral("Pluvo reste ouvert : les textes non enregistrés de ") +
           quoted.join(QStringLiteral(", ")) + QStringLiteral(" ne peuvent être gardés ") + places +
           QStringLiteral(". Enregistrez-les avant de quitter Pluvo.");
}

// Both stay -1 until the signals are handled. The handler writes to the second end, and the
// notifier watches the first.
int signalPipe[2] = {-1, -1};

// A signal can arrive in the middle of any code, so only async-signal-safe calls such as write()
// are allowed here. errno is put back for the interrupted code. If the socket is full the byte is
// dropped, which loses nothing: bytes are already waiting to wake the event loop.
void onTerminationSignal(int)
{
    const int saved = errno;
    const char byte = 1;
    (void)!::write(signalPipe[1], &byte, 1);
    errno = saved;
}

} // namespace

QString recoveryFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) +
           QStringLiteral("/recovery");
}

QString fallbackRecoveryFolder()
{
    QString base = qEnvironmentVariable("TMPDIR");
    // A relative TMPDIR would depend on the current folder, and a later start from elsewhere would
    // not find the copies.
    if (base.isEmpty() || QDir::isRelativePath(base))
        base = QStringLiteral("/var/tmp");
    return QDir::cleanPath(base) + QStringLiteral("/pluvo-recovery-%1").arg(::geteuid());
}

RecoveryCopy recoveryCopyOf(const PageDocument &page, const QString &wikiDir)
{
    RecoveryCopy copy;
    copy.wikiDir = wikiDir;
    copy.title = page.title();
    copy.time = QDateTime::currentDateTime();
    copy.codec = page.encoding().codec;
    copy.byteOrderMark = page.encoding().byteOrderMark;
    copy.text = page.text();
    copy.hasBase = true;
    // The stamp of the file the text is based on; pageSinceCopy() later compares the page with it.
    copy.base = page.stamp();
    return copy;
}

bool writeRecoveryCopy(RecoveryCopy *copy, QString *error, const QString &folder)
{
    // A copy that already has a file stays in that file's folder, whatever folder is asked for. A
    // caller that wants another place must clear copy->file first.
    const QString place = !copy->file.isEmpty() ? QFileInfo(copy->file).path()
                          : folder.isEmpty()    ? recoveryFolder()
                                                : folder;
    if (!makeFolder(place, error))
        return false;
    // The owner is set anew at each write, so a copy taken over from a dead process belongs to
    // this one and is no longer listed as abandoned. newCopyName() below needs the id as well.
    copy->pid = QCoreApplication::applicationPid();
    copy->processStart = processStart(copy->pid);
    copy->boot = bootId();
    QJsonObject object;
    object.insert(QStringLiteral("wiki"), copy->wikiDir);
    object.insert(QStringLiteral("title"), copy->title);
    object.insert(QStringLiteral("time"), copy->time.toString(Qt::ISODateWithMs));
    object.insert(QStringLiteral("encoding"), QString::fromLatin1(copy->codec));
    object.insert(QStringLiteral("byteOrderMark"), copy->byteOrderMark);
    if (copy->hasBase)
        object.insert(QStringLiteral("base"), baseObject(copy->base));
    object.insert(QStringLiteral("pid"), double(copy->pid));
    object.insert(QStringLiteral("processStart"), QString::fromLatin1(copy->processStart));
    object.insert(QStringLiteral("boot"), QString::fromLatin1(copy->boot));
    object.insert(QStringLiteral("text"), copy->text);
    const QString path = copy->file.isEmpty() ? newCopyName(place, *copy) : copy->file;
    if (!writeWhole(path, QJsonDocument(object).toJson(QJsonDocument::Compact), error))
        return false;
    // Set only after success: on failure the copy still names its former file, which writeWhole()
    // left as it was.
    copy->file = path;
    return true;
}

void removeRecoveryCopy(const QString &file)
{
    if (!file.isEmpty())
        QFile::remove(file);
}

QVector<RecoveryCopy> orphanRecoveryCopies()
{
    QVector<RecoveryCopy> copies;
    addCopiesOf(recoveryFolder(), &copies);
    const QString fallback = fallbackRecoveryFolder();
    // The fallback folder is read only if it is the user's own; it is not created just to look
    // into it.
    if (QFileInfo::exists(fallback) && isPrivateFolder(fallback, false, nullptr))
        addCopiesOf(fallback, &copies);
    // Oldest first; copies of the same time keep the order of folder and name.
    std::stable_sort(copies.begin(), copies.end(),
                     [](const RecoveryCopy &a, const RecoveryCopy &b) { return a.time < b.time; });
    return copies;
}

PageSinceCopy pageSinceCopy(const RecoveryCopy &copy, const PageStore &store)
{
    if (!copy.hasBase)
        return PageSinceCopy::Same;
    // changedSince() takes a pointer it may write through, so it gets a local stamp and the copy
    // stays as read.
    PageStamp base = copy.base;
    if (!store.changedSince(copy.title, &base))
        return PageSinceCopy::Same;
    return store.stampOf(copy.title).exists ? PageSinceCopy::Changed : PageSinceCopy::Gone;
}

QString recoveredTitle(const QString &title, const QDate &date,
                       const std::function<bool(const QString &)> &taken)
{
    const QString day = date.toString(QStringLiteral("yyyy-MM-dd"));
    QString recovered = title + QStringLiteral(" (récupéré ") + day + QLatin1Char(')');
    // The first copy of a day has no number; if its title is taken, \", 2\" is added, then \",
    // 3\", until one is free.
    for (int n = 2; taken(recovered); ++n)
        recovered = title + QStringLiteral(" (récupéré ") + day + QStringLiteral(", %1)").arg(n);
    return recovered;
}

QString copyFailedMessage(const QString &title, const QString &reason)
{
    return QStringLiteral("Copie de secours de « ") + title + QStringLiteral(" » impossible : ") +
           reason + QLatin1Char('.');
}

Recovery::Recovery(QObject *parent) : QObject(parent)
{
    // The socket pair must exist by now: handleTerminationSignals() has to run before this object
    // is made, otherwise no signal reaches it.
    if (signalPipe[0] >= 0) {
        notifier = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, this);
        connect(notifier, &QSocketNotifier::activated, this, &Recovery::terminationSignal);
    }
    if (auto *gui = qobject_cast<QGuiApplication *>(QCoreApplication::instance())) {
        // The session is ending, so the fallback folder is allowed too.
        connect(gui, &QGuiApplication::commitDataRequest, this,
                [this](QSessionManager &) { writeAll(true); });
    }
}

void Recovery::handleTerminationSignals()
{
    if (signalPipe[0] >= 0)
        return;
    // Non-blocking on both ends: the handler can never hang in write(), and the reading loop stops
    // once the socket is empty.
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, signalPipe) != 0)
        return;
    struct sigaction action = {};
    action.sa_handler = onTerminationSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGTERM, &action, nullptr);
    ::sigaction(SIGHUP, &action, nullptr);
}

// A text that can be kept nowhere keeps the window open: the user can still save it.
void Recovery::terminationSignal()
{
    char bytes[16];
    // Empties the socket, so several signals that came close together are answered once.
    while (::read(signalPipe[0], bytes, sizeof bytes) > 0) {
    }
    QStringList lost;
    QString reason;
    if (writeAll(true, &lost, &reason))
        emit terminationRequested();
    else
        emit terminationRefused(terminationRefusedMessage(lost, reason));
}

int Recovery::copyDelay(qint64 sinceFirstChange)
{
    // The full delayMs while enough time is left, then just the rest, never below zero. Were
    // delayMs 2 s and maxDelayMs 10 s, a change 9 s after the first would wait 1 s, and one after
    // 12 s would not wait at all.
    return int(qBound<qint64>(0, maxDelayMs - sinceFirstChange, delayMs));
}

void Recovery::watch(WTextZone *zone, const QString &wikiDir)
{
    Watched &entry = watched[zone];
    entry.wikiDir = wikiDir;
    entry.timer = new QTimer(this);
    entry.timer->setSingleShot(true);
    connect(entry.timer, &QTimer::timeout, this, [this, zone] { update(zone); });
    // The timer is the context of this connection, so deleting the timer ends it.
    connect(zone->document()->textDocument(), &QTextDocument::contentsChanged, entry.timer,
            [this, zone] { changed(zone); });
    // After a save nothing is unsaved any more, and update() removes the copy.
    connect(zone, &WTextZone::pageSaved, this, [this, zone] { update(zone); });
    // The editor is being destroyed here, so its pointer serves only as a key. The file is not
    // touched: a text that went unsaved keeps its last copy.
    connect(zone, &QObject::destroyed, this, [this, zone] {
        const auto found = watched.find(zone);
        if (found == watched.end())
            return;
        delete found->timer;
        watched.erase(found);
    });
}

// Each change pushes the copy back, but no further than maxDelayMs after the first change
// that it will hold.
void Recovery::changed(WTextZone *zone)
{
    const auto found = watched.find(zone);
    if (found == watched.end())
        return;
    // An invalid timer means no change since the last update(), which invalidates it.
    if (!found->firstChange.isValid())
        found->firstChange.start();
    found->timer->start(copyDelay(found->firstChange.elapsed()));
}

// Called when a restored text was put into an editor. A new copy is written before the old file is
// removed, so the text is on disk at every moment.
void Recovery::adopt(WTextZone *zone, const RecoveryCopy &copy)
{
    if (!watched.contains(zone))
        return;
    if (update(zone)) {
        if (watched.value(zone).file != copy.file)
            removeRecoveryCopy(copy.file);
        return;
    }
    // The restored copy's file still holds the text: it is the tab's copy from now on.
    watched[zone].file = copy.file;
    // This second try writes over the restored file in its own folder, which may work where the
    // usual folder failed. If it fails too, that file stays and the timer tries again.
    update(zone);
}

// True when there is nothing to keep or the copy was written; false when the text is on disk in no
// current copy. With anywhere, the fallback folder is tried as well.
bool Recovery::update(WTextZone *zone, bool anywhere, QString *reason)
{
    const auto found = watched.find(zone);
    if (found == watched.end())
        return true;
    found->timer->stop();
    found->firstChange.invalidate();
    const PageDocument *page = zone->document();
    if (!page->hasUnsavedText()) {
        removeRecoveryCopy(found->file);
        found->file.clear();
        return true;
    }
    RecoveryCopy copy = recoveryCopyOf(*page, found->wikiDir);
    // Passing the known file on makes the write replace it instead of leaving a second copy
    // behind.
    copy.file = found->file;
    QString error;
    if (writeRecoveryCopy(&copy, &error)) {
        found->file = copy.file;
        return true;
    }
    if (anywhere) {
        // The file written before, if any, holds an older text: the new copy replaces it.
        RecoveryCopy elsewhere = copy;
        // With a file name left in place, writeRecoveryCopy() would go back to the folder that has
        // just failed.
        elsewhere.file.clear();
        if (writeRecoveryCopy(&elsewhere, nullptr, fallbackRecoveryFolder())) {
            // Only now, with the new copy written, may the older one go.
            removeRecoveryCopy(found->file);
            found->file = elsewhere.file;
            return true;
        }
    }
    // Tried again a while later, typing or not: the disk may have room by then.
    found->timer->start(maxDelayMs);
    emit copyFailed(copyFailedMessage(copy.title, error));
    // The reason given is that of the usual folder, not of the fallback.
    return failWith(reason, error);
}

void Recovery::closing(WTextZone *zone)
{
    // Settles the copy a last time, while the editor still exists: removed if the text was saved,
    // brought up to date if not.
    update(zone);
}

bool Recovery::writeAll(bool anywhere, QStringList *lost, QString *reason)
{
    bool all = true;
    // keys() returns a list of its own, so the loop does not depend on the hash staying unchanged
    // while update() emits signals.
    for (WTextZone *zone : watched.keys()) {
        // A failure does not stop the loop, since the other texts may still be kept. Only the
        // first reason is passed on, while lost collects every title.
        if (!update(zone, anywhere, all ? reason : nullptr)) {
            all = false;
            if (lost)
                lost->append(zone->document()->title());
        }
    }
    return all;
}
