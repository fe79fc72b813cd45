// Xapian must come before Qt, whose "slots" keyword it uses as a name.
#include <xapian.h>

#include "search/searchindex.h"

#include "search/indexedpage.h"
#include "search/indexspace.h"
#include "search/pagepipeline.h"
#include "search/searchquery.h"
#include "search/textanalyzer.h"

#include "core/pagestore.h"
#include "core/titles.h"

#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QScopeGuard>
#include <QSet>
#include <QStandardPaths>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

namespace {

// The version of what the index holds (the terms of textanalyzer.h, the spelling data and the
// synonyms of accented words): an index of another version is made anew.
const char formatKey[] = "pluvo-format";
const char formatVersion[] = "2";
// A long update writes a batch after this many pages at most: Xapian then works on smaller
// batches in memory, which makes a first index faster as a whole.
const int batchPages = 1000;
// ... or after this much text: the room a batch needs stays within what a small disk holds.
const qint64 batchTextBytes = 4 * 1024 * 1024;
// An index written in batches takes about twice the room of the same index written in one go
// (Xapian's compaction): once an update wrote a good part of it, it is compacted when that
// saves at least a fifth of it.
const qint64 compactFrom = 4 * 1024 * 1024;
// A first index of this many pages or more is written in parts, one writer per core (at most
// maxWriters), each into its own index; the compaction that ends a first index joins them.
const int partsFromPages = 2000;
const int maxWriters = 4;
// Each writer takes a part after the other, so that they end together: a few parts for each,
// not more (the compaction puts the parts' lists of pages side by side, each part adding to the
// index's size).
const int partsPerWriter = 4;

qint64 folderBytes(const QString &folder)
{
    qint64 bytes = 0;
    const QFileInfoList files = QDir(folder).entryInfoList(QDir::Files | QDir::Hidden);
    for (const QFileInfo &file : files)
        bytes += file.size();
    return bytes;
}

ino_t folderInode(const QString &folder)
{
    struct stat info;
    if (::stat(QFile::encodeName(folder).constData(), &info) != 0)
        return 0;
    return info.st_ino;
}

// Whether the index folder holds nothing but plain files, all that Xapian makes there; false,
// with the name of the first other entry, when it holds anything else (a FIFO, a folder, a
// link, a device), or when it is itself no folder. Xapian opens the files it finds by itself,
// and the open of a FIFO would wait forever for a writer: such an index is never given to it.
// A folder that cannot be reached holds nothing to open.
bool holdsOnlyPlainFiles(const QString &folder, QString *strange)
{
    const QByteArray path = QFile::encodeName(folder);
    struct stat info;
    if (::lstat(path.constData(), &info) != 0)
        return true;
    if (!S_ISDIR(info.st_mode)) {
        *strange = folder;
        return false;
    }
    DIR *dir = ::opendir(path.constData());
    if (!dir)
        return true;
    bool plain = true;
    while (const dirent *entry = ::readdir(dir)) {
        const char *name = entry->d_name;
        if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0)
            continue;
        if (::fstatat(::dirfd(dir), name, &info, AT_SYMLINK_NOFOLLOW) == 0) {
            if (S_ISREG(info.st_mode))
                continue;
        } else if (errno == ENOENT) {
            continue; // gone meanwhile
        }
        *strange = folder + QLatin1Char('/') + QFile::decodeName(name);
        plain = false;
        break;
    }
    ::closedir(dir);
    return plain;
}

// Why holdsOnlyPlainFiles() refused the folder, in French.
QString strangeEntryReason(const QString &folder, const QString &strange)
{
    return QStringLiteral("« %1 » n'est pas un %2")
        .arg(QDir::toNativeSeparators(strange),
             strange == folder ? QStringLiteral("dossier") : QStringLiteral("fichier ordinaire"));
}

std::string utf8(const QString &text)
{
    const QByteArray bytes = text.toUtf8();
    return std::string(bytes.constData(), size_t(bytes.size()));
}

QString fromUtf8(const std::string &text)
{
    return QString::fromUtf8(text.data(), int(text.size()));
}

QString xapianReason(const Xapian::Error &error)
{
    QString reason = QString::fromStdString(error.get_type()) + QStringLiteral(" : ") +
                     QString::fromStdString(error.get_msg());
    if (error.get_error_string())
        reason += QStringLiteral(" (") + QString::fromLocal8Bit(error.get_error_string()) +
                  QLatin1Char(')');
    return reason;
}

QString megabytes(qint64 bytes)
{
    return QString::number((bytes + 999999) / 1000000);
}

