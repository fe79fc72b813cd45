#include "search/searchworker.h"

#include "search/searchindex.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QMutexLocker>

SearchWorker::SearchWorker(QObject *parent) : QObject(parent) {}

SearchWorker::~SearchWorker() = default;

void SearchWorker::requestPage(const QString &title)
{
    {
        QMutexLocker locker(&mutex);
        if (!pending.contains(title))
            pending.append(title);
    }
    QMetaObject::invokeMethod(this, "indexPending", Qt::QueuedConnection);
}

int SearchWorker::cancel()
{
    return ++generation;
}

void SearchWorker::openWiki(QString wikiDir, int wanted)
{
    index.reset();
    {
        QMutexLocker locker(&mutex);
        pending.clear();
    }
    if (wanted != generation || !QFileInfo(wikiDir).isDir())
        return;
    index.reset(new SearchIndex(wikiDir));
    if (!index->openForWriting()) {
        emit failed(index->errorString());
        index.reset();
        return;
    }
    emit committed();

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
        return true;
    });
    emit committed();
    if (!index->errorString().isEmpty() && !result.complete && wanted == generation)
        emit failed(index->errorString());
    emit updated(result.indexed, result.removed, result.complete);
    indexPending();
}

void SearchWorker::indexPending()
{
    QStringList titles;
    {
        QMutexLocker locker(&mutex);
        titles.swap(pending);
    }
    if (!index || !index->isWritable())
        return;
    for (const QString &title : qAsConst(titles)) {
        index->indexPage(title);
        emit pageIndexed(title);
    }
}

void SearchWorker::closeWiki()
{
    index.reset();
}
