/*
 * Runs the index updates of one wiki at a time and reports them by signals. Opening, refreshing
 * and the retry timer lead to one update loop, whose callback commits, reports progress and takes
 * in the saved pages queued meanwhile. Requests and cancellation touch only the queue, under the
 * mutex, and the atomic generation, so they can come from other threads. An update goes on only
 * while the generation it was opened with is the current one.
 */
#include "search/searchworker.h"

#include "search/searchindex.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QMutexLocker>
#include <QScopeGuard>
#include <QTimer>

SearchWorker::SearchWorker(QObject *parent) : QObject(parent) {}

SearchWorker::~SearchWorker() = default;

void SearchWorker::requestPage(const QString &title)
{
    {
        QMutexLocker locker(&mutex);
        if (!pending.contains(title))
            pending.append(title);
    }
    // Queued, so that the indexing runs in this object's thread and the caller does not wait for
    // it.
    QMetaObject::invokeMethod(this, "indexPending", Qt::QueuedConnection);
}

int SearchWorker::cancel()
{
    // A running update stops at its next callback once this number has moved. After a second
    // cancel() returns 2, an openWiki still queued with 1 drops the old index and opens nothing.
    return ++generation;
}

void SearchWorker::openWiki(QString wikiDir, int generationWanted)
{
    index.reset();
    if (retry)
        retry->stop();
    {
        QMutexLocker locker(&mutex);
        pending.clear();
    }
    wanted = generationWanted;
    if (wanted != generation || !QFileInfo(wikiDir).isDir())
        return;
    index.reset(new SearchIndex(wikiDir));
    bringUpToDate();
}

void SearchWorker::refresh()
{
    if (index && wanted == generation)
        bringUpToDate();
}

void SearchWorker::failedNow(const QString &reason)
{
    emit failed(reason);
    if (!retry) {
        retry = new QTimer(this);
        retry->setSingleShot(true);
        connect(retry, &QTimer::timeout, this, &SearchWorker::refresh);
    }
    retry->start(retryMs);
}

void SearchWorker::bringUpToDate()
{
    if (retry)
        retry->stop();
    updating = true;
    // Clears the flag at every return. While it is set, indexPending called from the callback
    // cannot start a second update inside the first.
    const auto done = qScopeGuard([this] { updating = false; });
    // A second attempt at once when the first one lost the index (its folder removed): the
    // index is then made anew.
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (!index->isWritable()) {
            if (!index->openForWriting()) {
                failedNow(index->errorString());
                return;
            }
            emit committed();
        }
        QElapsedTimer sinceCommit;
        sinceCommit.start();
        QElapsedTimer sinceProgress;
        sinceProgress.start();
        const IndexUpdate result = index->update([&](int done, int total) {
            if (wanted != generation)
                return false;
            // Small updates go unnoticed; longer ones report every tenth of a second.
            if (sinceProgress.elapsed() >= 100) {
                emit progress(done, total);
                sinceProgress.restart();
            }
            if (sinceCommit.elapsed() >= 1000) {
                if (!index->commit())
                    return false;
                emit committed();
                sinceCommit.restart();
            }
            bool saved = false;
            {
                QMutexLocker locker(&mutex);
                saved = !pending.isEmpty();
            }
            if (saved)
                indexPending();
            // A saved page may have failed just above; the update stops if that left the index
            // unwritable.
            return index->isWritable();
        });
        emit committed();
        if (wanted != generation)
            return;
        emit updated(result.indexed, result.removed, result.complete, result.partial);
        if (result.complete) {
            // Takes the pages saved since the last callback.
            indexPending();
            return;
        }
        const bool folderGone = !QFileInfo(index->folder()).isDir();
        // Only a first failure with the folder gone goes round again at once; any other waits for
        // the timer.
        if (!folderGone || attempt > 0) {
            failedNow(index->errorString());
            return;
        }
        emit failed(index->errorString());
    }
}

void SearchWorker::indexPending()
{
    if (!index)
        return;
    if (!index->isWritable()) {
        // The index failed before: the update takes the saved pages with the others.
        if (updating || wanted != generation)
            return;
        {
            QMutexLocker locker(&mutex);
            pending.clear();
        }
        bringUpToDate();
        return;
    }
    QStringList titles;
    {
        QMutexLocker locker(&mutex);
        // Taking the whole list at once frees the lock before the slow indexing, so requestPage is
        // not held up by it.
        titles.swap(pending);
    }
    for (const QString &title : qAsConst(titles)) {
        if (!index->indexPage(title)) {
            failedNow(index->errorString());
            return;
        }
        emit pageIndexed(title);
    }
}

void SearchWorker::closeWiki()
{
    if (retry)
        retry->stop();
    index.reset();
}
