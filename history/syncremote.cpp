#include "history/syncremote.h"

#include "history/gitobjects.h"
#include "history/gitrepository.h"

#include <QDir>
#include <QFileInfo>
#include <QUrl>

namespace {

QString configString(git_config *config, const QByteArray &name)
{
    git_buf buffer = GIT_BUF_INIT;
    QString value;
    if (config && git_config_get_string_buf(&buffer, config, name.constData()) == 0)
        value = QString::fromUtf8(buffer.ptr, int(buffer.size));
    git_buf_dispose(&buffer);
    return value;
}

QString remoteUrlOf(git_repository *repo, const QString &name)
{
    git_remote *raw = nullptr;
    if (name.isEmpty() || git_remote_lookup(&raw, repo, name.toUtf8().constData()) != 0)
        return QString();
    git::Remote remote(raw);
    return QString::fromUtf8(git_remote_url(raw));
}

// A folder of this machine as an absolute path, so that the configuration names it from any
// current folder; any other URL as it is, but for a password written into it, which is never
// kept in the repository.
QString storedUrl(const QString &url)
{
    if (!url.contains(QStringLiteral("://")) && QFileInfo(url).isDir())
        return QDir::cleanPath(QFileInfo(url).absoluteFilePath());
    if (url.contains(QStringLiteral("://")) && url.contains(QLatin1Char('@'))) {
        QUrl parsed(url);
        if (parsed.isValid() && !parsed.password().isEmpty()) {
            parsed.setPassword(QString());
            return parsed.toString();
        }
    }
    return url;
}

bool sameUrl(const QString &a, const QString &b)
{
    return storedUrl(a) == storedUrl(b);
}

} // namespace

SyncRemote SyncRemote::ofBranch(git_repository *repo, const QString &branch)
{
    SyncRemote remote;
    remote.remoteBranch = branch;
    git_config *raw = nullptr;
    if (git_repository_config_snapshot(&raw, repo) != 0)
        return remote;
    git::Config config(raw);
    const QByteArray section = "branch." + branch.toUtf8();
    const QString name = configString(raw, section + ".remote");
    const QString merge = configString(raw, section + ".merge");
    if (!name.isEmpty() && name != QLatin1String(".")) {
        remote.name = name;
        remote.url = remoteUrlOf(repo, name);
        remote.hasUpstream = !remote.url.isEmpty();
        if (merge.startsWith(QLatin1String("refs/heads/")))
            remote.remoteBranch = merge.mid(11);
    }
    return remote;
}

QString SyncRemote::upstreamUrl(const QString &wikiDir)
{
    GitRepository repository;
    if (!repository.open(wikiDir, false, nullptr))
        return QString();
    return ofBranch(repository.handle(), repository.branch()).url;
}

bool SyncRemote::remember(git_repository *repo, const QString &branch, const QString &newUrl,
                          QString *change, QString *error)
{
    change->clear();
    const QString url = storedUrl(newUrl);
    if (hasUpstream && sameUrl(this->url, url))
        return true;
    const QString chosen = nameFor(repo, url);
    const QByteArray chosenName = chosen.toUtf8();
    const QString before = remoteUrlOf(repo, chosen);
    int code = 0;
    if (before.isEmpty()) {
        git_remote *raw = nullptr;
        code = git_remote_create(&raw, repo, chosenName.constData(), url.toUtf8().constData());
        git_remote_free(raw);
    } else if (!sameUrl(before, url)) {
        code = git_remote_set_url(repo, chosenName.constData(), url.toUtf8().constData());
        if (code == 0)
            *change = QStringLiteral("le dépôt distant « ") + chosen +
                      QStringLiteral(" » passe de « ") + before + QStringLiteral(" » à « ") + url +
                      QStringLiteral(" »");
    }
    git_config *raw = nullptr;
    if (code == 0)
        code = git_repository_config(&raw, repo);
    git::Config config(raw);
    const QByteArray section = "branch." + branch.toUtf8();
    if (code == 0)
        code =
            git_config_set_string(raw, (section + ".remote").constData(), chosenName.constData());
    if (code == 0)
        code = git_config_set_string(raw, (section + ".merge").constData(),
                                     ("refs/heads/" + remoteBranch.toUtf8()).constData());
    if (code != 0) {
        *error = GitRepository::lastError(
            QStringLiteral("enregistrement du dépôt distant dans la configuration du dépôt git "
                           "impossible"),
            code);
        return false;
    }
    if (hasUpstream && name != chosen && change->isEmpty())
        *change = QStringLiteral("la branche « ") + branch +
                  QStringLiteral(" » suit désormais le dépôt distant « ") + chosen +
                  QStringLiteral(" » (« ") + url + QStringLiteral(" ») au lieu de « ") + name +
                  QStringLiteral(" »");
    name = chosen;
    this->url = url;
    hasUpstream = true;
    return true;
}

QString SyncRemote::nameFor(git_repository *repo, const QString &newUrl) const
{
    if (hasUpstream)
        return name;
    const QString url = storedUrl(newUrl);
    QString chosen;
    git_strarray names = {nullptr, 0};
    if (git_remote_list(&names, repo) == 0) {
        for (size_t i = 0; i < names.count && chosen.isEmpty(); ++i) {
            const QString candidate = QString::fromUtf8(names.strings[i]);
            if (sameUrl(remoteUrlOf(repo, candidate), url))
                chosen = candidate;
        }
        git_strarray_dispose(&names);
    }
    return chosen.isEmpty() ? QStringLiteral("origin") : chosen;
}

QByteArray SyncRemote::trackingRef(const QString &remoteName) const
{
    return "refs/remotes/" + remoteName.toUtf8() + '/' + remoteBranch.toUtf8();
}
