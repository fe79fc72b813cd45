#include "core/wikiwrite.h"

#include "core/trash.h"

namespace {

PageChange written(const QString &title)
{
    PageChange change;
    change.title = title;
    return change;
}

PageChange removed(const QString &title)
{
    PageChange change;
    change.kind = PageChange::Kind::Removed;
    change.title = title;
    return change;
}

} // namespace

bool WikiWrite::write(const QString &title, const QString &text, PageEncoding *encoding,
                      PageStamp *stamp, QString *error)
{
    if (!pages.write(title, text, encoding, stamp, error))
        return false;
    made << written(title);
    return true;
}

bool WikiWrite::writeText(const QString &title, const QString &text, QString *error,
                          PageStore::Links links)
{
    if (!pages.writeText(title, text, error, links))
        return false;
    made << written(title);
    return true;
}

bool WikiWrite::writeBytes(const QString &title, const QByteArray &bytes, PageStamp *stamp,
                           QString *error)
{
    if (!pages.writeBytes(title, bytes, stamp, error))
        return false;
    made << written(title);
    return true;
}

bool WikiWrite::writeBytesLater(const QString &title, const QByteArray &bytes, QString *error)
{
    if (!pages.writeBytesLater(title, bytes, error))
        return false;
    made << written(title);
    return true;
}

bool WikiWrite::writeBytesUnsynced(const QString &title, const QByteArray &bytes, QString *error)
{
    if (!pages.writeBytesUnsynced(title, bytes, error))
        return false;
    made << written(title);
    return true;
}

bool WikiWrite::remove(const QString &title, QString *error)
{
    const bool existed = pages.stampOf(title).exists || !pages.symbolicLinkTarget(title).isNull();
    if (!pages.remove(title, error))
        return false;
    if (existed)
        made << removed(title);
    return true;
}

bool WikiWrite::trash(const QString &title, QString *trashed, QString *error)
{
    if (!moveToTrash(pages.pathOf(title), trashed, error))
        return false;
    made << removed(title);
    return true;
}

bool WikiWrite::movePage(const QString &from, const QString &to, QString *error)
{
    if (!pages.movePage(from, to, error))
        return false;
    PageChange change;
    change.kind = PageChange::Kind::Moved;
    change.title = to;
    change.oldTitle = from;
    made << change;
    return true;
}

bool WikiWrite::syncPages(const QStringList &titles, QString *error)
{
    return pages.syncPages(titles, error);
}

void WikiWrite::note(const PageChange &change)
{
    made << change;
}
