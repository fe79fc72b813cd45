// Xapian must come before Qt, whose "slots" keyword it uses as a name.
#include <xapian.h>

#include "search/searchindex.h"

#include "search/searchquery.h"

#include "core/markup.h"
#include "core/pagestore.h"
#include "core/titles.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QStandardPaths>

#include <algorithm>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <vector>

namespace {

// Value slot of every document: "<mtime ns> <size>\t<title>", compared with the page file.
const Xapian::valueno stampSlot = 0;
// Boolean terms: the page's own title, and each link target of its text.
const char idPrefix[] = "Q";
const char linkPrefix[] = "XL";
// The title's words count as this many occurrences of a word of the text.
const int titleWeight = 5;
// A long update commits after this many pages: Xapian then works on smaller batches in memory,
// which makes a first index faster as a whole.
const int commitEvery = 1000;

std::string utf8(const QString &text)
{
    const QByteArray bytes = text.toUtf8();
    return std::string(bytes.constData(), size_t(bytes.size()));
}

QString fromUtf8(const std::string &text)
{
    return QString::fromUtf8(text.data(), int(text.size()));
}

// Terms are limited in length: a long title is represented by a hash.
std::string keyTerm(const char *prefix, const QString &title)
{
    const QByteArray bytes = title.toUtf8();
    if (bytes.size() + 2 < 240)
        return std::string(prefix) + std::string(bytes.constData(), size_t(bytes.size()));
    const QByteArray hash = QCryptographicHash::hash(bytes, QCryptographicHash::Sha1).toHex();
    return std::string(prefix) + "#" + hash.toStdString();
}

QString xapianReason(const Xapian::Error &error)
{
    return QString::fromStdString(error.get_type()) + QStringLiteral(" : ") +
           QString::fromStdString(error.get_msg());
}

Xapian::Stem frenchStemmer()
{
    return Xapian::Stem("french");
}

// The pages of the folder (the plain files the page list shows): file name as the system
// gives it -> "<time> <size>". Names are decoded only for the pages to index.
bool scanPages(const PageStore &store, QHash<QByteArray, QByteArray> *pages)
{
    QVector<PageStore::Entry> entries;
    if (!store.entries(&entries))
        return false;
    pages->reserve(entries.size());
    for (const PageStore::Entry &entry : qAsConst(entries))
        pages->insert(entry.name, entry.stamp.sizeAndTime());
    return true;
}

// The size of the pages of a scan, from their stamps.
qint64 pagesBytes(const QHash<QByteArray, QByteArray> &pages)
{
    qint64 bytes = 0;
    for (auto it = pages.cbegin(); it != pages.cend(); ++it)
        bytes += it.value().mid(it.value().indexOf(' ') + 1).toLongLong();
    return bytes;
}

} // namespace

struct SearchIndex::Private
{
    PageStore store;
    QString folder;
    std::unique_ptr<Xapian::WritableDatabase> writer;
    std::unique_ptr<Xapian::Database> reader;
    QString error;
    bool locked = false;

    Xapian::Database *db() const
    {
        if (writer)
            return writer.get();
        return reader.get();
    }

    // Whether about `bytes` more can be written into the index folder. Xapian may end the
    // program when a write fails during a commit (seen with a full disk), so the index is
    // not written at all where it would not fit.
    bool roomFor(qint64 bytes)
    {
        const qint64 margin = 64 * 1024 * 1024;
        struct rlimit limit;
        if (getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY &&
            qint64(limit.rlim_cur) < bytes + margin)
            return false;
        struct statvfs disk;
        QString existing = folder;
        while (!existing.isEmpty() && !QFileInfo::exists(existing))
            existing =
                QFileInfo(existing).path() == existing ? QString() : QFileInfo(existing).path();
        if (!existing.isEmpty() && statvfs(QFile::encodeName(existing).constData(), &disk) == 0 &&
            qint64(disk.f_bavail) * qint64(disk.f_frsize) < bytes + margin)
            return false;
        return true;
    }