// What changed in the folder since the index was written.
struct Changes
{
    int pages = 0;
    // Files whose names are not valid in the locale's encoding: no pages.
    int invalidNames = 0;
    std::vector<Xapian::docid> gone;
    // New pages (id 0) and changed ones, in the order of their titles.
    QVector<PagePipeline::Page> todo;
    std::vector<Xapian::docid> todoIds;
    // Bytes the index reads of the pages to index.
    qint64 bytes = 0;

    bool isEmpty() const { return gone.empty() && todo.isEmpty(); }
};

// The pages of the folder by file name: an open-addressing table of their indexes (a page of
// a large wiki is found with one or two reads of memory, and the table is freed at once).
class EntryTable
{
public:
    explicit EntryTable(const QVector<PageStore::Entry> &entries) : entries(entries)
    {
        size_t capacity = 16;
        while (capacity < size_t(entries.size()) * 2)
            capacity *= 2;
        mask = capacity - 1;
        table.assign(capacity, Slot{0, -1});
        for (int i = 0; i < entries.size(); ++i) {
            const QByteArray &name = entries.at(i).name;
            const uint hash = hashOf(name.constData(), size_t(name.size()));
            size_t at = hash & mask;
            while (table[at].entry >= 0)
                at = (at + 1) & mask;
            table[at] = Slot{hash, i};
        }
    }

    // The index of the page named so, -1 when there is none.
    int find(const char *name, size_t length) const
    {
        const uint hash = hashOf(name, length);
        for (size_t at = hash & mask; table[at].entry >= 0; at = (at + 1) & mask) {
            if (table[at].hash != hash)
                continue;
            const QByteArray &found = entries.at(table[at].entry).name;
            if (size_t(found.size()) == length && std::memcmp(found.constData(), name, length) == 0)
                return table[at].entry;
        }
        return -1;
    }

private:
    struct Slot
    {
        uint hash;
        int entry;
    };
    static uint hashOf(const char *name, size_t length) { return qHashBits(name, length); }

    const QVector<PageStore::Entry> &entries;
    std::vector<Slot> table;
    size_t mask = 0;
};

// Compares the stamps of the pages with those the index holds. False when the folder cannot
// be listed.
bool findChanges(const PageStore &store, const Xapian::Database &db, Changes *changes)
{
    QVector<PageStore::Entry> entries;
    if (!store.entries(&entries))
        return false;
    changes->pages = entries.size();
    const EntryTable byName(entries);
    std::vector<Xapian::docid> ids(size_t(entries.size()), 0);
    std::vector<bool> same(size_t(entries.size()), false);
    for (auto it = db.valuestream_begin(indexslot::stamp);
         it != db.valuestream_end(indexslot::stamp); ++it) {
        const std::string value = *it;
        const size_t tab = value.find('\t');
        const int i = tab == std::string::npos
                          ? -1
                          : byName.find(value.data() + tab + 1, value.size() - tab - 1);
        if (i < 0 || ids[size_t(i)] != 0) {
            changes->gone.push_back(it.get_docid());
            continue;
        }
        ids[size_t(i)] = it.get_docid();
        // A page that could not be read is not read again until its file changes.
        const size_t unread = value[0] == '!' ? 1 : 0;
        same[size_t(i)] = entries.at(i).stamp.isSizeAndTime(value.data() + unread, tab - unread);
    }

    struct Todo
    {
        QString title;
        int entry;
    };
    std::vector<Todo> todo;
    const bool utf8Locale = localeIsUtf8();
    for (int i = 0; i < entries.size(); ++i) {
        if (same[size_t(i)])
            continue;
        const QByteArray &name = entries.at(i).name;
        QString title;
        if (pageTitleOfName(name.constData(), name.size(), utf8Locale, &title)) {
            todo.push_back({title, i});
        } else {
            ++changes->invalidNames;
            if (ids[size_t(i)] != 0)
                changes->gone.push_back(ids[size_t(i)]);
        }
    }
    std::sort(todo.begin(), todo.end(),
              [](const Todo &a, const Todo &b) { return titleLessThan(a.title, b.title); });
    changes->todo.reserve(int(todo.size()));
    for (const Todo &page : todo) {
        const PageStamp &stamp = entries.at(page.entry).stamp;
        changes->todo.append({page.title, stamp.sizeAndTime()});
        changes->todoIds.push_back(ids[size_t(page.entry)]);
        changes->bytes += std::min(std::max<qint64>(stamp.size, 0), indexReadLimit);
    }
    return true;
}

} // namespace

struct SearchIndex::Private
{
    PageStore store;
    QString folder;
    std::unique_ptr<Xapian::WritableDatabase> writer;
    std::unique_ptr<Xapian::Database> reader;
    // The index folder the reader opened: a compaction puts another folder in its place.
    ino_t readerFolder = 0;
    QString error;
    bool locked = false;
    // Of the last look at the folder (needsUpdate, update).
    int invalidNames = 0;
    TextAnalyzer analyzer;

