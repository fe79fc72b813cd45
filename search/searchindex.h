#pragma once

#include "search/excerpt.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QVector>

#include <functional>
#include <memory>

// One result of a search: the page title, what the query matched in the page, and an HTML
// excerpt of its text where the matched words are in <b> (see excerpt.h).
struct SearchHit
{
    QString title;
    QString snippet;
    ExcerptTerms terms;
    // Only the beginning of the page is indexed (it is larger than indexReadLimit).
    bool partial = false;
};

// What bringing an index up to date did.
struct IndexUpdate
{
    int pages = 0;        // pages of the wiki folder
    int indexed = 0;      // new or changed pages (re)indexed
    int removed = 0;      // pages gone from the folder, taken out of the index
    bool complete = true; // false when stopped early (progress function, failure)
    // Pages indexed by their beginning only, being larger than indexReadLimit.
    QStringList partial;
};

// The full-text index of one wiki, kept in the user's cache (never in the wiki folder): page
// titles and texts read as French (textanalyzer.h), the link targets of every page for "pages
// that link here", and the words of the wiki for spelling suggestions. A damaged index, or one
// written by an older version of the program, is rebuilt.
//
// Nothing is written when nothing changed. Writes go in batches: a batch that the disk has no
// room for is dropped, and a write that fails stops the writer; in both cases the index keeps
// what it held at the last batch written, and errorString() tells what happened.
//
// One object is used by one thread only. Several objects may open the same index: one for
// writing (the index allows a single writer), any number for reading; readers see what the
// writer has committed once they reopen.
class SearchIndex
{
public:
    // Called after each page with the pages done and the pages to do; returning false stops
    // the update (what is done so far is kept).
    using Progress = std::function<bool(int done, int total)>;

    explicit SearchIndex(const QString &wikiDir);
    ~SearchIndex();
    SearchIndex(const SearchIndex &) = delete;
    SearchIndex &operator=(const SearchIndex &) = delete;

    // The cache folder that holds the index of a wiki folder, named from a hash of the wiki
    // folder's canonical path.
    static QString folderFor(const QString &wikiDir);

    QString wikiDir() const;
    QString folder() const;

    // Opens the index for writing, creating it, or making it anew when it cannot be read.
    // False when no index can be written there, or when another program is writing it.
    bool openForWriting();
    // Opens the index for reading only. False when there is no usable index (none yet, damaged,
    // or of an older format).
    bool openForReading();
    // A reader catches up with the writer's last commit (opening the index if needed).
    bool reopen();
    void close();
    bool isOpen() const;
    bool isWritable() const;
    // True when the last openForWriting failed because another writer holds the index.
    bool isLocked() const;
    // Why the last opening or update failed, in French.
    QString errorString() const;

    // Whether a page of the folder is new, changed or gone since the index was written; reads
    // only. True when it cannot be told.
    bool needsUpdate();
    // The files of the folder whose names are not valid in the locale's encoding, which are no
    // pages (WikiModel::invalidNames), as the last needsUpdate() or update() counted them.
    int invalidNames() const;
    // Compares every page's modification time and size with what the index holds, then
    // indexes new and changed pages (reading and analyzing them on every core) and removes the
    // pages that are gone. Writes nothing when nothing changed. Commits at the end; commit()
    // may be called from the progress function to make the pages done so far searchable.
    IndexUpdate update(const Progress &progress = Progress());
    // A first index (of an empty index) of fromPages pages or more is written in parts by
    // several writers side by side, then joined: by one writer per core (at most 4) unless
    // writers is given. The pages of the first part are searchable as they are written, the
    // others once the parts are joined.
    void setFirstIndexWriters(int writers, int fromPages);
    // Indexes one page again after it was written, or removes it when it is no longer a page
    // file, and commits.
    bool indexPage(const QString &title);
    bool commit();

    // The pages matching a query (see searchquery.h), best first, with what the query matched
    // in each, and their excerpts when withSnippets is set: the pages holding every word first,
    // then those holding some.
    QVector<SearchHit> search(const QString &query, int limit, bool withSnippets = true);
    // The query with the words that no page holds replaced by the closest words of the wiki;
    // empty when there is nothing to suggest.
    QString suggestion(const QString &query);
    // The titles of the pages whose text links to the title, sorted ignoring case.
    QStringList linksTo(const QString &title);
    // The stamp (PageStamp::sizeAndTime()) of every indexed page when it was indexed, by file
    // name as the system gives it, but of the pages whose file could not be read then. False
    // when the index cannot be read.
    bool indexedStamps(QHash<QByteArray, QByteArray> *stamps);
    int pageCount();

private:
    struct Private;
    std::unique_ptr<Private> d;
};
