#include "app/recovery.h"

#include "editor/pagedocument.h"
#include "editor/wtextzone.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <QSessionManager>
#include <QSocketNotifier>
#include <QStandardPaths>
#include <QTextDocument>
#include <QTimer>

#include <algorithm>
#include <csignal>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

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
    const int afterName = stat.lastIndexOf(')');
    if (afterName < 0)
        return QByteArray();
    const QList<QByteArray> fields = stat.mid(afterName + 2).split(' ');
    return fields.size() > 19 ? fields.at(19) : QByteArray();
}

bool isRunning(const RecoveryCopy &copy)
{
    return copy.boot == bootId() && !copy.processStart.isEmpty() &&
           processStart(copy.pid) == copy.processStart;
}

bool readCopy(const QString &path, RecoveryCopy *copy)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QJsonObject object = QJsonDocument::fromJson(file.readAll()).object();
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
    copy->pid = qint64(object.value(QStringLiteral("pid")).toDouble());
    copy->processStart = object.value(QStringLiteral("processStart")).toString().toLatin1();
    copy->boot = object.value(QStringLiteral("boot")).toString().toLatin1();
    return !copy->title.isEmpty();
}

int signalPipe[2] = {-1, -1};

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

bool writeRecoveryCopy(RecoveryCopy *copy, QString *error)
{
    const QString folder = recoveryFolder();
    if (!QDir().mkpath(folder)) {
        if (error)
            *error = QStringLiteral("le dossier « ") + folder +
                     QStringLiteral(" » ne peut pas être créé");
        return false;
    }
    copy->pid = QCoreApplication::applicationPid();
    copy->processStart = processStart(copy->pid);
    copy->boot = bootId();
    const QByteArray key = QCryptographicHash::hash(
        (copy->wikiDir + QChar(0) + copy->title).toUtf8(), QCryptographicHash::Sha1);
    copy->file = folder + QLatin1Char('/') + QString::fromLatin1(key.toHex()) +
                 QStringLiteral("-%1.json").arg(copy->pid);
    QJsonObject object;
    object.insert(QStringLiteral("wiki"), copy->wikiDir);
    object.insert(QStringLiteral("title"), copy->title);
    object.insert(QStringLiteral("time"), copy->time.toString(Qt::ISODateWithMs));
    object.insert(QStringLiteral("encoding"), QString::fromLatin1(copy->codec));
    object.insert(QStringLiteral("byteOrderMark"), copy->byteOrderMark);
    object.insert(QStringLiteral("pid"), double(copy->pid));
    object.insert(QStringLiteral("processStart"), QString::fromLatin1(copy->processStart));
    object.insert(QStringLiteral("boot"), QString::fromLatin1(copy->boot));
    object.insert(QStringLiteral("text"), copy->text);
    QSaveFile file(copy->file);
    // Only the user reads the copies: they may hold anything typed.
    if (!file.open(QIODevice::WriteOnly) ||
        !file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner) ||
        file.write(QJsonDocument(object).toJson(QJsonDocument::Compact)) < 0 || !file.commit()) {
        if (error)
            *error = file.errorString();
        return false;
    }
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
    const QDir folder(recoveryFolder());
    for (const QString &name :
         folder.entryList({QStringLiteral("*.json")}, QDir::Files | QDir::Hidden, QDir::Name)) {
        RecoveryCopy copy;
        if (readCopy(folder.filePath(name), &copy) && !isRunning(copy))
            copies.append(copy);
    }
    std::stable_sort(copies.begin(), copies.end(),
                     [](const RecoveryCopy &a, const RecoveryCopy &b) { return a.time < b.time; });
    return copies;
}

Recovery::Recovery(QObject *parent) : QObject(parent)
{
    if (signalPipe[0] >= 0) {
        notifier = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, this);
        connect(notifier, &QSocketNotifier::activated, this, &Recovery::terminationSignal);
    }
    if (auto *gui = qobject_cast<QGuiApplication *>(QCoreApplication::instance())) {
        connect(gui, &QGuiApplication::commitDataRequest, this,
                [this](QSessionManager &) { writeAll(); });
    }
}

void Recovery::handleTerminationSignals()
{
    if (signalPipe[0] >= 0)
        return;
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, signalPipe) != 0)
        return;
    struct sigaction action = {};
    action.sa_handler = onTerminationSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGTERM, &action, nullptr);
    ::sigaction(SIGHUP, &action, nullptr);
}

void Recovery::terminationSignal()
{
    char bytes[16];
    while (::read(signalPipe[0], bytes, sizeof bytes) > 0) {
    }
    writeAll();
    emit terminationRequested();
}

void Recovery::watch(WTextZone *zone, const QString &wikiDir)
{
    Watched &entry = watched[zone];
    entry.wikiDir = wikiDir;
    entry.timer = new QTimer(this);
    entry.timer->setSingleShot(true);
    entry.timer->setInterval(delayMs);
    connect(entry.timer, &QTimer::timeout, this, [this, zone] { update(zone); });
    QTimer *timer = entry.timer;
    connect(zone->document()->textDocument(), &QTextDocument::contentsChanged, timer,
            qOverload<>(&QTimer::start));
    connect(zone, &WTextZone::pageSaved, this, [this, zone] { update(zone); });
    connect(zone, &QObject::destroyed, this, [this, zone] {
        const auto found = watched.find(zone);
        if (found == watched.end())
            return;
        delete found->timer;
        watched.erase(found);
    });
}

void Recovery::adopt(WTextZone *zone, const RecoveryCopy &copy)
{
    const auto found = watched.find(zone);
    if (found == watched.end())
        return;
    update(zone);
    if (found->file != copy.file)
        removeRecoveryCopy(copy.file);
}

// Writes the tab's copy when its text is unsaved, removes it when not.
void Recovery::update(WTextZone *zone)
{
    const auto found = watched.find(zone);
    if (found == watched.end())
        return;
    found->timer->stop();
    const PageDocument *page = zone->document();
    if (!page->hasUnsavedText()) {
        removeRecoveryCopy(found->file);
        found->file.clear();
        return;
    }
    RecoveryCopy copy;
    copy.wikiDir = found->wikiDir;
    copy.title = page->title();
    copy.time = QDateTime::currentDateTime();
    copy.codec = page->encoding().codec;
    copy.byteOrderMark = page->encoding().byteOrderMark;
    copy.text = page->text();
    if (writeRecoveryCopy(&copy))
        found->file = copy.file;
}

void Recovery::closing(WTextZone *zone)
{
    update(zone);
}

bool Recovery::writeAll()
{
    bool all = true;
    for (auto it = watched.begin(); it != watched.end(); ++it) {
        update(it.key());
        if (it.key()->document()->hasUnsavedText() && it->file.isEmpty())
            all = false;
    }
    return all;
}
