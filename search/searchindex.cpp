// Xapian must come before Qt, whose "slots" keyword it uses as a name.
#include <xapian.h>

#include "search/searchindex.h"

#include "core/markup.h"
#include "core/pagestore.h"
#include "core/titles.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>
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
// Characters around the matches shown in a result.
const int snippetLength = 180;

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

// Operators of the query syntax, kept in capitals; "OU" is the French "OR".
QString prepareQuery(const QString &query, QStringList *prefixes)
{
    const QString folded = foldAccents(query);
    QString out;
    out.reserve(folded.size());
    bool inPhrase = false;
    int i = 0;
    const int n = folded.size();
    while (i < n) {
        const QChar c = folded.at(i);
        if (c.isSpace()) {
            out += c;
            ++i;
            continue;
        }
        int j = i;
        while (j < n && !folded.at(j).isSpace())
            ++j;
        QString word = folded.mid(i, j - i);
        const bool quoteOpen = word.count(QLatin1Char('"')) % 2 == 1;
        if (!inPhrase && word == QLatin1String("OU"))
            word = QStringLiteral("OR");
        else if (inPhrase || (word != QLatin1String("OR") && word != QLatin1String("AND") &&
                              word != QLatin1String("NOT") && word != QLatin1String("XOR")))
            word = word.toLower();
        if (word.endsWith(QLatin1Char('*'))) {
            QString stem = word;
            while (!stem.isEmpty() && !stem.at(0).isLetterOrNumber())
                stem.remove(0, 1);
            while (!stem.isEmpty() && !stem.at(stem.size() - 1).isLetterOrNumber())
                stem.chop(1);
            if (!stem.isEmpty())
                prefixes->append(stem);
        }
        if (quoteOpen)
            inPhrase = !inPhrase;
        out += word;
        i = j;
    }
    return out;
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

    QString snippet(const QString &title, const QSet<QByteArray> &words,
                    const QSet<QByteArray> &stems, const QStringList &prefixes) const
    {
        QString page;
        if (!store.readText(title, &page))
            return QString();
        const QString text = visibleText(page);
        const QString folded = foldAccents(text);
        Xapian::Stem stemmer = frenchStemmer();
        QSet<QByteArray> stemStarts;
        for (const QByteArray &stem : stems)
            stemStarts.insert(stem.left(2));

        // Matched words, as [start, end) ranges of the text.
        QVector<QPair<int, int>> matches;
        const int n = folded.size();
        int i = 0;
        while (i < n && matches.size() < 500) {
            if (!folded.at(i).isLetterOrNumber()) {
                ++i;
                continue;
            }
            int j = i;
            while (j < n && (folded.at(j).isLetterOrNumber() || folded.at(j).isMark()))
                ++j;
            const QString word = folded.mid(i, j - i).toLower();
            const QByteArray bytes = word.toUtf8();
            bool match = words.contains(bytes);
            // A stem is never longer than its word and shares its first letters: only the
            // words that begin like one of the stems are stemmed.
            if (!match && stemStarts.contains(bytes.left(2)))
                match = stems.contains(QByteArray::fromStdString(stemmer(bytes.toStdString())));
            for (int p = 0; !match && p < prefixes.size(); ++p)
                match = word.startsWith(prefixes.at(p));
            if (match)
                matches.append(qMakePair(i, j));
            i = j;
        }

        // The window holding the most matches.
        int start = 0;
        int best = 0;
        for (int m = 0; m < matches.size(); ++m) {
            const int from = std::max(0, matches.at(m).first - snippetLength / 4);
            int count = 0;
            for (int k = m; k < matches.size() && matches.at(k).second <= from + snippetLength; ++k)
                ++count;
            if (count > best) {
                best = count;
                start = from;
            }
        }
        while (start > 0 && folded.at(start - 1).isLetterOrNumber())
            --start;
        int end = std::min(n, start + snippetLength);
        while (end < n && end < start + snippetLength + 20 && folded.at(end).isLetterOrNumber())
            ++end;

        QString html;
        if (start > 0)
            html += QStringLiteral("… ");
        int pos = start;
        auto plain = [&](int from, int to) {
            html += collapseSpaces(text.mid(from, to - from)).toHtmlEscaped();
        };
        for (const auto &m : qAsConst(matches)) {
            if (m.first < start)
                continue;
            if (m.second > end)
                break;
            plain(pos, m.first);
            html += QStringLiteral("<b>") + text.mid(m.first, m.second - m.first).toHtmlEscaped() +
                    QStringLiteral("</b>");
            pos = m.second;
        }
        plain(pos, end);
        if (end < n)
            html += QStringLiteral(" …");
        return collapseSpaces(html).trimmed();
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
    QStringList prefixes;
    const QString preparedQuery = prepareQuery(query, &prefixes);
    const std::string prepared = utf8(preparedQuery);
    // Words that are all excluded ("-a -b") select every other page.
    std::unique_ptr<QByteArray> excludedOnly;
    {
        const QStringList words = preparedQuery.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        bool allExcluded = !words.isEmpty();
        QStringList stripped;
        for (const QString &word : words) {
            allExcluded = allExcluded && word.size() > 1 && word.at(0) == QLatin1Char('-');
            stripped.append(word.mid(1));
        }
        if (allExcluded)
            excludedOnly.reset(new QByteArray(stripped.join(QLatin1Char(' ')).toUtf8()));
    }
    for (int attempt = 0; attempt < 2; ++attempt) {
        try {
            Xapian::Database &db = *d->db();
            Xapian::QueryParser parser;
            parser.set_database(db);
            parser.set_stemmer(frenchStemmer());
            parser.set_stemming_strategy(Xapian::QueryParser::STEM_SOME);
            parser.set_default_op(Xapian::Query::OP_AND);
            Xapian::Query parsed;
            if (excludedOnly) {
                // Every page but those holding one of the words.
                parser.set_default_op(Xapian::Query::OP_OR);
                parsed = Xapian::Query(Xapian::Query::OP_AND_NOT, Xapian::Query::MatchAll,
                                       parser.parse_query(excludedOnly->toStdString(),
                                                          Xapian::QueryParser::FLAG_WILDCARD |
                                                              Xapian::QueryParser::FLAG_PHRASE));
            } else {
                try {
                    parsed = parser.parse_query(prepared, Xapian::QueryParser::FLAG_PHRASE |
                                                              Xapian::QueryParser::FLAG_LOVEHATE |
                                                              Xapian::QueryParser::FLAG_WILDCARD |
                                                              Xapian::QueryParser::FLAG_BOOLEAN |
                                                              Xapian::QueryParser::FLAG_PURE_NOT);
                } catch (const Xapian::QueryParserError &) {
                    // An unbalanced or misplaced operator: the words alone.
                    parsed = parser.parse_query(prepared, 0);
                }
            }
            Xapian::Enquire enquire(db);
            enquire.set_query(parsed);
            const Xapian::MSet matches = enquire.get_mset(0, Xapian::doccount(limit));
            hits.clear();
            hits.reserve(int(matches.size()));
            for (auto it = matches.begin(); it != matches.end(); ++it) {
                SearchHit hit;
                hit.title = fromUtf8(it.get_document().get_data());
                if (withSnippets) {
                    QSet<QByteArray> words;
                    QSet<QByteArray> stems;
                    for (auto t = enquire.get_matching_terms_begin(it);
                         t != enquire.get_matching_terms_end(it); ++t) {
                        const std::string term = *t;
                        if (term.empty())
                            continue;
                        if (term[0] == 'Z')
                            stems.insert(QByteArray::fromStdString(term.substr(1)));
                        else if (!(term[0] >= 'A' && term[0] <= 'Z'))
                            words.insert(QByteArray::fromStdString(term));
                    }
                    hit.snippet = d->snippet(hit.title, words, stems, prefixes);
                }
                hits.append(hit);
            }
            return hits;
        } catch (const Xapian::DatabaseModifiedError &) {
            if (attempt > 0 || !reopen())
                break;
        } catch (const Xapian::Error &e) {
            d->error = QStringLiteral("index de recherche inutilisable : ") + xapianReason(e);
            break;
        }
    }
    return QVector<SearchHit>();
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

int SearchIndex::pageCount()
{
    try {
        return d->db() ? int(d->db()->get_doccount()) : 0;
    } catch (const Xapian::Error &) {
        return 0;
    }
}
