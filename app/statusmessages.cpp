#include "app/statusmessages.h"

#include <QDir>

namespace {

// "1 page", "0 page", "2 pages": French counts one and zero in the singular.
QString counted(qint64 count, const QString &singular, const QString &plural)
{
    return frenchCount(count) + QLatin1Char(' ') + (count > 1 ? plural : singular);
}

} // namespace

QString frenchCount(qint64 count)
{
    const QString digits = QString::number(count < 0 ? -count : count);
    QString out;
    for (int i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0)
            out += QChar(0x00A0);
        out += digits.at(i);
    }
    return count < 0 ? QLatin1Char('-') + out : out;
}

QString savedMessage(const QString &title)
{
    return QStringLiteral("« ") + title + QStringLiteral(" » enregistrée");
}

QString exportedMessage(int exported, int failed, const QString &destination)
{
    QString message =
        counted(exported, QStringLiteral("page exportée"), QStringLiteral("pages exportées")) +
        QStringLiteral(" dans ") + QDir::toNativeSeparators(destination);
    if (failed > 0)
        message += QStringLiteral(", ") +
                   counted(failed, QStringLiteral("en échec"), QStringLiteral("en échec"));
    return message;
}

QString indexMessage(int pages)
{
    return QStringLiteral("Page « index » générée : ") +
           counted(pages, QStringLiteral("page"), QStringLiteral("pages"));
}

QString pdfMessage(const QString &title, const QString &path)
{
    return QStringLiteral("« ") + title + QStringLiteral(" » exportée en PDF dans ") +
           QDir::toNativeSeparators(path);
}
