#pragma once

#include <QMutex>
#include <QObject>
#include <QString>
#include <QStringList>

#include <atomic>
#include <memory>

class SearchIndex;

// Keeps the search index of the open wiki up to date, in a thread of its own: it alone writes
// the index. Pages saved while a wiki is being indexed are indexed between two pages.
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

public slots:
    // Opens the index of a wiki folder and brings it up to date.
    void openWiki(QString wikiDir, int generation);
    void indexPending();
    void closeWiki();

signals:
    void progress(int done, int total);
    // The index holds more pages: readers should reopen it.
    void committed();
    void updated(int indexed, int removed, bool complete);
    void failed(QString reason);
    void pageIndexed(QString title);

private:
    std::unique_ptr<SearchIndex> index;
    std::atomic<int> generation{0};
    QMutex mutex;
    QStringList pending;
};
