#include "search/excerptworker.h"

#include <QMutexLocker>

namespace {
// Excerpts kept: a few screens of results.
const int knownLimit = 200;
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
    if (store.dir() != knownDir) {
        known.clear();
        knownDir = store.dir();
    }
    for (const SearchHit &hit : qAsConst(hits)) {
        if (!isCurrent(generation))
            return;
        emit excerptReady(generation, hit.title, excerptOf(store, hit));
    }
}

QString ExcerptWorker::excerptOf(const PageStore &store, const SearchHit &hit)
{
    const QByteArray stamp = store.stampOf(hit.title).sizeAndTime();
    const auto found = known.constFind(hit.title);
    if (found != known.cend() && found->stamp == stamp && found->terms == hit.terms)
        return found->excerpt;
    if (known.size() >= knownLimit)
        known.clear();
    const QString excerpt = pageExcerpt(store, hit.title, hit.terms);
    known.insert(hit.title, Known{stamp, hit.terms, excerpt});
    return excerpt;
}
