/*
 * Turns a system error number into a short French phrase and hands a failure's reason to the
 * caller through an optional pointer. The phrase from the first function can serve as the reason
 * given to the second.
 */
#include "core/fileerror.h"

#include <cerrno>

// The number comes as an argument, so a caller can save errno before cleanup calls overwrite it.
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
    case ELOOP:
        return QStringLiteral("trop de liens symboliques");
    default:
        break;
    }
    // Reached for a number without a case, 0 included.
    if (!fallback.isEmpty())
        return fallback;
    return QStringLiteral("erreur inconnue");
}

// The constant false lets a caller write "return failWith(error, reason)"; with a null error the
// reason is dropped.
bool failWith(QString *error, const QString &reason)
{
    if (error)
        *error = reason;
    return false;
}