    // The batch being written: its bytes of text, and the spelling data and synonyms it adds.
    bool inBatch = false;
    qint64 batchBytes = 0;
    int batchPageCount = 0;
    std::unordered_map<std::string, int> spelling;
    std::vector<std::string> accented;
    // Accented words whose synonyms the index holds already (of this object's writes).
    std::unordered_set<std::string> accentedKnown;

    // Pages saved and indexed on their own while an update runs: the update, which may have
    // read them before, leaves them as they are.
    bool updating = false;
    QSet<QString> indexedMeanwhile;

    // The writers of a first index, 0 for one per core (see partsFromPages).
    int firstIndexWriters = 0;
    int firstIndexFromPages = partsFromPages;

    Xapian::Database *db() const
    {
        if (writer)
            return writer.get();
        return reader.get();
    }

    bool noRoom(qint64 needed, qint64 room)
    {
        error = QStringLiteral("pas assez de place sur le disque pour l'index de recherche "
                               "(il lui faudrait environ %1 Mo, il en reste %2)")
                    .arg(megabytes(needed), megabytes(std::max<qint64>(room, 0)));
        return false;
    }

    // Whether about `bytes` more can be written into the index folder.
    bool roomFor(qint64 bytes)
    {
        const qint64 room = roomIn(folder);
        if (room >= 0 && room < bytes)
            return noRoom(bytes, room);
        return true;
    }

    // A writer that failed is not used again (Xapian forbids it): the index keeps its last
    // batch written, readers go on reading it.
    void dropWriter(const QString &reason)
    {
        error = reason;
        try {
            if (writer && inBatch)
                writer->cancel_transaction();
        } catch (const Xapian::Error &) {
        }
        inBatch = false;
        spelling.clear();
        accented.clear();
        writer.reset();
    }

    QString writeFailure(const Xapian::Error &e)
    {
        if (!QFileInfo(folder).isDir())
            return QStringLiteral("le dossier de l'index de recherche a disparu (%1)")
                .arg(QDir::toNativeSeparators(folder));
        return QStringLiteral("écriture de l'index de recherche impossible : ") + xapianReason(e);
    }

    bool createWriter()
    {
        if (!QDir().mkpath(folder)) {
            error = QStringLiteral("impossible de créer le dossier de l'index « %1 »")
                        .arg(QDir::toNativeSeparators(folder));
            return false;
        }
        writer.reset(new Xapian::WritableDatabase(utf8(QFile::encodeName(folder)),
                                                  Xapian::DB_CREATE_OR_OPEN | Xapian::DB_NO_SYNC));
        accentedKnown.clear();
        if (writer->get_doccount() == 0 && writer->get_metadata(formatKey).empty()) {
            writer->set_metadata("wiki", utf8(store.dir()));
            writer->set_metadata(formatKey, formatVersion);
            writer->commit();
        }
        return writer->get_metadata(formatKey) == formatVersion;
    }

    // Throws away whatever is in the index folder and makes an empty index.
    bool rebuild()
    {
        writer.reset();
        reader.reset();
        const QFileInfo info(folder);
        if (info.isDir() && !info.isSymLink())
            QDir(folder).removeRecursively();
        else if (info.exists() || info.isSymLink())
            QFile::remove(folder);
        QString strange;
        if (!holdsOnlyPlainFiles(folder, &strange)) {
            error = QStringLiteral("index de recherche impossible à refaire : ") +
                    strangeEntryReason(folder, strange);
            return false;
        }
        try {
            if (createWriter())
                return true;
            error = QStringLiteral("index de recherche impossible à refaire");
        } catch (const Xapian::Error &e) {
            error = QStringLiteral("index de recherche inutilisable : ") + xapianReason(e);
        }
        writer.reset();
        return false;
    }

    void beginBatch()
    {
        if (inBatch)
            return;
        writer->begin_transaction(true);
        inBatch = true;
        batchBytes = 0;
        batchPageCount = 0;
    }

    bool batchFull() const { return batchPageCount >= batchPages || batchBytes >= batchTextBytes; }

    // Writes the batch, or drops it when the disk has no room for it. Throws Xapian's errors.
    bool endBatch()
    {
        if (!inBatch)
            return true;
        for (const auto &word : spelling) {
            if (word.second > 0)
                writer->add_spelling(word.first, Xapian::termcount(word.second));
            else if (word.second < 0)
                writer->remove_spelling(word.first, Xapian::termcount(-word.second));
        }
        spelling.clear();
        for (const std::string &written : accented) {
            const WordTerms terms = analyzer.termsOf(fromUtf8(written));
            const std::string plainStem = analyzer.termsOf(fromUtf8(terms.term)).stem;
            writer->add_synonym(terms.term, "W" + written);
            if (!terms.stem.empty() && terms.stem != plainStem)
                writer->add_synonym(terms.term, terms.stem);
        }
        accented.clear();
        if (!roomFor(indexBytesFor(batchBytes, batchPageCount))) {
            writer->cancel_transaction();
            inBatch = false;
            return false;
        }
        writer->commit_transaction();
        inBatch = false;
        return true;
    }

