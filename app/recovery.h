#pragma once

#include <QDateTime>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVector>

QT_BEGIN_NAMESPACE
class QSocketNotifier;
class QTimer;
QT_END_NAMESPACE

class WTextZone;

// The copy of the unsaved text of one tab, kept in the recovery folder of the user's data
// (recoveryFolder()) until the page is saved or its text discarded, so that a crash, a kill or
// a power cut loses no typed word: the next start offers to restore it.
struct RecoveryCopy
{
    QString file; // the copy's file in the recovery folder
    QString wikiDir;
    QString title;
    QDateTime time;   // when the text was copied
    QByteArray codec; // the page file's encoding, as PageEncoding names it
    bool byteOrderMark = false;
    QString text;
    // The process that wrote the copy: its id, its start time since boot and the boot.
    qint64 pid = 0;
    QByteArray processStart;
    QByteArray boot;
};

// The folder of the copies: "recovery" in the user's data folder of Pluvo.
QString recoveryFolder();

// Writes the copy (whole or not at all) under a name of its wiki, title and process; file
// receives that name. False with the reason when it cannot be written.
bool writeRecoveryCopy(RecoveryCopy *copy, QString *error = nullptr);
// Removes the copy's file.
void removeRecoveryCopy(const QString &file);
// Every copy of the recovery folder whose process is gone (it crashed, was killed, or the
// machine stopped), oldest first. Copies of running processes are left out.
QVector<RecoveryCopy> orphanRecoveryCopies();

// Keeps a recovery copy of every tab with unsaved text, a few seconds after its last change,
// and removes it when its text is saved or discarded. On SIGTERM and SIGHUP (the end of the
// session, a shutdown) it writes the copies of every tab at once and asks the window to end
// without questions (terminationRequested()); the session manager's end of session writes
// them too.
class Recovery : public QObject
{
    Q_OBJECT

public:
    explicit Recovery(QObject *parent = nullptr);

    // How long after a change the copy is written.
    static constexpr int delayMs = 2000;

    // Follows the tab's editor: its page in the wiki folder wikiDir.
    void watch(WTextZone *zone, const QString &wikiDir);
    // The tab goes: its copy goes with it when its text was saved or discarded, else it is
    // written now and kept.
    void closing(WTextZone *zone);
    // Writes the copy of every tab with unsaved text now. False when one could not be written.
    bool writeAll();
    // Makes the copy of a restored text this process's own, and the one kept for the tab.
    void adopt(WTextZone *zone, const RecoveryCopy &copy);

    // Sets up the handling of SIGTERM and SIGHUP for the process (once), before any window is
    // made: each Recovery made after listens.
    static void handleTerminationSignals();

signals:
    // SIGTERM or SIGHUP came: the copies are written, the window may go without a question.
    void terminationRequested();

private:
    struct Watched
    {
        QString wikiDir;
        QTimer *timer = nullptr;
        QString file; // the copy written for it, if any
    };

    void update(WTextZone *zone);
    void terminationSignal();

    QHash<WTextZone *, Watched> watched;
    QSocketNotifier *notifier = nullptr;
};
