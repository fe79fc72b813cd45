#pragma once

#include <QMutex>
#include <QObject>
#include <QString>
#include <QStringList>

#include <atomic>
#include <memory>

class QTimer;
class SearchIndex;

// Keeps the search index of the open wiki up to date, in a thread of its own: it alone writes
// the index (reading and analyzing the pages of a first index on every core). Pages saved
// while a wiki is being indexed are indexed between two pages.
//
// Every failure is survived: the reason goes out with failed(), the index keeps what it held,
// and the worker tries again at once when the index folder went away, and otherwise at the
// next save, the next refresh, or after retryMs.
class SearchWorker : public QObject
{
    Q_OBJECT

public:
    explicit SearchWorker(QObject *parent = nullptr);
    ~SearchWorker() override;

    // Thread-safe: asks for a saved page to be indexed again as soon as possible.
    void requestPage(const QString &title);
    // Thread-safe: stops the update in progress; the next openWiki starts afresh.
    int cancel();

    // How long after a failure the worker tries again by itself.
    static const int retryMs = 30000;

public slots:
    // Opens the index of a wiki folder and brings it up to date.
    void openWiki(QString wikiDir, int generation);
    // Brings the index of the open wiki up to date with its folder (pages added, changed or
    // removed by other programs).
    void refresh();
    void indexPending();
    void closeWiki();

signals:
    void progress(int done, int total);
    // The index holds more pages: readers should reopen it.
    void committed();
    void updated(int indexed, int removed, bool complete, QStringList partial);
    void failed(QString reason);
    void pageIndexed(QString title);

private:
    void bringUpToDate();
    void failedNow(const QString &reason);

    std::unique_ptr<SearchIndex> index;
    std::atomic<int> generation{0};
    int wanted = 0;
    bool updating = false;
    QMutex mutex;
    QStringList pending;
    QTimer *retry = nullptr;
};
