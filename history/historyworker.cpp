/*
 * Queues history requests as calls on this object, so that the repository, the pending titles and
 * the author are touched on the worker's thread, and reports each outcome by a signal. An open
 * takes in the changes already on disk, saves gather in a list that one queued flush commits, and
 * both a close and a sync flush that list before going on. The cancel flag is the exception: it is
 * atomic because callers set and reset it from their own thread.
 */
#include "history/historyworker.h"

#include <QMetaObject>

// Passes the questions on, and the progress to the window; stops when the sync is cancelled.
class HistoryWorker::Progress : public SyncQuestions
{
public:
    Progress(HistoryWorker *worker) : worker(worker) {}

    bool askPassword(const QString &url, QString *user, QString *password, bool retry) override
    {
        // With no questions object set, the answer is false, as if the user had declined.
        return worker->syncQuestions &&
               worker->syncQuestions->askPassword(url, user, password, retry);
    }
    bool askPassphrase(const QString &keyFile, QString *passphrase) override
    {
        return worker->syncQuestions && worker->syncQuestions->askPassphrase(keyFile, passphrase);
    }
    bool acceptUnknownHost(const QString &host, const QString &fingerprint) override
    {
        return worker->syncQuestions && worker->syncQuestions->acceptUnknownHost(host, fingerprint);
    }
    bool progress(const QString &step, int done, int total) override
    {
        emit worker->syncProgress(step, done, total);
        return !worker->cancelled;
    }

private:
    HistoryWorker *worker;
};

HistoryWorker::HistoryWorker(QObject *parent) : QObject(parent)
{
    // A queued signal copies its arguments into an event, which needs the type registered by the
    // time synced() is connected across threads.
    qRegisterMetaType<SyncResult>();
}

HistoryWorker::~HistoryWorker() = default;

void HistoryWorker::requestOpen(const QString &wikiDir, const GitAuthor &author)
{
    QMetaObject::invokeMethod(
        this, [this, wikiDir, author] { open(wikiDir, author); }, Qt::QueuedConnection);
}

void HistoryWorker::requestClose()
{
    QMetaObject::invokeMethod(
        this, [this] { close(); }, Qt::QueuedConnection);
}

void HistoryWorker::requestCommit(const QString &title)
{
    QMetaObject::invokeMethod(
        this,
        [this, title] {
            // Saves already waiting in the event queue run before the flush posted below: with A,
            // B, A queued, the first posts the flush behind the other two, and one commit takes A
            // and B.
            if (!pending.contains(title))
                pending.append(title);
            if (flushQueued)
                return;
            flushQueued = true;
            QMetaObject::invokeMethod(
                this, [this] { commitPending(); }, Qt::QueuedConnection);
        },
        Qt::QueuedConnection);
}

void HistoryWorker::requestCommitAll()
{
    QMetaObject::invokeMethod(
        this, [this] { commitAll(); }, Qt::QueuedConnection);
}

void HistoryWorker::requestSync(const SyncOptions &options)
{
    // Reset here and not in sync(), so that a cancel arriving while the request still waits in the
    // queue is kept.
    cancelled = false;
    QMetaObject::invokeMethod(
        this, [this, options] { sync(options); }, Qt::QueuedConnection);
}

void HistoryWorker::open(const QString &wikiDir, const GitAuthor &author)
{
    commitAuthor = author;
    // Titles still waiting belong to the wiki opened before.
    pending.clear();
    QString error;
    if (!repository.open(wikiDir, true, &error)) {
        emit opened(false, error);
        return;
    }
    emit opened(true, QString());
    commitAll();
}

void HistoryWorker::close()
{
    commitPending();
    repository.close();
}

void HistoryWorker::commitPending()
{
    // Cleared before the early return too; left set, it would keep later saves from queuing a
    // flush.
    flushQueued = false;
    if (pending.isEmpty() || !repository.isOpen())
        return;
    const QStringList titles = pending;
    // Emptied before the commit, so a failure does not queue the titles again; their files still
    // differ from the last commit, and the next commitAll() picks them up.
    pending.clear();
    QString error;
    bool committed = false;
    if (!repository.commitPages(titles, commitAuthor, GitRepository::messageFor(titles), &error,
                                &committed)) {
        emit failed(error);
        return;
    }
    if (committed)
        emit this->committed(titles);
    // What other programs changed meanwhile goes into the history now too.
    commitAll();
}

void HistoryWorker::commitAll()
{
    if (!repository.isOpen())
        return;
    QStringList titles;
    QString error;
    if (!repository.commitChanges(commitAuthor, &titles, &error)) {
        emit failed(error);
        return;
    }
    if (!titles.isEmpty())
        emit committed(titles);
}

void HistoryWorker::sync(const SyncOptions &options)
{
    // The flush that was queued for these titles may still run after the sync; it then finds the
    // list empty and returns.
    commitPending();
    SyncResult result;
    if (!repository.isOpen()) {
        result.error = QStringLiteral("l'historique des versions n'est pas activé pour ce wiki");
        emit synced(result);
        return;
    }
    Progress progress(this);
    result = wiki ? syncWiki(repository, *wiki, options, &progress)
                  : syncWiki(repository, options, &progress);
    emit synced(result);
}
