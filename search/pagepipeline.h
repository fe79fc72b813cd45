#pragma once

#include "core/pagestore.h"
#include "search/indexedpage.h"

#include <QByteArray>
#include <QString>
#include <QVector>

#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

class TextAnalyzer;

// Reads and analyzes pages for the index on several threads (one per core), and hands them
// over one by one in the order asked, to the one thread that writes the index. The threads
// run a few pages ahead of the writer, no more; they stop when the pipeline is destroyed. With
// no threads, each page is read and analyzed by the thread that asks for it.
class PagePipeline
{
public:
    struct Page
    {
        QString title;
        QByteArray stamp; // PageStamp::sizeAndTime()
    };

    PagePipeline(const PageStore &store, const QVector<Page> &pages, int threads);
    ~PagePipeline();
    PagePipeline(const PagePipeline &) = delete;
    PagePipeline &operator=(const PagePipeline &) = delete;

    // Waits for the next page in order; false once every page was handed over.
    bool next(IndexedPage *page);

    // Threads for this machine: one per core, at least one.
    static int threadsForMachine();

private:
    void run();
    IndexedPage read(int index, TextAnalyzer &analyzer) const;

    PageStore store;
    QVector<Page> pages;
    int ahead;
    std::mutex mutex;
    std::condition_variable readyChanged;
    std::condition_variable taken;
    std::map<int, IndexedPage> ready;
    int nextToRead = 0;
    int nextToHand = 0;
    bool stopping = false;
    std::vector<std::thread> threads;
    // The analyzer of the asking thread, when there are no threads.
    std::unique_ptr<TextAnalyzer> ownAnalyzer;
};
