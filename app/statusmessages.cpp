/*
 * Builds the French sentences of the status bar by joining fixed text to a title, a path or a
 * count worded by frenchCounted(); it displays nothing itself.
 */
#include "app/statusmessages.h"

#include <QDir>

QString savedMessage(const QString &title)
{
    return QStringLiteral("« ") + title + QStringLiteral(" » enregistrée");
}

QString indexMessage(int pages)
{
    return QStringLiteral("Page « index » générée : ") +
           frenchCounted(pages, QStringLiteral("page"), QStringLiteral("pages"));
}

QString pdfMessage(const QString &title, const QString &path)
{
    return QStringLiteral("« ") + title + QStringLiteral(" » exportée en PDF dans ") +
           QDir::toNativeSeparators(path);
}
