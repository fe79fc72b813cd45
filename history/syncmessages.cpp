#include "history/syncmessages.h"

#include <QFileInfo>
#include <QUrl>

#include <git2.h>

namespace SyncMessages {

namespace {

QString lastText()
{
    const git_error *error = git_error_last();
    return error && error->message ? QString::fromUtf8(error->message).trimmed() : QString();
}

int lastClass()
{
    const git_error *error = git_error_last();
    return error ? error->klass : GIT_ERROR_NONE;
}

QString withDetail(const QString &sentence)
{
    const QString detail = lastErrorDetail();
    return detail.isEmpty() ? sentence : sentence + QLatin1Char(' ') + detail;
}

QString hostOf(const QString &url)
{
    if (url.contains(QStringLiteral("://")))
        return QUrl(url).host();
    // user@host:path
    QString host = url.section(QLatin1Char(':'), 0, 0);
    return host.section(QLatin1Char('@'), -1);
}

bool contains(const QString &text, const char *part)
{
    return text.contains(QLatin1String(part), Qt::CaseInsensitive);
}

} // namespace

QString errorClassName(int klass)
{
    switch (klass) {
    case GIT_ERROR_NOMEMORY:
        return QStringLiteral("mémoire insuffisante");
    case GIT_ERROR_OS:
        return QStringLiteral("erreur du système");
    case GIT_ERROR_INVALID:
        return QStringLiteral("donnée invalide");
    case GIT_ERROR_REFERENCE:
        return QStringLiteral("erreur de référence git");
    case GIT_ERROR_ZLIB:
        return QStringLiteral("données compressées illisibles");
    case GIT_ERROR_REPOSITORY:
        return QStringLiteral("erreur du dépôt git");
    case GIT_ERROR_CONFIG:
        return QStringLiteral("erreur de configuration git");
    case GIT_ERROR_ODB:
        return QStringLiteral("objet git introuvable ou illisible");
    case GIT_ERROR_INDEX:
        return QStringLiteral("erreur de l'index git");
    case GIT_ERROR_OBJECT:
        return QStringLiteral("objet git invalide");
    case GIT_ERROR_NET:
        return QStringLiteral("erreur réseau");
    case GIT_ERROR_TAG:
        return QStringLiteral("étiquette git invalide");
    case GIT_ERROR_TREE:
        return QStringLiteral("arborescence git invalide");
    case GIT_ERROR_INDEXER:
        return QStringLiteral("paquet git reçu invalide");
    case GIT_ERROR_SSL:
        return QStringLiteral("erreur de connexion sécurisée (SSL)");
    case GIT_ERROR_SUBMODULE:
        return QStringLiteral("erreur de sous-module");
    case GIT_ERROR_THREAD:
        return QStringLiteral("erreur de fil d'exécution");
    case GIT_ERROR_STASH:
        return QStringLiteral("erreur de remise");
    case GIT_ERROR_CHECKOUT:
        return QStringLiteral("fichiers du dossier en conflit");
    case GIT_ERROR_FETCHHEAD:
        return QStringLiteral("erreur de FETCH_HEAD");
    case GIT_ERROR_MERGE:
        return QStringLiteral("erreur de fusion");
    case GIT_ERROR_SSH:
        return QStringLiteral("erreur SSH");
    case GIT_ERROR_FILTER:
        return QStringLiteral("erreur de conversion des fichiers (filtre git)");
    case GIT_ERROR_REVERT:
        return QStringLiteral("erreur d'annulation");
    case GIT_ERROR_CALLBACK:
        return QStringLiteral("opération interrompue");
    case GIT_ERROR_CHERRYPICK:
        return QStringLiteral("erreur de report");
    case GIT_ERROR_DESCRIBE:
        return QStringLiteral("erreur de description");
    case GIT_ERROR_REBASE:
        return QStringLiteral("erreur de rebasage");
    case GIT_ERROR_FILESYSTEM:
        return QStringLiteral("erreur du système de fichiers");
    case GIT_ERROR_PATCH:
        return QStringLiteral("erreur de correctif");
    case GIT_ERROR_WORKTREE:
        return QStringLiteral("erreur d'arbre de travail");
    case GIT_ERROR_SHA1:
        return QStringLiteral("erreur d'empreinte SHA-1");
    case GIT_ERROR_HTTP:
        return QStringLiteral("erreur HTTP");
    default:
        return QStringLiteral("erreur inconnue");
    }
}

QString lastErrorDetail()
{
    const QString text = lastText();
    return text.isEmpty() ? QString() : QStringLiteral("(détail : ") + text + QLatin1Char(')');
}

QString missingLocalRemote(const QString &url)
{
    QString folder;
    if (url.startsWith(QLatin1String("file://")))
        folder = QUrl(url).toLocalFile();
    else if (url.startsWith(QLatin1Char('/')) || url.startsWith(QLatin1String("./")) ||
             url.startsWith(QLatin1String("../")) || url.startsWith(QLatin1String("~/")))
        folder = url;
    if (folder.isEmpty() || QFileInfo::exists(folder))
        return QString();
    return QStringLiteral("le dossier du dépôt distant « ") + folder +
           QStringLiteral(" » n'existe pas : vérifiez l'adresse (un disque à brancher ?) ou "
                          "créez-y un dépôt avec « git init --bare »");
}

QString remoteFailure(Step step, const QString &url, int code)
{
    const QString text = lastText();
    const int klass = lastClass();
    const QString quoted = QStringLiteral("« ") + url + QStringLiteral(" »");
    const QString doing = step == Step::Push    ? QStringLiteral("l'envoi")
                          : step == Step::Fetch ? QStringLiteral("la réception")
                                                : QStringLiteral("la connexion");

    if (code == GIT_EAUTH || contains(text, "authentication") || contains(text, "401"))
        return withDetail(QStringLiteral("le dépôt distant ") + quoted +
                          QStringLiteral(" a refusé l'identification : vérifiez le nom "
                                         "d'utilisateur, le mot de passe ou la clé SSH"));
    if (code == GIT_ECERTIFICATE || klass == GIT_ERROR_SSL)
        return withDetail(QStringLiteral("la connexion sécurisée avec « ") + hostOf(url) +
                          QStringLiteral(" » n'a pas pu être établie (certificat non reconnu "
                                         "ou refusé) : connexion refusée"));
    if (contains(text, "unsupported URL protocol") || contains(text, "unknown scheme") ||
        contains(text, "invalid URL") || contains(text, "malformed URL"))
        return withDetail(QStringLiteral("l'adresse ") + quoted +
                          QStringLiteral(" n'est pas une adresse de dépôt reconnue : donnez un "
                                         "chemin, file://, ssh://, utilisateur@hôte:chemin ou "
                                         "https://"));
    if (contains(text, "could not find repository") || contains(text, "not a git repository") ||
        contains(text, "repository not found") || contains(text, "not exported") ||
        contains(text, "404"))
        return withDetail(QStringLiteral("aucun dépôt git n'est à l'adresse ") + quoted +
                          QStringLiteral(" (ou son accès est refusé) : vérifiez l'adresse"));
    if (contains(text, "resolve") || contains(text, "Name or service not known"))
        return withDetail(QStringLiteral("l'hôte « ") + hostOf(url) +
                          QStringLiteral(" » est introuvable : vérifiez l'adresse et la "
                                         "connexion au réseau"));
    if (contains(text, "Connection refused") || contains(text, "failed to connect") ||
        contains(text, "timed out") || contains(text, "unreachable"))
        return withDetail(QStringLiteral("le dépôt distant ") + quoted +
                          QStringLiteral(" ne répond pas : vérifiez l'adresse, la connexion au "
                                         "réseau et que le serveur est en marche"));
    if (step != Step::Connect &&
        (klass == GIT_ERROR_NET || klass == GIT_ERROR_OS || klass == GIT_ERROR_SSH ||
         klass == GIT_ERROR_HTTP || contains(text, "EOF") || contains(text, "socket") ||
         contains(text, "pipe") || contains(text, "reset")))
        return withDetail(QStringLiteral("la connexion avec le dépôt distant a été coupée "
                                         "pendant ") +
                          doing +
                          QStringLiteral(" : rien n'est perdu, synchronisez à nouveau une fois "
                                         "la connexion rétablie"));
    QString sentence = step == Step::Push    ? QStringLiteral("envoi vers ")
                       : step == Step::Fetch ? QStringLiteral("réception depuis ")
                                             : QStringLiteral("connexion au dépôt distant ");
    return withDetail(sentence + quoted + QStringLiteral(" impossible : ") + errorClassName(klass));
}

bool isLastingRefusal(const QString &status)
{
    // What receive-pack says of a branch that moved meanwhile: another attempt, from a new
    // fetch, may pass.
    for (const char *moved : {"non-fast-forward", "fetch first", "stale info", "failed to lock",
                              "failed to update ref", "cannot lock ref", "incorrect old value"}) {
        if (contains(status, moved))
            return false;
    }
    return !status.trimmed().isEmpty();
}

QString pushRefused(const QString &url, const QString &branch, const QString &status)
{
    return QStringLiteral("le dépôt distant « ") + url + QStringLiteral(" » refuse la branche « ") +
           branch +
           QStringLiteral(" » selon ses propres règles (un crochet, une branche protégée) : "
                          "rien n'a été envoyé, et une autre synchronisation sera refusée de "
                          "même tant que ces règles ne changent pas ; voyez avec qui gère ce "
                          "dépôt (détail : ") +
           status + QLatin1Char(')');
}

QString rewrittenRemote(const QString &remoteName, const QString &branch)
{
    return QStringLiteral(
               "l'historique du dépôt distant ne contient plus ce que cette machine en a reçu "
               "la dernière fois (il a été réécrit ou forcé, ou l'adresse mène à un autre "
               "dépôt) : rien n'a été fusionné ni envoyé. Si l'adresse est la bonne, alignez ce "
               "wiki sur le dépôt distant avec git (par exemple « git fetch %1 » puis "
               "« git reset --keep %1/%2 » après avoir mis de côté vos pages modifiées) ; "
               "sinon, donnez la bonne adresse")
        .arg(remoteName, branch);
}

} // namespace SyncMessages