    // The spelling data loses the words of a page that the index drops or replaces.
    void forgetWords(Xapian::docid id)
    {
        for (auto it = writer->termlist_begin(id); it != writer->termlist_end(id); ++it) {
            const std::string term = *it;
            if (isSpellingWord(term))
                --spelling[term];
        }
    }

    void add(IndexedPage &page, Xapian::docid replacing)
    {
        if (replacing) {
            forgetWords(replacing);
            writer->replace_document(replacing, *page.document);
        } else {
            writer->add_document(*page.document);
        }
        for (const std::string &word : page.spellingWords)
            ++spelling[word];
        for (std::string &written : page.accentedWords) {
            if (accentedKnown.insert(written).second)
                accented.push_back(std::move(written));
        }
        batchBytes += page.bytes;
        ++batchPageCount;
    }

    // Writes the index anew in one go, in a folder beside it, and puts it in its place. Parts
    // (indexes of the pages that come after this one's) are joined to it, their pages numbered
    // after its own: false when they could not be.
    bool compact(const QStringList &parts = QStringList())
    {
        qint64 size = folderBytes(folder);
        for (const QString &part : parts)
            size += folderBytes(part);
        if (parts.isEmpty() && (size < compactFrom || roomIn(folder) < size))
            return true;
        if (!roomFor(size))
            return false;
        const QString compacted = folder + QStringLiteral(".compact");
        const QString old = folder + QStringLiteral(".old");
        QDir(compacted).removeRecursively();
        try {
            Xapian::Database sources(utf8(QFile::encodeName(folder)));
            for (const QString &part : parts)
                sources.add_database(Xapian::Database(utf8(QFile::encodeName(part))));
            sources.compact(utf8(QFile::encodeName(compacted)),
                            parts.isEmpty() ? Xapian::DBCOMPACT_NO_RENUMBER : 0);
        } catch (const Xapian::Error &e) {
            QDir(compacted).removeRecursively();
            if (!parts.isEmpty())
                error = writeFailure(e);
            return false;
        }
        if (parts.isEmpty() && folderBytes(compacted) > size - size / 5) {
            QDir(compacted).removeRecursively();
            return true;
        }
        // The writer lets go of the folder while it is replaced, then takes the new one.
        writer.reset();
        QDir(old).removeRecursively();
        bool replaced = false;
        if (QDir().rename(folder, old)) {
            replaced = QDir().rename(compacted, folder);
            if (!replaced)
                QDir().rename(old, folder);
        }
        QDir(old).removeRecursively();
        QDir(compacted).removeRecursively();
        if (!replaced && !parts.isEmpty())
            error = QStringLiteral("écriture de l'index de recherche impossible : le dossier "
                                   "« %1 » n'a pas pu être remplacé")
                        .arg(QDir::toNativeSeparators(folder));
        try {
            if (!createWriter())
                writer.reset();
        } catch (const Xapian::DatabaseLockError &) {
            writer.reset();
            locked = true;
            error = QStringLiteral("l'index de recherche est en cours de mise à jour par un "
                                   "autre programme");
        }
        return replaced;
    }

    // The folders of the parts of a first index being written (left by a program stopped
    // while it wrote them).
    QStringList partFolders() const
    {
        const QFileInfo info(folder);
        QStringList parts;
        const QStringList names = info.dir().entryList({info.fileName() + QStringLiteral(".part*")},
                                                       QDir::Dirs | QDir::Hidden);
        for (const QString &name : names)
            parts.append(info.dir().filePath(name));
        return parts;
    }

    static void removeFolders(const QStringList &folders)
    {
        for (const QString &dir : folders)
            QDir(dir).removeRecursively();
    }

    // The writers of a first index of so many pages.
    int writersFor(int pages) const
    {
        if (pages < firstIndexFromPages)
            return 1;
        const int wanted = firstIndexWriters > 0
                               ? firstIndexWriters
                               : std::min(PagePipeline::threadsForMachine(), maxWriters);
        return std::max(1, std::min(wanted, pages));
    }

    // A part of a first index, written into its own folder.
    struct Part
    {
        std::unique_ptr<Private> index;
        QVector<PagePipeline::Page> pages;
        std::atomic<int> done{0};
        bool complete = false;
        QStringList partial;
    };

