#pragma once

#include "core/pagestore.h"
#include "search/searchindex.h"

#include <QHash>
#include <QMutex>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVector>

#include <atomic>

// Builds the excerpts of the results of a search, away from the window's thread: the window
// shows the titles at once and the excerpts as they come, a few at a time. A new request
// replaces the one in progress, which stops after the page it is reading; the excerpts carry
// the generation of their request, so that the window can tell those of an older query.
class ExcerptWorker : public QObject
{
    Q_OBJECT

public:
    explicit ExcerptWorker(QObject *parent = nullptr);

    // Thread-safe: asks for the excerpts of hits, pages of store, in place of any asked
    // before. Returns the generation of the request.
    int request(const PageStore &store, const QVector<SearchHit> &hits);
    // Thread-safe: drops the request in progress; returns the generation of no request.
    int cancel();
    // Thread-safe: whether generation is that of the latest request.
    bool isCurrent(int generation) const { return generation == latest; }

public slots:
    // Builds the excerpts of the latest request, page after page.
    void run();

signals:
    // The excerpts of the pages titled titles, in the order of the request.
    void excerptsReady(int generation, QStringList titles, QStringList excerpts);

private:
    struct Known
    {
        QByteArray stamp;
        ExcerptTerms terms;
        QString excerpt;
    };

    QString excerptOf(const PageStore &store, const SearchHit &hit);

    std::atomic<int> latest{0};
    QMutex mutex;
    bool pending = false;
    PageStore pendingStore;
    QVector<SearchHit> pendingHits;
    // The excerpts built lately, of the pages of knownDir: a search run again on the same
    // words (the index grew, a page was saved) gets those of the unchanged pages at once.
    QString knownDir;
    QHash<QString, Known> known;
};