    bool noRoom()
    {
        error = QStringLiteral("pas assez de place sur le disque pour l'index de recherche");
        return false;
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
        writer->set_metadata("wiki", utf8(store.dir()));
        return true;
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
        try {
            return createWriter();
        } catch (const Xapian::Error &e) {
            writer.reset();
            error = QStringLiteral("index de recherche inutilisable : ") + xapianReason(e);
            return false;
        }
    }

    Xapian::Document pageDocument(const QString &title, const QByteArray &stamp)
    {
        QString text;
        store.readText(title, &text);
        Xapian::Document doc;
        Xapian::TermGenerator generator;
        generator.set_stemmer(frenchStemmer());
        generator.set_stemming_strategy(Xapian::TermGenerator::STEM_SOME);
        generator.set_document(doc);
        generator.index_text(utf8(foldAccents(title)), titleWeight);
        generator.increase_termpos(100);
        generator.index_text(utf8(foldAccents(visibleText(text))));
        for (const QString &target : extractLinks(text))
            doc.add_boolean_term(keyTerm(linkPrefix, target));
        doc.add_boolean_term(keyTerm(idPrefix, title));
        doc.set_data(utf8(title));
        QByteArray value = stamp + '\t' + QFile::encodeName(title);
        doc.add_value(stampSlot, std::string(value.constData(), size_t(value.size())));
        return doc;
    }

    IndexUpdate updateOnce(const Progress &progress)
    {
        IndexUpdate result;
        QHash<QByteArray, QByteArray> pages;
        pages.reserve(int(writer->get_doccount()) + 1024);
        if (!scanPages(store, &pages)) {
            error = QStringLiteral("lecture du dossier du wiki impossible");
            result.complete = false;
            return result;
        }
        result.pages = pages.size();

        // Pages whose stamp the index holds leave the list; the others are to index.
        std::vector<Xapian::docid> gone;
        for (auto it = writer->valuestream_begin(stampSlot);
             it != writer->valuestream_end(stampSlot); ++it) {
            const std::string value = *it;
            const size_t tab = value.find('\t');
            if (tab == std::string::npos) {
                gone.push_back(it.get_docid());
                continue;
            }
            const QByteArray name =
                QByteArray::fromRawData(value.data() + tab + 1, int(value.size() - tab - 1));
            const auto page = pages.constFind(name);
            if (page == pages.cend())
                gone.push_back(it.get_docid());
            else if (page.value().size() == int(tab) &&
                     std::equal(value.data(), value.data() + tab, page.value().constData()))
                pages.erase(page);
        }
        // An index takes about as much room as the text of its pages.
        if (!roomFor(2 * pagesBytes(pages))) {
            noRoom();
            writer.reset();
            result.complete = false;
            return result;
        }
        for (Xapian::docid id : gone)
            writer->delete_document(id);
        result.removed = int(gone.size());

        QStringList todo;
        todo.reserve(pages.size());
        for (auto it = pages.cbegin(); it != pages.cend(); ++it) {
            QString title;
            if (pageTitleOfName(it.key(), &title))
                todo.append(title);
        }
        sortTitles(todo);
        const int total = todo.size();
        const Xapian::WritableDatabase *current = writer.get();
        for (int i = 0; i < total; ++i) {
            const QString &title = todo.at(i);
            writer->replace_document(keyTerm(idPrefix, title),
                                     pageDocument(title, pages.value(QFile::encodeName(title))));
            ++result.indexed;
            if (result.indexed % commitEvery == 0)
                writer->commit();
            if (progress && !progress(i + 1, total)) {
                result.complete = i + 1 == total;
                break;
            }
            // A failed commit from the progress function drops the writer (Xapian must not be
            // used after one), and a damaged index found meanwhile replaces it: stop here.
            if (writer.get() != current) {
                result.complete = false;
                return result;
            }
        }
        writer->commit();
        return result;
    }
};

SearchIndex::SearchIndex(const QString &wikiDir) : d(new Private)
{
    d->store = PageStore(wikiDir);
    d->folder = folderFor(wikiDir);
}

