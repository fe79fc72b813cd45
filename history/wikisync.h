#pragma once

#include "history/gitrepository.h"

#include <QString>
#include <QStringList>

class Wiki;

// What a synchronisation asks the user, and tells of its progress. The default answers refuse
// (a tool without a terminal, a test): no password, no passphrase, no unknown host.
class SyncQuestions
{
public:
    virtual ~SyncQuestions() = default;
    // A user name and password for the URL (HTTPS). retry: the previous ones were refused.
    virtual bool askPassword(const QString &url, QString *user, QString *password, bool retry);
    // The passphrase of an SSH key file.
    virtual bool askPassphrase(const QString &keyFile, QString *passphrase);
    // Whether to trust a host that ~/.ssh/known_hosts does not list, with the key's fingerprint.
    virtual bool acceptUnknownHost(const QString &host, const QString &fingerprint);
    // A step of the synchronisation; false stops it.
    virtual bool progress(const QString &step, int done, int total);
};

struct SyncOptions
{
    QString url;            // a path, file://, ssh://, user@host:path or https://
    GitAuthor author;       // of the commits of local changes and of the merge
    QString knownHostsFile; // empty: ~/.ssh/known_hosts
    QString sshFolder;      // the user's key files; empty: ~/.ssh
    int attempts = 5;       // fetch, merge and push again while the remote moves meanwhile
    QString conflictDate;   // the date in the names of conflict copies; empty: today
};

struct SyncResult
{
    bool ok = false;
    QString error;              // French, when not ok
    QStringList committed;      // the local changes committed first
    QStringList received;       // pages changed in the folder by the synchronisation
    QStringList removed;        // of those, the pages it deleted
    QStringList sent;           // pages whose text the remote received
    QStringList conflictCopies; // the copies of the other side's text made for overlapping edits
    QString remoteChange;       // what the sync changed in the repository's remote configuration
    int attempts = 0;

    // « Synchronisé : 3 pages reçues, 2 envoyées » and the conflict copies.
    QString summary() const;
};

// Commits the local changes of the wiki, fetches the remote's branch, merges it page by page
// and pushes the result, again from the fetch when the remote moved meanwhile.
//
// Pages changed on one side only are taken from that side; pages changed on both are merged
// line by line against their common version; where the two edits overlap, the page keeps this
// machine's text and the other side's is saved as the page « Titre (conflit AAAA-MM-JJ
// machine) ». A page edited on one side and deleted on the other stays, edited. The bytes of
// the pages (encoding, line endings) are what the merge gives, never decoded, converted between
// the folder and the repository as git's attributes and configuration say (`text`, `eol`,
// `-text`, `text=auto`), as git itself would.
//
// A sync stopped anywhere leaves every page whole and the repository usable: the pages are
// written (each through a file renamed over it) before the branch moves, and the next sync
// finishes the work.
// The pages are written through the wiki (its door and lock, see Wiki::change), whose views hear
// of them; without one, the sync writes through a wiki of its own on the repository's folder.
SyncResult syncWiki(GitRepository &repository, Wiki &wiki, const SyncOptions &options,
                    SyncQuestions *questions = nullptr);
SyncResult syncWiki(GitRepository &repository, const SyncOptions &options,
                    SyncQuestions *questions = nullptr);

// The title of the copy of a page's other text: « Titre (conflit AAAA-MM-JJ machine) ».
QString conflictCopyTitle(const QString &title, const QString &date, const QString &machine);
// Whether the title is a conflict copy's, and of which page.
bool isConflictCopy(const QString &title, QString *original = nullptr);
