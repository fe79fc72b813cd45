/*
 * Builds excerpts in the thread this object lives in, while requests may come from another. The
 * mutex guards the pending request, which run() takes whole before working unlocked. Each request
 * or cancellation raises the generation, which makes a loop in progress stop at its next page.
 */
#include "search/excerptworker.h"

#include <QElapsedTimer>
#include <QMutexLocker>

namespace {
// Excerpts kept: a few screens of results.
const int knownLimit = 200;
// After the first one, the excerpts built are sent together at most this often: the list of
// results lays itself out again each time.
const int batchMs = 40;
} // namespace

ExcerptWorker::ExcerptWorker(QObject *parent) : QObject(parent) {}

int ExcerptWorker::request(const PageStore &store, const QVector<SearchHit> &hits)
{
    int generation = 0;
    {
        QMutexLocker locker(&mutex);
        generation = ++latest;
        pending = true;
        pendingStore = store;
        pendingHits = hits;
    }
    // Queued, so the caller never waits for excerpts. After several quick requests, the first
    // run() takes the newest and the others find nothing pending.
    QMetaObject::invokeMethod(this, "run", Qt::QueuedConnection);
    return generation;
}

int ExcerptWorker::cancel()
{
    QMutexLocker locker(&mutex);
    pending = false;
    pendingHits.clear();
    return ++latest;
}

void ExcerptWorker::run()
{
    PageStore store;
    QVector<SearchHit> hits;
    int generation = 0;
    {
        QMutexLocker locker(&mutex);
        if (!pending)
            return;
        pending = false;
        store = pendingStore;
        hits.swap(pendingHits);
        generation = latest;
    }
    // The cache is keyed by title alone, so entries from another folder must go.
    if (store.dir() != knownDir) {
        known.clear();
        knownDir = store.dir();
    }
    QStringList titles;
    QStringList excerpts;
    QElapsedTimer sinceSent;
    sinceSent.start();
    for (int i = 0; i < hits.size(); ++i) {
        if (!isCurrent(generation))
            return;
        titles.append(hits.at(i).title);
        excerpts.append(excerptOf(store, hits.at(i)));
        // The first excerpt leaves at once, and the last page flushes whatever the delay still
        // holds.
        if (i == 0 || sinceSent.elapsed() >= batchMs || i + 1 == hits.size()) {
            emit excerptsReady(generation, titles, excerpts);
            titles.clear();
            excerpts.clear();
            sinceSent.restart();
        }
    }
}

QString ExcerptWorker::excerptOf(const PageStore &store, const SearchHit &hit)
{
    const QByteArray stamp = store.stampOf(hit.title).sizeAndTime();
    const auto found = known.constFind(hit.title);
    // Reused only if the page's size and time and the query's terms are unchanged.
    if (found != known.cend() && found->stamp == stamp && found->terms == hit.terms)
        return found->excerpt;
    if (known.size() >= knownLimit)
        known.clear();
    const QString excerpt = pageExcerpt(store, hit.title, hit.terms, hit.partial);
    known.insert(hit.title, Known{stamp, hit.terms, excerpt});
    return excerpt;
}