SearchIndex::~SearchIndex() = default;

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
    if (!d->roomFor(0))
        return d->noRoom();
    try {
        if (d->createWriter())
            return true;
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
    try {
        d->reader.reset(new Xapian::Database(utf8(QFile::encodeName(d->folder))));
        return true;
    } catch (const Xapian::Error &e) {
        d->reader.reset();
        d->error = QStringLiteral("index de recherche inutilisable : ") + xapianReason(e);
        return false;
    }
}

bool SearchIndex::reopen()
{
    if (d->writer)
        return true;
    if (!d->reader)
        return openForReading();
    try {
        d->reader->reopen();
        return true;
    } catch (const Xapian::Error &) {
        return openForReading();
    }
}

void SearchIndex::close()
{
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

IndexUpdate SearchIndex::update(const Progress &progress)
{
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (!d->writer) {
            IndexUpdate failed;
            failed.complete = false;
            if (d->error.isEmpty())
                d->error = QStringLiteral("l'index de recherche n'est pas ouvert en écriture");
            return failed;
        }
        try {
            return d->updateOnce(progress);
        } catch (const Xapian::Error &e) {
            d->error = QStringLiteral("index de recherche inutilisable : ") + xapianReason(e);
            if (attempt == 0 && !d->rebuild())
                break;
        }
    }
    IndexUpdate failed;
    failed.complete = false;
    return failed;
}

bool SearchIndex::indexPage(const QString &title)
{
    if (!d->writer)
        return false;
    for (int attempt = 0; attempt < 2; ++attempt) {
        try {
            const PageStamp stamp = d->store.stampOf(title);
            if (!d->roomFor(4 * std::max<qint64>(stamp.size, 0))) {
                d->noRoom();
                return false;
            }
            if (stamp.exists)
                d->writer->replace_document(keyTerm(idPrefix, title),
                                            d->pageDocument(title, stamp.sizeAndTime()));
            else if (!title.isEmpty())
                d->writer->delete_document(keyTerm(idPrefix, title));
            d->writer->commit();
            return true;
        } catch (const Xapian::Error &e) {
            d->error = QStringLiteral("index de recherche inutilisable : ") + xapianReason(e);
            // A damaged index is made anew, from every page.
            if (attempt > 0 || !d->rebuild())
                return false;
            update();
            return true;
        }
    }
    return false;
}

bool SearchIndex::commit()
{
    if (!d->writer)
        return false;
    try {
        d->writer->commit();
        return true;
    } catch (const Xapian::Error &e) {
        // A writer whose commit failed (a full disk...) is not used again.
        d->error = QStringLiteral("index de recherche inutilisable : ") + xapianReason(e);
        d->writer.reset();
        return false;
    }
}

QVector<SearchHit> SearchIndex::search(const QString &query, int limit, bool withSnippets)
{
    QVector<SearchHit> hits;
    if (!d->db() || limit <= 0 || query.trimmed().isEmpty())
        return hits;
    const SearchQuery parsed = parseSearchQuery(query);
    for (int attempt = 0; attempt < 2; ++attempt) {
        try {
            Xapian::Enquire enquire(*d->db());
            const Xapian::Query xapian = xapianQuery(parsed, *d->db());
            enquire.set_query(xapian);
            const Xapian::MSet found = enquire.get_mset(0, Xapian::doccount(limit));
            const ExcerptTerms terms = excerptTerms(parsed, xapian);
            hits.clear();
            hits.reserve(int(found.size()));
            for (auto it = found.begin(); it != found.end(); ++it) {
                SearchHit hit;
                hit.title = fromUtf8(it.get_document().get_data());
                hit.terms = terms;
                hits.append(hit);
            }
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
            hit.snippet = pageExcerpt(d->store, hit.title, hit.terms);
    }
    return hits;
}

QStringList SearchIndex::linksTo(const QString &title)
{
    QStringList titles;
    if (!d->db() || title.isEmpty())
        return titles;
    const std::string term = keyTerm(linkPrefix, title);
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
            for (auto it = db.valuestream_begin(stampSlot); it != db.valuestream_end(stampSlot);
                 ++it) {
                const std::string value = *it;
                const size_t tab = value.find('\t');
                if (tab != std::string::npos)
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
