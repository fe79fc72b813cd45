#pragma once

#include "core/pagestore.h"

#include <QDate>
#include <QDateTime>
#include <QElapsedTimer>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVector>

#include <functional>

QT_BEGIN_NAMESPACE
class QSocketNotifier;
class QTimer;
QT_END_NAMESPACE

class PageDocument;
class WTextZone;

// The copy of the unsaved text of one tab, kept in the recovery folder of the user's data
// (recoveryFolder()) until the page is saved or its text discarded, so that a crash, a kill or
// a power cut loses no typed word: the next start offers to restore it.
struct RecoveryCopy
{
    QString file; // the copy's file in the recovery folder (or the fallback folder)
    QString wikiDir;
    QString title;
    QDateTime time;   // when the text was copied
    QByteArray codec; // the page file's encoding, as PageEncoding names it
    bool byteOrderMark = false;
    QString text; // every line break as the tab held it
    // The page file the text was typed over, as its tab last read or wrote it (its identity,
    // size, times and the hash of its bytes; exists is false for a page without a file yet).
    // The text goes back over the page only while the file is still that one. Copies written
    // by older versions of Pluvo have none (hasBase false).
    bool hasBase = false;
    PageStamp base;
    // The process that wrote the copy: its id, its start time since boot and the boot.
    qint64 pid = 0;
    QByteArray processStart;
    QByteArray boot;
};

// The folder of the copies: "recovery" in the user's data folder of Pluvo.
QString recoveryFolder();
// The second place of the copies, tried when the recovery folder cannot hold one as the session
// ends (SIGTERM, SIGHUP): "pluvo-recovery-UID" in the folder TMPDIR names, else in /var/tmp,
// which a restart does not empty and which often lies on another file system than the user's
// data. Only a folder of the user's own, closed to others, is written or read.
QString fallbackRecoveryFolder();

// The copy of a tab's unsaved text, with the file it was typed over, for the page of the wiki
// folder wikiDir. Its file is left empty.
RecoveryCopy recoveryCopyOf(const PageDocument &page, const QString &wikiDir);

// Writes the copy (whole or not at all): over copy->file when it names one, else under a new
// name in folder (the recovery folder when empty), which file receives. False with the reason
// when it cannot be written; an earlier file of the copy is then left as it was.
bool writeRecoveryCopy(RecoveryCopy *copy, QString *error = nullptr,
                       const QString &folder = QString());
// Removes the copy's file.
void removeRecoveryCopy(const QString &file);
// Every copy of the recovery folder and of the fallback folder whose process is gone (it
// crashed, was killed, or the machine stopped), oldest first. Copies of running processes are
// left out.
QVector<RecoveryCopy> orphanRecoveryCopies();

// Where the page stands against the file a copy's text was typed over.
enum class PageSinceCopy
{
    Same,    // still that file (or still no file), or the copy does not know its base
    Changed, // another file, or other bytes: another text was written since
    Gone,    // the file went away (deleted, or renamed to another title)
};
PageSinceCopy pageSinceCopy(const RecoveryCopy &copy, const PageStore &store);

// The title of a page of its own for a recovered text: « Titre (récupéré AAAA-MM-JJ) », or
// « Titre (récupéré AAAA-MM-JJ, 2) » and so on while taken(title) says the title is taken.
QString recoveredTitle(const QString &title, const QDate &date,
                       const std::function<bool(const QString &)> &taken);

// « Copie de secours de « Titre » impossible : raison. »
QString copyFailedMessage(const QString &title, const QString &reason);

// Keeps a recovery copy of every tab with unsaved text, a few seconds after its last change
// and never much later than its first change not yet copied, even while typing goes on; removes
// it when its text is saved or discarded. A copy that cannot be written is said at once
// (copyFailed()). On SIGTERM and SIGHUP (the end of the session, a shutdown) it writes the
// copies of every tab at once, in the fallback folder when the recovery folder cannot hold
// them, and asks the window to end without questions (terminationRequested()); when a text
// can be kept nowhere, the window stays (terminationRefused()). The session manager's end of
// session writes the copies too.
class Recovery : public QObject
{
    Q_OBJECT

public:
    explicit Recovery(QObject *parent = nullptr);

    // How long after a change the copy is written...
    static constexpr int delayMs = 2000;
    // ...and how long at most after the first change that no copy holds yet.
    static constexpr int maxDelayMs = 5000;
    // The wait before the copy, after a change, when the first change not yet copied was made
    // sinceFirstChange milliseconds ago.
    static int copyDelay(qint64 sinceFirstChange);

    // Follows the tab's editor: its page in the wiki folder wikiDir.
    void watch(WTextZone *zone, const QString &wikiDir);
    // The tab goes: its copy goes with it when its text was saved or discarded, else it is
    // written now and kept.
    void closing(WTextZone *zone);
    // Writes the copy of every tab with unsaved text now; with anywhere, in the fallback folder
    // when the recovery folder cannot hold it. False when one could not be written; lost
    // receives the titles of those, reason why the first one could not.
    bool writeAll(bool anywhere = false, QStringList *lost = nullptr, QString *reason = nullptr);
    // Makes the copy of a restored text this process's own, and the one kept for the tab. The
    // restored copy's file goes once the tab's copy is written; when it cannot be, that file
    // becomes the tab's copy.
    void adopt(WTextZone *zone, const RecoveryCopy &copy);

    // Sets up the handling of SIGTERM and SIGHUP for the process (once), before any window is
    // made: each Recovery made after listens.
    static void handleTerminationSignals();

signals:
    // SIGTERM or SIGHUP came: the copies are written, the window may go without a question.
    void terminationRequested();
    // SIGTERM or SIGHUP came, but the unsaved text of a tab could be kept nowhere: the window
    // stays open, and message says so.
    void terminationRefused(const QString &message);
    // A copy could not be written; message says which and why (copyFailedMessage()).
    void copyFailed(const QString &message);

private:
    struct Watched
    {
        QString wikiDir;
        QTimer *timer = nullptr;
        QElapsedTimer firstChange; // since the first change not yet copied, if any
        QString file;              // the copy written for it, if any
    };

    void changed(WTextZone *zone);
    // Writes the tab's copy when its text is unsaved, removes it when not. True when the text
    // is safe: saved, discarded, or copied; else reason receives why it could not be copied.
    bool update(WTextZone *zone, bool anywhere = false, QString *reason = nullptr);
    void terminationSignal();

    QHash<WTextZone *, Watched> watched;
    QSocketNotifier *notifier = nullptr;
};
