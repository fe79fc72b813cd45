#pragma once

#include <QString>

struct git_repository;

// Where a sync sends and receives, kept where git users look for it: the current branch's
// upstream in the repository's own configuration (branch.<name>.remote and
// branch.<name>.merge, with the remote's URL as remote.<remote>.url), so that `git push` and
// `git pull` agree with Pluvo. The remote-tracking branch (refs/remotes/<remote>/<branch>)
// holds what this machine last received from it or sent to it.
struct SyncRemote
{
    QString name;         // "origin", or the upstream the branch already has
    QString url;          // the remote's URL in the configuration; empty when not configured
    QString remoteBranch; // the branch of the remote: the upstream's, else the local one's name
    bool hasUpstream = false;

    // The upstream of the branch as the repository configures it.
    static SyncRemote ofBranch(git_repository *repo, const QString &branch);

    // The URL of the upstream of the branch of the repository that holds wikiDir, empty when
    // it has none.
    static QString upstreamUrl(const QString &wikiDir);

    // Makes url the upstream of the branch: the remote already named by the branch, else one
    // that has this URL, else "origin" (created, or its URL changed). change receives a French
    // sentence for what changed in an existing configuration (empty when nothing did).
    bool remember(git_repository *repo, const QString &branch, const QString &url, QString *change,
                  QString *error);

    // The name remember() gives the remote of url: the upstream's, else a remote with this
    // URL, else "origin".
    QString nameFor(git_repository *repo, const QString &url) const;

    // The remote-tracking branch of the remote named name, « refs/remotes/origin/master ».
    QByteArray trackingRef(const QString &remoteName) const;
};
