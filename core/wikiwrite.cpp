/*
 * Carries each change of the wiki folder to the page store, the trash or the folder of files, and
 * keeps the page changes that succeeded in one list, in the order they were made. Most calls pass
 * their outcome through noted(), which records it and hands it back, so a failed call leaves the
 * list as it was. Writes left unsynced are recorded at once; a later syncPages() adds nothing to
 * the list.
 */
#include "core/wikiwrite.h"

#include "core/attachments.h"
#include "core/trash.h"

bool WikiWrite::noted(bool done, PageChange::Kind kind, const QString &title)
{
    // The old title stays null here, so a move, which needs both titles, is recorded by movePage()
    // itself.
    if (done)
        made << PageChange{kind, title, QString()};
    return done;
}

bool WikiWrite::write(const QString &title, const QString &text, PageEncoding *encoding,
                      PageStamp *stamp, QString *error)
{
    return noted(pages.write(title, text, encoding, stamp, error), PageChange::Kind::Written,
                 title);
}

bool WikiWrite::writeText(const QString &title, const QString &text, QString *error,
                          PageStore::Links links)
{
    return noted(pages.writeText(title, text, error, links), PageChange::Kind::Written, title);
}

bool WikiWrite::writeBytes(const QString &title, const QByteArray &bytes, PageStamp *stamp,
                           QString *error)
{
    return noted(pages.writeBytes(title, bytes, stamp, error), PageChange::Kind::Written, title);
}

bool WikiWrite::writeBytesLater(const QString &title, const QByteArray &bytes, QString *error)
{
    return noted(pages.writeBytesLater(title, bytes, error), PageChange::Kind::Written, title);
}

bool WikiWrite::writeBytesUnsynced(const QString &title, const QByteArray &bytes, QString *error)
{
    return noted(pages.writeBytesUnsynced(title, bytes, error), PageChange::Kind::Written, title);
}

bool WikiWrite::remove(const QString &title, QString *error)
{
    // A page that had no file is removed already: nothing changed.
    const bool existed = pages.stampOf(title).exists || !pages.symbolicLinkTarget(title).isNull();
    if (!pages.remove(title, error))
        return false;
    // The result of noted() is dropped on purpose: it is false for a page that had no file, yet
    // the removal counts as done.
    noted(existed, PageChange::Kind::Removed, title);
    return true;
}

bool WikiWrite::trash(const QString &title, QString *trashed, QString *error)
{
    return noted(moveToTrash(pages.pathOf(title), trashed, error), PageChange::Kind::Removed,
                 title);
}

bool WikiWrite::untrash(const TrashedFile &file, const QString &title, QString *error)
{
    // A page that comes back is noted like a newly written one.
    return noted(restoreFromTrash(file, pages.pathOf(title), error), PageChange::Kind::Written,
                 title);
}

bool WikiWrite::movePage(const QString &from, const QString &to, QString *error)
{
    if (!pages.movePage(from, to, error))
        return false;
    // The new title comes first: moving "A" to "B" notes title "B" and oldTitle "A".
    made << PageChange{PageChange::Kind::Moved, to, from};
    return true;
}

bool WikiWrite::syncPages(const QStringList &titles, QString *error)
{
    return pages.syncPages(titles, error);
}

// Files of the folder of files are no pages: no view hears of them.
bool WikiWrite::addFile(const QString &name, const QByteArray &bytes, QString *written,
                        QString *error)
{
    return addAttachment(pages.dir(), name, bytes, written, error);
}

bool WikiWrite::trashFile(const QString &name, QString *error)
{
    const QString path = attachmentPath(pages.dir(), name, error);
    QString trashed;
    // A null path means the name was refused, with the reason already in error, and nothing is
    // moved.
    return !path.isNull() && moveToTrash(path, &trashed, error);
}

void WikiWrite::note(const PageChange &change)
{
    made << change;
}