    // The parts of a first index after the pages of the index itself, taken in turn by the
    // writers.
    struct Parts
    {
        std::vector<std::unique_ptr<Part>> parts;
        std::atomic<size_t> next{0};
        std::atomic<bool> stop{false};
        std::vector<std::thread> threads;
        std::atomic<int> threadsFinished{0};
        int pipelineThreads = 0;

        int done() const
        {
            int pages = 0;
            for (const auto &part : parts)
                pages += part->done.load(std::memory_order_relaxed);
            return pages;
        }

        // Writes the parts not taken yet; onPage (when given) is called after each page and
        // stops every writer by returning false.
        void write(const std::function<bool()> &onPage)
        {
            for (size_t k = next++; k < parts.size() && !stop; k = next++) {
                if (!writePart(parts[k].get(), onPage))
                    stop = true;
            }
        }

        // Stops the writers and throws the parts away.
        void drop()
        {
            stop = true;
            for (std::thread &thread : threads)
                thread.join();
            threads.clear();
            for (const auto &part : parts)
                QDir(part->index->folder).removeRecursively();
            parts.clear();
        }

        bool writePart(Part *part, const std::function<bool()> &onPage)
        {
            Private &out = *part->index;
            try {
                out.writer.reset(new Xapian::WritableDatabase(utf8(QFile::encodeName(out.folder)),
                                                              Xapian::DB_CREATE_OR_OVERWRITE |
                                                                  Xapian::DB_NO_SYNC));
                PagePipeline pipeline(out.store, part->pages, pipelineThreads);
                IndexedPage page;
                for (int i = 0; i < part->pages.size() && pipeline.next(&page); ++i) {
                    out.beginBatch();
                    out.add(page, 0);
                    if (page.partial)
                        part->partial.append(page.title);
                    if (out.batchFull() && !out.endBatch())
                        return false;
                    part->done.store(i + 1, std::memory_order_relaxed);
                    if (stop || (onPage && !onPage()))
                        return false;
                }
                if (!out.endBatch())
                    return false;
                out.writer.reset();
                part->complete = true;
                return true;
            } catch (const Xapian::Error &e) {
                out.dropWriter(out.writeFailure(e));
            } catch (const std::exception &) {
                out.dropWriter(QStringLiteral("mémoire insuffisante pour l'index de recherche"));
            }
            return false;
        }
    };

    IndexUpdate updateOnce(const Progress &progress)
    {
        updating = true;
        const auto updated = qScopeGuard([this] {
            updating = false;
            indexedMeanwhile.clear();
        });
        IndexUpdate result;
        Changes changes;
        const bool listed = findChanges(store, *writer, &changes);
        invalidNames = changes.invalidNames;
        if (!listed) {
            error = QStringLiteral("lecture du dossier du wiki impossible");
            result.complete = false;
            return result;
        }
        result.pages = changes.pages;
        // Parts of a first index that a stopped program left.
        removeFolders(partFolders());
        if (changes.isEmpty())
            return result;
        // The room is checked before each batch is written, not for the whole update at once:
        // the bound is a worst case, and a disk with room for part of it takes that part.

        beginBatch();
        for (Xapian::docid id : changes.gone) {
            forgetWords(id);
            writer->delete_document(id);
        }
        result.removed = int(changes.gone.size());

        const int total = changes.todo.size();
        // A first index is written in parts side by side, each into its own folder but the
        // first, which this writer writes into the index (searchable as it is written).
        const int writers = writer->get_lastdocid() == 0 ? writersFor(total) : 1;
        Parts parts;
        const auto dropParts = qScopeGuard([&] { parts.drop(); });
        // Each writer of a first index in parts reads and analyzes its pages with the cores
        // left to it, on its own thread when there are none.
        const int cores = PagePipeline::threadsForMachine();
        parts.pipelineThreads = writers == 1 ? cores : cores / writers - 1;
        int own = total;
        if (writers > 1) {
            own = std::max(1, total / (partsPerWriter * writers));
            for (int from = own; from < total; from += own) {
                std::unique_ptr<Part> part(new Part);
                part->index.reset(new Private);
                part->index->store = store;
                part->index->folder = folder + QStringLiteral(".part%1").arg(parts.parts.size());
                part->pages = changes.todo.mid(from, own);
                parts.parts.push_back(std::move(part));
            }
            for (int w = 1; w < writers; ++w) {
                parts.threads.emplace_back([&parts] {
                    parts.write(std::function<bool()>());
                    ++parts.threadsFinished;
                });
            }
        }

        const Xapian::WritableDatabase *current = writer.get();
        PagePipeline pipeline(store, writers == 1 ? changes.todo : changes.todo.mid(0, own),
                              parts.pipelineThreads);
        IndexedPage page;
        bool stopped = false;
        for (int i = 0; i < own && pipeline.next(&page); ++i) {
            beginBatch();
            if (!indexedMeanwhile.contains(page.title))
                add(page, changes.todoIds.at(size_t(i)));
            if (page.partial)
                result.partial.append(page.title);
            ++result.indexed;
            if (batchFull() && !endBatch()) {
                result.complete = false;
                return result;
            }
            if (progress && !progress(i + 1 + parts.done(), total)) {
                result.complete = i + 1 == total;
                stopped = true;
                break;
            }
            // A failed commit from the progress function drops the writer, and a damaged
            // index found meanwhile replaces it: stop here.
            if (writer.get() != current) {
                result.complete = false;
                return result;
            }
        }
        if (!endBatch()) {
            result.complete = false;
            return result;
        }
        if (writers > 1) {
            if (stopped || result.indexed != own) {
                result.complete = false;
                return result;
            }
            return joinParts(&result, &parts, progress, total);
        }
        const int written = result.indexed + result.removed;
        if (result.complete && 4 * qint64(written) >= qint64(writer->get_doccount()))
            compact();
        return result;
    }

