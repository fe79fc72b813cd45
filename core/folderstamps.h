#pragma once

#include "core/pagestore.h"

#include <QByteArray>
#include <QHash>
#include <QSet>
#include <QVector>

#include <memory>

QT_BEGIN_NAMESPACE
class QSocketNotifier;
QT_END_NAMESPACE

// The page files of a wiki folder with their stamps, as PageStore::entries() lists them, kept up
// to date from what the system tells of the changes in the folder: after the first listing,
// only the files changed since are looked at again, and those that may change without the
// folder hearing of it (links, files with other names). Where the system cannot follow the
// folder, or lost track of it, the folder is listed anew. What the system tells is taken in
// as it comes while an event loop runs, so that a long wait between two calls loses nothing.
class FolderStamps
{
public:
    explicit FolderStamps(const PageStore &store);
    ~FolderStamps();
    FolderStamps(const FolderStamps &) = delete;
    FolderStamps &operator=(const FolderStamps &) = delete;

    const QString &dir() const { return store.dir(); }
    // Whether changes are followed; false: every call lists the folder.
    bool following() const { return fd >= 0; }

    // Every page file with its stamp, as it is now. False when the folder cannot be read.
    bool entries(QVector<PageStore::Entry> *entries);

private:
    void watch();
    bool listAll();
    void readChanges();
    void refresh(const QByteArray &name);

    PageStore store;
    int fd = -1;
    std::unique_ptr<QSocketNotifier> notifier;
    bool listed = false;
    // Files the system told of, not looked at yet; lost: it could not tell them all.
    QSet<QByteArray> pending;
    bool lost = false;
    QVector<PageStore::Entry> list;
    QHash<QByteArray, int> where;
    QSet<QByteArray> elsewhere;
};
