#include "editor/pagefile.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QTextCodec>
#include <QTextStream>

#include <cerrno>

bool namesPageFile(const QString &title)
{
    if (title.isEmpty() || title == QLatin1String(".") || title == QLatin1String(".."))
        return false;
    if (title.contains(QLatin1Char('/')) || title.contains(QChar::Null))
        return false;
#ifdef Q_OS_WIN
    if (title.contains(QLatin1Char('\\')))
        return false;
#endif
    return true;
}

QString pageFilePath(const QString &dir, const QString &title)
{
    return dir + QLatin1Char('/') + title;
}

QString fileErrorText(int errorNumber, const QString &fallback)
{
    switch (errorNumber) {
    case ENOENT:
        return QStringLiteral("le dossier ou le fichier n'existe pas");
    case EACCES:
    case EPERM:
        return QStringLiteral("permission refusée");
    case ENOSPC:
        return QStringLiteral("plus de place sur le disque");
    case EDQUOT:
        return QStringLiteral("quota de disque dépassé");
    case EFBIG:
        return QStringLiteral("fichier trop grand pour le disque");
    case EISDIR:
        return QStringLiteral("c'est un dossier");
    case ENOTDIR:
        return QStringLiteral("un élément du chemin n'est pas un dossier");
    case EROFS:
        return QStringLiteral("système de fichiers en lecture seule");
    case ENAMETOOLONG:
        return QStringLiteral("nom de fichier trop long");
    case EIO:
        return QStringLiteral("erreur d'entrée-sortie");
    case EMFILE:
    case ENFILE:
        return QStringLiteral("trop de fichiers ouverts");
    case EBUSY:
    case ETXTBSY:
        return QStringLiteral("fichier occupé");
    case EEXIST:
        return QStringLiteral("le fichier existe déjà");
    default:
        break;
    }
    if (!fallback.isEmpty())
        return fallback;
    return QStringLiteral("erreur inconnue");
}

static void setError(QString *error, const QString &text)
{
    if (error)
        *error = text;
}

// Why a file did not open. Qt refuses a folder without a system call, so errno would not tell.
static QString openErrorText(const QString &path, const QFileDevice &file)
{
    const int saved = errno;
    if (QFileInfo(path).isDir())
        return fileErrorText(EISDIR, QString());
    return fileErrorText(saved, file.errorString());
}

bool readTextFile(const QString &path, QString *text, QString *error)
{
    text->clear();
    QFile file(path);
    errno = 0;
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        setError(error, openErrorText(path, file));
        return false;
    }
    QTextStream stream(&file);
    *text = stream.readAll();
    if (file.error() != QFileDevice::NoError) {
        const int saved = errno;
        text->clear();
        setError(error, fileErrorText(saved, file.errorString()));
        return false;
    }
    return true;
}

static bool writeEncoded(const QString &path, const QString &text, QTextCodec *codec, bool bom,
                         QString *error)
{
    QSaveFile file(path);
    errno = 0;
    if (!file.open(QIODevice::WriteOnly | QIODevice::Text)) {
        setError(error, openErrorText(path, file));
        return false;
    }
    {
        QTextStream stream(&file);
        if (codec)
            stream.setCodec(codec);
        stream.setGenerateByteOrderMark(bom);
        stream << text;
        stream.flush();
        if (stream.status() != QTextStream::Ok || file.error() != QFileDevice::NoError) {
            const int saved = errno;
            const QString reason = fileErrorText(saved, file.errorString());
            file.cancelWriting();
            setError(error, reason);
            return false;
        }
    }
    errno = 0;
    if (!file.commit()) {
        setError(error, fileErrorText(errno, file.errorString()));
        return false;
    }
    return true;
}

bool writeTextFile(const QString &path, const QString &text, QString *error)
{
    QTextCodec *locale = QTextCodec::codecForLocale();
    const bool unicodeLocale = locale && locale->mibEnum() == 106; // UTF-8
    if (!locale || unicodeLocale || locale->canEncode(text))
        return writeEncoded(path, text, nullptr, false, error);
    return writeEncoded(path, text, QTextCodec::codecForName("UTF-8"), true, error);
}

bool writeUtf8File(const QString &path, const QString &text, QString *error)
{
    return writeEncoded(path, text, QTextCodec::codecForName("UTF-8"), false, error);
}

static QString noPageFileReason()
{
    return QStringLiteral("ce titre ne désigne pas un fichier du dossier du wiki");
}

bool readPage(const QString &dir, const QString &title, QString *text, QString *error)
{
    if (dir.isEmpty() || !namesPageFile(title)) {
        text->clear();
        setError(error, noPageFileReason());
        return false;
    }
    return readTextFile(pageFilePath(dir, title), text, error);
}

bool writePage(const QString &dir, const QString &title, const QString &text, QString *error)
{
    if (dir.isEmpty() || !namesPageFile(title)) {
        setError(error, noPageFileReason());
        return false;
    }
    return writeTextFile(pageFilePath(dir, title), text, error);
}