    // Indexes the page anew from its file under the first of its numbers, dropping any other
    // (a page saved while the parts of a first index were written is in its part too), or
    // removes it when it is no longer a page file. Within a batch; throws Xapian's errors.
    void indexAgain(const QString &title)
    {
        const std::string idTerm = pageIdTerm(title);
        std::vector<Xapian::docid> ids;
        for (auto it = writer->postlist_begin(idTerm); it != writer->postlist_end(idTerm); ++it)
            ids.push_back(*it);
        for (size_t k = 1; k < ids.size(); ++k) {
            forgetWords(ids[k]);
            writer->delete_document(ids[k]);
        }
        const Xapian::docid id = ids.empty() ? 0 : ids.front();
        const PageStamp stamp = store.stampOf(title);
        if (stamp.exists) {
            IndexedPage page = indexedPage(store, title, stamp.sizeAndTime(), analyzer);
            add(page, id);
        } else if (id) {
            forgetWords(id);
            writer->delete_document(id);
        }
    }

    // The pages saved while the parts were written, once each in the joined index.
    bool keepOnceThePagesSavedMeanwhile()
    {
        if (indexedMeanwhile.isEmpty())
            return true;
        beginBatch();
        for (const QString &title : qAsConst(indexedMeanwhile))
            indexAgain(title);
        return endBatch();
    }

    // Writes the parts of a first index left by the other writers, waits for them (telling
    // how far they are) and joins them to the index.
    IndexUpdate joinParts(IndexUpdate *result, Parts *parts, const Progress &progress, int total)
    {
        const Xapian::WritableDatabase *current = writer.get();
        const auto goOn = [&] {
            return (!progress || progress(result->indexed + parts->done(), total)) &&
                   writer.get() == current;
        };
        parts->write(goOn);
        while (parts->threadsFinished < int(parts->threads.size())) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            if (!goOn()) {
                result->complete = false;
                return *result;
            }
        }
        QStringList folders;
        for (const auto &part : parts->parts) {
            if (!part->complete) {
                if (!part->index->error.isEmpty())
                    error = part->index->error;
                result->complete = false;
                return *result;
            }
            folders.append(part->index->folder);
        }
        if (!compact(folders) || !keepOnceThePagesSavedMeanwhile()) {
            result->complete = false;
            return *result;
        }
        for (const auto &part : parts->parts) {
            result->indexed += part->pages.size();
            result->partial += part->partial;
        }
        if (progress)
            progress(total, total);
        return *result;
    }
};

void SearchIndex::setFirstIndexWriters(int writers, int fromPages)
{
    d->firstIndexWriters = writers;
    d->firstIndexFromPages = fromPages;
}

SearchIndex::SearchIndex(const QString &wikiDir) : d(new Private)
{
    d->store = PageStore(wikiDir);
    d->folder = folderFor(wikiDir);
}

SearchIndex::~SearchIndex()
{
    close();
}

QString SearchIndex::folderFor(const QString &wikiDir)
{
    const QFileInfo info(wikiDir.isEmpty() ? QStringLiteral(".") : wikiDir);
    QString canonical = info.canonicalFilePath();
    if (canonical.isEmpty())
        canonical = QDir::cleanPath(info.absoluteFilePath());
    const QByteArray hash =
        QCryptographicHash::hash(canonical.toUtf8(), QCryptographicHash::Sha256).toHex().left(32);
    // The window's CacheLocation (organization "Halvek", application "Pluvo"), also when the
    // command-line tool, under another application name, looks for it.
    return QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) +
           QStringLiteral("/Halvek/Pluvo/search/") + QString::fromLatin1(hash);
}

QString SearchIndex::wikiDir() const
{
    return d->store.dir();
}

QString SearchIndex::folder() const
{
    return d->folder;
}

