/*
 * Turns a list of pages into IndexedPage objects, delivered in list order. Workers claim indexes
 * from nextToRead under the mutex, analyze outside it and leave results in ready. next() removes
 * the entry for nextToHand, and advancing that counter lets workers claim further pages. Without
 * workers, next() does the reading itself.
 */
#include "search/pagepipeline.h"

#include "search/textanalyzer.h"

#include <QThread>

#include <algorithm>

PagePipeline::PagePipeline(const PageStore &store, const QVector<Page> &pages, int threadCount)
    : store(store), pages(pages), ahead(4 * std::max(1, threadCount))
{
    if (threadCount <= 0) {
        ownAnalyzer.reset(new TextAnalyzer);
        return;
    }
    // An empty list starts no thread; next() then returns false before it could wait.
    threadCount = std::min(threadCount, pages.size());
    for (int i = 0; i < threadCount; ++i)
        threads.emplace_back([this] { run(); });
}

PagePipeline::~PagePipeline()
{
    {
        std::lock_guard<std::mutex> lock(mutex);
        // Set under the mutex, so a worker between testing its condition and going to sleep cannot
        // miss the notification.
        stopping = true;
    }
    taken.notify_all();
    for (std::thread &thread : threads)
        thread.join();
}

int PagePipeline::threadsForMachine()
{
    return std::max(1, std::min(QThread::idealThreadCount(), 16));
}

bool PagePipeline::next(IndexedPage *page)
{
    if (ownAnalyzer) {
        if (nextToHand >= pages.size())
            return false;
        *page = read(nextToHand++, *ownAnalyzer);
        return true;
    }
    std::unique_lock<std::mutex> lock(mutex);
    if (nextToHand >= pages.size())
        return false;
    readyChanged.wait(lock, [this] { return ready.count(nextToHand) > 0; });
    auto found = ready.find(nextToHand);
    *page = std::move(found->second);
    ready.erase(found);
    ++nextToHand;
    lock.unlock();
    taken.notify_all();
    return true;
}

void PagePipeline::run()
{
    // Each thread has its own analyzer (and its own memory of the words it has seen).
    TextAnalyzer analyzer;
    for (;;) {
        int index = 0;
        {
            std::unique_lock<std::mutex> lock(mutex);
            // Bounds the results held in memory: with 3 threads ahead is 12, so once pages 0 to 4
            // are handed over, indexes up to 16 may be claimed.
            taken.wait(lock, [this] {
                return stopping || nextToRead >= pages.size() || nextToRead < nextToHand + ahead;
            });
            if (stopping || nextToRead >= pages.size())
                return;
            index = nextToRead++;
        }
        IndexedPage page = read(index, analyzer);
        {
            std::lock_guard<std::mutex> lock(mutex);
            ready.emplace(index, std::move(page));
        }
        readyChanged.notify_all();
    }
}

IndexedPage PagePipeline::read(int index, TextAnalyzer &analyzer) const
{
    try {
        return indexedPage(store, pages.at(index).title, pages.at(index).stamp, analyzer);
    } catch (...) {
        // Whatever failed (memory), the page is there by its title.
        return indexedPage(PageStore(), pages.at(index).title, pages.at(index).stamp, analyzer);
    }
}
