#pragma once

#include "history/gitrepository.h"
#include "history/wikisync.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <atomic>

class Wiki;

// The history of the open wiki, worked on a thread of its own: the window asks through the
// queued calls below and hears back through the signals, so that a commit or a sync never holds
// the window. Requests are worked in the order they come; the saves that come while a commit is
// being made go together into the next one.
class HistoryWorker : public QObject
{
    Q_OBJECT

public:
    explicit HistoryWorker(QObject *parent = nullptr);
    ~HistoryWorker() override;

    // What a sync asks the user; called on the worker's thread (see SyncQuestions).
    void setQuestions(SyncQuestions *questions) { syncQuestions = questions; }
    // The open wiki, through which a sync writes the pages it receives.
    void setWiki(Wiki *openWiki) { wiki = openWiki; }
    // Stops a sync at its next step (from any thread).
    void cancelSync() { cancelled = true; }

    // Thread-safe requests, queued to the worker's thread.
    void requestOpen(const QString &wikiDir, const GitAuthor &author);
    void requestClose();
    void requestCommit(const QString &title);
    void requestCommitAll();
    void requestSync(const SyncOptions &options);
    // On the worker's thread: commits what is queued and closes the repository.
    void closeNow() { close(); }

signals:
    void opened(bool ok, const QString &error);
    void committed(const QStringList &titles);
    void failed(const QString &error);
    void syncProgress(const QString &step, int done, int total);
    void synced(const SyncResult &result);

private:
    void open(const QString &wikiDir, const GitAuthor &author);
    void close();
    void commitPending();
    void commitAll();
    void sync(const SyncOptions &options);

    class Progress;

    GitRepository repository;
    GitAuthor commitAuthor;
    QStringList pending;
    bool flushQueued = false;
    SyncQuestions *syncQuestions = nullptr;
    Wiki *wiki = nullptr;
    std::atomic<bool> cancelled{false};
};

Q_DECLARE_METATYPE(SyncResult)