bool SearchIndex::openForWriting()
{
    close();
    d->error.clear();
    d->locked = false;
    if (!d->roomFor(indexBytesFor(0, 0)))
        return false;
    QString strange;
    if (!holdsOnlyPlainFiles(d->folder, &strange))
        return d->rebuild();
    try {
        if (d->createWriter())
            return true;
        // Another format: made anew below.
    } catch (const Xapian::DatabaseLockError &) {
        d->writer.reset();
        d->locked = true;
        d->error = QStringLiteral("l'index de recherche est en cours de mise à jour par un autre "
                                  "programme");
        return false;
    } catch (const Xapian::Error &) {
        d->writer.reset();
    }
    return d->rebuild();
}

bool SearchIndex::openForReading()
{
    close();
    d->error.clear();
    QString strange;
    if (!holdsOnlyPlainFiles(d->folder, &strange)) {
        d->error = QStringLiteral("index de recherche inutilisable : ") +
                   strangeEntryReason(d->folder, strange);
        return false;
    }
    try {
        d->readerFolder = folderInode(d->folder);
        d->reader.reset(new Xapian::Database(utf8(QFile::encodeName(d->folder))));
        if (d->reader->get_metadata(formatKey) == formatVersion)
            return true;
        d->error = QStringLiteral("l'index de recherche est d'une version précédente de Pluvo");
    } catch (const Xapian::Error &e) {
        d->error = QStringLiteral("index de recherche inutilisable : ") + xapianReason(e);
    }
    d->reader.reset();
    return false;
}

bool SearchIndex::reopen()
{
    if (d->writer)
        return true;
    if (!d->reader)
        return openForReading();
    // A reader of a folder that was replaced would go on reading the files it had open; one
    // whose folder took something else than plain files would wait on them.
    QString strange;
    if (folderInode(d->folder) != d->readerFolder || !holdsOnlyPlainFiles(d->folder, &strange))
        return openForReading();
    try {
        if (d->reader->reopen() && d->reader->get_metadata(formatKey) != formatVersion)
            return openForReading();
        return true;
    } catch (const Xapian::Error &) {
        return openForReading();
    }
}

void SearchIndex::close()
{
    if (d->writer && d->inBatch)
        d->dropWriter(d->error);
    d->writer.reset();
    d->reader.reset();
}

bool SearchIndex::isOpen() const
{
    return d->db() != nullptr;
}

bool SearchIndex::isWritable() const
{
    return d->writer != nullptr;
}

bool SearchIndex::isLocked() const
{
    return d->locked;
}

QString SearchIndex::errorString() const
{
    return d->error;
}

int SearchIndex::invalidNames() const
{
    return d->invalidNames;
}

bool SearchIndex::needsUpdate()
{
    if (!d->db())
        return true;
    try {
        Changes changes;
        const bool listed = findChanges(d->store, *d->db(), &changes);
        d->invalidNames = changes.invalidNames;
        return !listed || !changes.isEmpty();
    } catch (const Xapian::Error &) {
        return true;
    }
}

IndexUpdate SearchIndex::update(const Progress &progress)
{
    IndexUpdate failed;
    failed.complete = false;
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (!d->writer) {
            if (d->error.isEmpty())
                d->error = QStringLiteral("l'index de recherche n'est pas ouvert en écriture");
            return failed;
        }
        try {
            return d->updateOnce(progress);
        } catch (const Xapian::DatabaseCorruptError &e) {
            // A damaged index is made anew, from every page.
            d->error = QStringLiteral("index de recherche inutilisable : ") + xapianReason(e);
            if (attempt > 0 || !d->rebuild())
                return failed;
        } catch (const Xapian::Error &e) {
            // A failed write (a full disk, the folder removed): what was written stays.
            d->dropWriter(d->writeFailure(e));
            return failed;
        }
    }
    return failed;
}

bool SearchIndex::indexPage(const QString &title)
{
    if (!d->writer)
        return false;
    for (int attempt = 0; attempt < 2; ++attempt) {
        try {
            if (d->updating)
                d->indexedMeanwhile.insert(title);
            d->beginBatch();
            d->indexAgain(title);
            return d->endBatch();
        } catch (const Xapian::DatabaseCorruptError &e) {
            d->error = QStringLiteral("index de recherche inutilisable : ") + xapianReason(e);
            if (attempt > 0 || !d->rebuild())
                return false;
            return update().complete;
        } catch (const Xapian::Error &e) {
            d->dropWriter(d->writeFailure(e));
            return false;
        }
    }
    return false;
}

bool SearchIndex::commit()
{
    if (!d->writer)
        return false;
    try {
        const bool inUpdate = d->inBatch;
        if (!d->endBatch())
            return false;
        if (inUpdate)
            d->beginBatch();
        return true;
    } catch (const Xapian::Error &e) {
        d->dropWriter(d->writeFailure(e));
        return false;
    }
}

