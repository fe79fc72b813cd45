#pragma once

#include <QString>

// The French sentences of a sync's failures. libgit2 tells a failure by its class (network,
// operating system, SSL, SSH, HTTP...) and an English text: the sentence says in French what
// happened and what to do, and the English text only follows it, as a detail in parentheses.
namespace SyncMessages {

// What the sync was doing with the remote when it failed.
enum class Step
{
    Connect,
    Fetch,
    Push
};

// The sentence for the last libgit2 error (code: what the call returned) during the step
// with the remote at url.
QString remoteFailure(Step step, const QString &url, int code);

// The sentence for an address that names a folder of this machine that does not exist, or
// empty when the address is not such a folder.
QString missingLocalRemote(const QString &url);

// The French name of a libgit2 error class (« erreur réseau »...).
QString errorClassName(int klass);

// « (détail : text) » for libgit2's last error text, empty without one.
QString lastErrorDetail();

// Whether the status a remote gave for a refused branch is a refusal of its own rules (a hook,
// a protected branch), which another attempt meets again, rather than a branch that moved.
bool isLastingRefusal(const QString &status);

// The remote refused the branch with the status.
QString pushRefused(const QString &url, const QString &branch, const QString &status);

// The history of the remote no longer holds what this machine last received from it.
QString rewrittenRemote(const QString &remoteName, const QString &branch);

} // namespace SyncMessages
