#pragma once

#include "core/pagestore.h"
#include "core/trash.h"
#include "core/wikinews.h"

#include <QString>
#include <QStringList>
#include <QVector>

// The writing side of a wiki folder, handed by Wiki::change() to the work it runs under the
// wiki's lock: the only way to change page files. Each change is noted, so that the wiki tells
// every view of it once the work is done.
class WikiWrite
{
public:
    const PageStore &store() const { return pages; }

    // As PageStore::write.
    bool write(const QString &title, const QString &text, PageEncoding *encoding, PageStamp *stamp,
               QString *error = nullptr);
    // As PageStore::writeText.
    bool writeText(const QString &title, const QString &text, QString *error = nullptr,
                   PageStore::Links links = PageStore::Links::Follow);
    // As PageStore::writeBytes.
    bool writeBytes(const QString &title, const QByteArray &bytes, PageStamp *stamp = nullptr,
                    QString *error = nullptr);
    // As PageStore::writeBytesLater: syncPages() waits for them.
    bool writeBytesLater(const QString &title, const QByteArray &bytes, QString *error = nullptr);
    // As PageStore::writeBytesUnsynced: syncPages() waits for them.
    bool writeBytesUnsynced(const QString &title, const QByteArray &bytes,
                            QString *error = nullptr);
    // As PageStore::remove.
    bool remove(const QString &title, QString *error = nullptr);
    // Puts the page's file into the user's trash; trashed receives its path there.
    bool trash(const QString &title, QString *trashed, QString *error = nullptr);
    // Puts a page's file back from the user's trash as the page title, which must have no file.
    bool untrash(const TrashedFile &file, const QString &title, QString *error = nullptr);
    // As PageStore::movePage.
    bool movePage(const QString &from, const QString &to, QString *error = nullptr);
    // As PageStore::syncPages.
    bool syncPages(const QStringList &titles, QString *error = nullptr);

    // Puts bytes into a new file of the wiki's folder of files, which is no page
    // (core/attachments.h): under name, or the first free name made from it, never replacing a
    // file and never outside that folder. written receives the name taken.
    bool addFile(const QString &name, const QByteArray &bytes, QString *written,
                 QString *error = nullptr);
    // Puts the file named name of the folder of files into the user's trash.
    bool trashFile(const QString &name, QString *error = nullptr);

    // Notes a change made to a page file by other means than the calls above (a checkout).
    void note(const PageChange &change);

    const QVector<PageChange> &changes() const { return made; }

private:
    friend class Wiki;
    explicit WikiWrite(const PageStore &store) : pages(store) {}
    // Notes the change when done; done.
    bool noted(bool done, PageChange::Kind kind, const QString &title);

    PageStore pages;
    QVector<PageChange> made;
};