QVector<SearchHit> SearchIndex::search(const QString &query, int limit, bool withSnippets)
{
    QVector<SearchHit> hits;
    if (!d->db() || limit <= 0 || query.trimmed().isEmpty())
        return hits;
    const SearchQuery parsed = parseSearchQuery(query, d->analyzer);
    for (int attempt = 0; attempt < 2; ++attempt) {
        try {
            Xapian::Database &db = *d->db();
            const QueryPlan plan = planSearch(parsed, db, d->analyzer);
            // BM25 with the parameters of its authors (k1 = 1.2, b = 0.75): a page's length
            // counts more than Xapian's default (b = 0.5) makes it, so that a short page
            // about the words comes before a long one that holds them among many others.
            const Xapian::BM25Weight ranking(1.2, 0, 1, 0.75, 0.5);
            hits.clear();
            if (plan.isEmpty())
                break;
            auto collect = [&](const Xapian::Query &xapian) {
                if (hits.size() >= limit)
                    return;
                Xapian::Enquire enquire(db);
                enquire.set_query(xapian);
                enquire.set_weighting_scheme(ranking);
                const Xapian::MSet found =
                    enquire.get_mset(0, Xapian::doccount(limit - hits.size()));
                for (auto it = found.begin(); it != found.end(); ++it) {
                    const Xapian::Document document = it.get_document();
                    SearchHit hit;
                    hit.title = fromUtf8(document.get_data());
                    hit.terms = plan.terms;
                    hit.partial = !document.get_value(indexslot::partial).empty();
                    hits.append(hit);
                }
            };
            if (plan.allWords)
                collect(*plan.allWords);
            collect(*plan.someWords);
            break;
        } catch (const Xapian::DatabaseModifiedError &) {
            if (attempt > 0 || !reopen())
                return QVector<SearchHit>();
        } catch (const Xapian::Error &e) {
            d->error = QStringLiteral("index de recherche inutilisable : ") + xapianReason(e);
            return QVector<SearchHit>();
        }
    }
    if (withSnippets) {
        for (SearchHit &hit : hits)
            hit.snippet = pageExcerpt(d->store, hit.title, hit.terms, hit.partial);
    }
    return hits;
}

QString SearchIndex::suggestion(const QString &query)
{
    if (!d->db() || query.trimmed().isEmpty())
        return QString();
    try {
        return spellingSuggestion(parseSearchQuery(query, d->analyzer), *d->db(), d->analyzer);
    } catch (const Xapian::Error &) {
        return QString();
    }
}

QStringList SearchIndex::linksTo(const QString &title)
{
    QStringList titles;
    if (!d->db() || title.isEmpty())
        return titles;
    const std::string term = linkTerm(title);
    for (int attempt = 0; attempt < 2; ++attempt) {
        try {
            Xapian::Database &db = *d->db();
            titles.clear();
            for (auto it = db.postlist_begin(term); it != db.postlist_end(term); ++it)
                titles.append(fromUtf8(db.get_document(*it).get_data()));
            sortTitles(titles);
            return titles;
        } catch (const Xapian::DatabaseModifiedError &) {
            if (attempt > 0 || !reopen())
                break;
        } catch (const Xapian::Error &e) {
            d->error = QStringLiteral("index de recherche inutilisable : ") + xapianReason(e);
            break;
        }
    }
    return QStringList();
}

bool SearchIndex::indexedStamps(QHash<QByteArray, QByteArray> *stamps)
{
    stamps->clear();
    if (!d->db())
        return false;
    for (int attempt = 0; attempt < 2; ++attempt) {
        try {
            Xapian::Database &db = *d->db();
            stamps->clear();
            stamps->reserve(int(db.get_doccount()));
            for (auto it = db.valuestream_begin(indexslot::stamp);
                 it != db.valuestream_end(indexslot::stamp); ++it) {
                const std::string value = *it;
                const size_t tab = value.find('\t');
                // The index does not know the links of a page it could not read.
                if (tab != std::string::npos && value[0] != '!')
                    stamps->insert(QByteArray(value.data() + tab + 1, int(value.size() - tab - 1)),
                                   QByteArray(value.data(), int(tab)));
            }
            return true;
        } catch (const Xapian::DatabaseModifiedError &) {
            if (attempt > 0 || !reopen())
                break;
        } catch (const Xapian::Error &e) {
            d->error = QStringLiteral("index de recherche inutilisable : ") + xapianReason(e);
            break;
        }
    }
    stamps->clear();
    return false;
}

int SearchIndex::pageCount()
{
    try {
        return d->db() ? int(d->db()->get_doccount()) : 0;
    } catch (const Xapian::Error &) {
        return 0;
    }
}
