#include "history/wikisync.h"

#include "core/frenchcount.h"
#include "core/pagestore.h"
#include "core/titles.h"
#include "core/wiki.h"
#include "core/wikiwrite.h"
#include "history/gitfilters.h"
#include "history/knownhosts.h"
#include "history/syncmessages.h"
#include "history/syncremote.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QUrl>

#include "history/gitobjects.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <sys/stat.h>

namespace {

using git::Blob;
using git::Commit;
using git::Config;
using git::Diff;
using git::Index;
using git::Reference;
using git::Remote;
using git::Signature;
using git::StatusList;
using git::Tree;
using git::TreeEntry;
using git::Walk;

// What the libgit2 callbacks of one synchronisation share.
struct Context
{
    const SyncOptions *options = nullptr;
    SyncQuestions *questions = nullptr;
    QString error; // set by a callback that stops the work
    int port = 22;
    // Each connection (the fetch, the push, a request of its own over HTTP) asks again for
    // credentials: those that worked are given again without a question, each key file's
    // passphrase is asked once.
    int credentialCalls = 0; // since the last proof that the credentials work
    int sshStep = 0;
    bool passwordGiven = false;
    bool passwordWorked = false;
    QString user;
    QString password;
    QHash<QString, QString> passphrases;
    bool pushRejected = false;
    QString pushStatus;
};

// The remote answered: the credentials given, if any, were accepted.
void credentialsWorked(Context *context)
{
    context->credentialCalls = 0;
    context->sshStep = 0;
    context->passwordWorked = true;
}

const char *const keyFiles[] = {"id_ed25519", "id_ecdsa", "id_rsa"};

// Whether a private key file is protected by a passphrase (PEM or OpenSSH format).
bool keyIsEncrypted(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray text = file.read(1 << 20);
    if (text.contains("ENCRYPTED"))
        return true;
    const QByteArray begin = "-----BEGIN OPENSSH PRIVATE KEY-----";
    const int start = text.indexOf(begin);
    if (start < 0)
        return false;
    const int end = text.indexOf("-----END", start + begin.size());
    const QByteArray body = QByteArray::fromBase64(
        text.mid(start + begin.size(), end - start - begin.size()).simplified().replace(' ', ""));
    const QByteArray magic("openssh-key-v1\0", 15);
    if (!body.startsWith(magic) || body.size() < magic.size() + 4)
        return false;
    const auto *p = reinterpret_cast<const uchar *>(body.constData()) + magic.size();
    const int length = int(quint32(p[0]) << 24 | quint32(p[1]) << 16 | quint32(p[2]) << 8 | p[3]);
    return body.mid(magic.size() + 4, length) != "none";
}

QString loginName()
{
    const QString user = qEnvironmentVariable("USER");
    return user.isEmpty() ? QStringLiteral("git") : user;
}

int acquireCredential(git_credential **out, const char *url, const char *userFromUrl,
                      unsigned int allowed, void *payload)
{
    auto *context = static_cast<Context *>(payload);
    if (++context->credentialCalls > 12) {
        context->error = QStringLiteral("le dépôt distant a refusé toutes les identifications");
        return GIT_EUSER;
    }
    const QByteArray user =
        userFromUrl && *userFromUrl ? QByteArray(userFromUrl) : loginName().toUtf8();
    if (allowed & GIT_CREDENTIAL_USERNAME)
        return git_credential_username_new(out, user.constData());
    if (allowed & GIT_CREDENTIAL_SSH_KEY) {
        // The agent first, then the user's key files, each once.
        int step = context->sshStep++;
        const bool agent = !qEnvironmentVariable("SSH_AUTH_SOCK").isEmpty();
        if (agent && step == 0)
            return git_credential_ssh_key_from_agent(out, user.constData());
        if (agent)
            --step;
        const QString folder = context->options->sshFolder.isEmpty()
                                   ? QDir::homePath() + QStringLiteral("/.ssh")
                                   : context->options->sshFolder;
        int index = 0;
        for (const char *name : keyFiles) {
            const QString key = folder + QLatin1Char('/') + QLatin1String(name);
            if (!QFile::exists(key))
                continue;
            if (index++ != step)
                continue;
            QString passphrase = context->passphrases.value(key);
            if (!context->passphrases.contains(key) && keyIsEncrypted(key)) {
                if (!context->questions->askPassphrase(key, &passphrase)) {
                    context->error =
                        QStringLiteral("la clé SSH « ") + key +
                        QStringLiteral(" » est protégée par une phrase de passe, qui n'a pas été "
                                       "donnée : ajoutez la clé à l'agent SSH (« ssh-add ») ou "
                                       "donnez la phrase de passe quand elle est demandée");
                    return GIT_EUSER;
                }
                context->passphrases.insert(key, passphrase);
            }
            const QString publicKey = key + QStringLiteral(".pub");
            return git_credential_ssh_key_new(
                out, user.constData(),
                QFile::exists(publicKey) ? QFile::encodeName(publicKey).constData() : nullptr,
                QFile::encodeName(key).constData(), passphrase.toUtf8().constData());
        }
        context->error = QStringLiteral("aucune clé SSH n'a été acceptée par « ") +
                         QString::fromUtf8(url) +
                         QStringLiteral(" » (ni l'agent SSH ni les fichiers de ~/.ssh)");
        return GIT_EUSER;
    }
    if (allowed & GIT_CREDENTIAL_USERPASS_PLAINTEXT) {
        if (context->passwordGiven && context->passwordWorked) {
            // A new connection: the same credentials, refused if they are asked for again
            // before the remote answers.
            context->passwordWorked = false;
            return git_credential_userpass_plaintext_new(out, context->user.toUtf8().constData(),
                                                         context->password.toUtf8().constData());
        }
        QString name = context->passwordGiven ? context->user
                                              : QString::fromUtf8(userFromUrl ? userFromUrl : "");
        QString password;
        if (!context->questions->askPassword(QString::fromUtf8(url), &name, &password,
                                             context->passwordGiven)) {
            context->error = QStringLiteral("identification annulée");
            return GIT_EUSER;
        }
        context->passwordGiven = true;
        context->passwordWorked = false;
        context->user = name;
        context->password = password;
        return git_credential_userpass_plaintext_new(out, name.toUtf8().constData(),
                                                     password.toUtf8().constData());
    }
    context->error = QStringLiteral("le dépôt distant demande une identification que Pluvo ne "
                                    "sait pas donner");
    return GIT_EUSER;
}

int checkCertificate(git_cert *cert, int valid, const char *host, void *payload)
{
    auto *context = static_cast<Context *>(payload);
    const QString hostName = QString::fromUtf8(host ? host : "");
    if (cert->cert_type == GIT_CERT_HOSTKEY_LIBSSH2) {
        const auto *hostKey = reinterpret_cast<const git_cert_hostkey *>(cert);
        if (!(hostKey->type & GIT_CERT_SSH_RAW)) {
            context->error = QStringLiteral("la clé de l'hôte « ") + hostName +
                             QStringLiteral(" » ne peut pas être vérifiée");
            return GIT_ECERTIFICATE;
        }
        const QByteArray key(hostKey->hostkey, int(hostKey->hostkey_len));
        const QString file = context->options->knownHostsFile.isEmpty()
                                 ? KnownHosts::defaultFile()
                                 : context->options->knownHostsFile;
        switch (KnownHosts::check(file, hostName, context->port, key)) {
        case KnownHosts::Result::Known:
            return 0;
        case KnownHosts::Result::Changed:
            context->error =
                QStringLiteral("la clé de l'hôte « ") + hostName +
                QStringLiteral(" » n'est plus celle que connaît ~/.ssh/known_hosts : connexion "
                               "refusée (quelqu'un se fait peut-être passer pour lui ; si la clé "
                               "a vraiment changé, retirez l'ancienne de known_hosts)");
            return GIT_ECERTIFICATE;
        case KnownHosts::Result::Unknown:
            break;
        }
        if (!context->questions->acceptUnknownHost(KnownHosts::hostName(hostName, context->port),
                                                   KnownHosts::fingerprint(key))) {
            context->error = QStringLiteral("l'hôte « ") + hostName +
                             QStringLiteral(" » est inconnu et n'a pas été accepté");
            return GIT_ECERTIFICATE;
        }
        QString error;
        KnownHosts::add(file, hostName, context->port, key, &error);
        return 0;
    }
    if (valid)
        return 0;
    context->error = QStringLiteral("le certificat de « ") + hostName +
                     QStringLiteral(" » n'est pas valide : connexion refusée");
    return GIT_ECERTIFICATE;
}

int transferProgress(const git_indexer_progress *stats, void *payload)
{
    auto *context = static_cast<Context *>(payload);
    credentialsWorked(context);
    if (!context->questions->progress(QStringLiteral("Réception"), int(stats->received_objects),
                                      int(stats->total_objects))) {
        context->error = QStringLiteral("synchronisation annulée");
        return GIT_EUSER;
    }
    return 0;
}

int pushProgress(unsigned int current, unsigned int total, size_t, void *payload)
{
    auto *context = static_cast<Context *>(payload);
    credentialsWorked(context);
    if (!context->questions->progress(QStringLiteral("Envoi"), int(current), int(total))) {
        context->error = QStringLiteral("synchronisation annulée");
        return GIT_EUSER;
    }
    return 0;
}

int pushUpdate(const char *, const char *status, void *payload)
{
    auto *context = static_cast<Context *>(payload);
    if (status) {
        context->pushRejected = true;
        context->pushStatus = QString::fromUtf8(status);
    }
    return 0;
}

// The remote listed its branches for the push.
int pushNegotiation(const git_push_update **, size_t, void *payload)
{
    credentialsWorked(static_cast<Context *>(payload));
    return 0;
}

git_remote_callbacks callbacksFor(Context *context)
{
    git_remote_callbacks callbacks = GIT_REMOTE_CALLBACKS_INIT;
    callbacks.credentials = acquireCredential;
    callbacks.certificate_check = checkCertificate;
    callbacks.transfer_progress = transferProgress;
    callbacks.push_transfer_progress = pushProgress;
    callbacks.push_update_reference = pushUpdate;
    callbacks.push_negotiation = pushNegotiation;
    callbacks.payload = context;
    return callbacks;
}

// The folder of a remote on this machine (a path or a file:// URL), as libgit2 tells them from
// the others; empty for a remote reached over the network.
QString localFolderOf(const QString &url)
{
    if (url.startsWith(QLatin1String("file://")))
        return QUrl(url).toLocalFile();
    return QFileInfo(url).isDir() ? url : QString();
}

// Hands a pack to the repository's own pack writer in large pieces: each piece costs that
// writer a mapping of the pack file, which libgit2's local transport made for every object.
struct PackPieces
{
    git_odb_writepack *writer = nullptr;
    git_indexer_progress *stats = nullptr;
    QByteArray piece;
    int flush()
    {
        const int code = piece.isEmpty() ? 0
                                         : writer->append(writer, piece.constData(),
                                                          size_t(piece.size()), stats);
        piece.clear();
        return code;
    }
    static int add(void *data, size_t size, void *payload)
    {
        auto *pieces = static_cast<PackPieces *>(payload);
        pieces->piece.append(static_cast<const char *>(data), int(size));
        return pieces->piece.size() < (8 << 20) ? 0 : pieces->flush();
    }
};

// Copies into `to` the commits from `tip` down, with their trees and blobs, that `from` has and
// `to` lacks, as a pack that `to` indexes and checks object by object, as a fetch's.
int copyObjects(git_repository *from, git_repository *to, const git_oid *tip,
                git_indexer_progress_cb progress, void *payload)
{
    git_odb *rawOdb = nullptr;
    int code = git_repository_odb(&rawOdb, to);
    git::Odb odb(rawOdb);
    git_revwalk *rawWalk = nullptr;
    if (code == 0)
        code = git_revwalk_new(&rawWalk, from);
    Walk walk(rawWalk);
    if (code == 0)
        code = git_revwalk_push(rawWalk, tip);
    // The commits `to` holds already, at the edge of those it lacks (their ancestors are there
    // too), are left out with everything they reach.
    QVector<git_oid> pending{*tip};
    QSet<QByteArray> seen;
    while (code == 0 && !pending.isEmpty()) {
        const git_oid id = pending.takeLast();
        const QByteArray key(reinterpret_cast<const char *>(id.id), GIT_OID_RAWSZ);
        if (seen.contains(key))
            continue;
        seen.insert(key);
        if (git_odb_exists(rawOdb, &id)) {
            code = git_revwalk_hide(rawWalk, &id);
            continue;
        }
        git_commit *raw = nullptr;
        code = git_commit_lookup(&raw, from, &id);
        Commit commit(raw);
        for (unsigned i = 0; code == 0 && i < git_commit_parentcount(raw); ++i)
            pending.append(*git_commit_parent_id(raw, i));
    }
    git_packbuilder *rawBuilder = nullptr;
    if (code == 0)
        code = git_packbuilder_new(&rawBuilder, from);
    git::PackBuilder builder(rawBuilder);
    if (code == 0) {
        git_packbuilder_set_threads(rawBuilder, 0); // one per processor
        code = git_packbuilder_insert_walk(rawBuilder, rawWalk);
    }
    if (code != 0 || git_packbuilder_object_count(rawBuilder) == 0)
        return code;
    git_odb_writepack *writer = nullptr;
    code = git_odb_write_pack(&writer, rawOdb, progress, payload);
    if (code != 0)
        return code;
    git_indexer_progress stats;
    memset(&stats, 0, sizeof stats);
    PackPieces pieces{writer, &stats, QByteArray()};
    code = git_packbuilder_foreach(rawBuilder, &PackPieces::add, &pieces);
    if (code == 0)
        code = pieces.flush();
    if (code == 0)
        code = writer->commit(writer, &stats);
    writer->free(writer);
    return code;
}

// The repository of a remote on this machine, opened as libgit2's local transport does.
git::Repository openLocalRemote(const QString &folder)
{
    git_repository *raw = nullptr;
    if (folder.isEmpty() || git_repository_open_ext(&raw, QFile::encodeName(folder).constData(),
                                                    GIT_REPOSITORY_OPEN_NO_SEARCH, nullptr) != 0)
        return git::Repository();
    return git::Repository(raw);
}

int sendProgress(const git_indexer_progress *stats, void *payload)
{
    auto *context = static_cast<Context *>(payload);
    if (!context->questions->progress(QStringLiteral("Envoi"), int(stats->indexed_objects),
                                      int(stats->total_objects))) {
        context->error = QStringLiteral("synchronisation annulée");
        return GIT_EUSER;
    }
    return 0;
}

// Pushes the commit ours to the branch remoteRef of a bare repository on this machine, moved
// only from the commit theirs (null: a branch it does not have yet). rejected is set when the
// branch moved meanwhile.
int pushToLocal(git_repository *repo, git_repository *remote, const QByteArray &remoteRef,
                const git_oid *ours, const git_oid *theirs, Context *context, bool *rejected)
{
    *rejected = false;
    int code = copyObjects(repo, remote, ours, sendProgress, context);
    if (code != 0)
        return code;
    git_reference *raw = nullptr;
    code = theirs ? git_reference_create_matching(&raw, remote, remoteRef.constData(), ours, 1,
                                                  theirs, "pluvo: synchronisation")
                  : git_reference_create(&raw, remote, remoteRef.constData(), ours, 0,
                                         "pluvo: synchronisation");
    git_reference_free(raw);
    if (code == GIT_EMODIFIED || code == GIT_EEXISTS) {
        *rejected = true;
        return 0;
    }
    return code;
}

// The port an SSH URL names (22 by default).
int portOf(const QString &url)
{
    if (!url.contains(QStringLiteral("://")))
        return 22;
    const QUrl parsed(url);
    return parsed.port(22);
}

QString failure(const Context &context, SyncMessages::Step step, int code)
{
    if (!context.error.isEmpty())
        return context.error;
    return SyncMessages::remoteFailure(step, context.options->url, code);
}

Tree treeOfCommit(git_repository *repo, const git_oid *id)
{
    git_commit *raw = nullptr;
    if (git_commit_lookup(&raw, repo, id) != 0)
        return Tree();
    Commit commit(raw);
    git_tree *tree = nullptr;
    git_commit_tree(&tree, raw);
    return Tree(tree);
}

// The changes between two trees (a missing tree is empty), without looking at contents.
Diff treeDiff(git_repository *repo, git_tree *from, git_tree *to)
{
    git_diff_options options = GIT_DIFF_OPTIONS_INIT;
    options.flags = GIT_DIFF_SKIP_BINARY_CHECK;
    git_diff *raw = nullptr;
    if (git_diff_tree_to_tree(&raw, repo, from, to, &options) != 0)
        return Diff();
    return Diff(raw);
}

bool isPlainFile(unsigned mode)
{
    return mode == GIT_FILEMODE_BLOB || mode == GIT_FILEMODE_BLOB_EXECUTABLE;
}

// Whether a change is one of a plain file on each side it exists on: the only files that can
// be pages.
bool isPageEntry(const git_diff_delta *delta)
{
    return (delta->status == GIT_DELTA_ADDED || isPlainFile(delta->old_file.mode)) &&
           (delta->status == GIT_DELTA_DELETED || isPlainFile(delta->new_file.mode));
}

struct Side
{
    bool present = false;
    git_oid id;
    unsigned mode = GIT_FILEMODE_BLOB;
};

// path -> what one side made of it since the base.
QHash<QByteArray, Side> changesOf(git_diff *diff)
{
    QHash<QByteArray, Side> changes;
    const size_t count = diff ? git_diff_num_deltas(diff) : 0;
    for (size_t i = 0; i < count; ++i) {
        const git_diff_delta *delta = git_diff_get_delta(diff, i);
        Side side;
        side.present = delta->status != GIT_DELTA_DELETED;
        if (side.present) {
            git_oid_cpy(&side.id, &delta->new_file.id);
            side.mode = delta->new_file.mode;
        }
        changes.insert(QByteArray(side.present ? delta->new_file.path : delta->old_file.path),
                       side);
    }
    return changes;
}

QByteArray blobBytes(git_repository *repo, const git_oid *id)
{
    git_blob *raw = nullptr;
    if (git_blob_lookup(&raw, repo, id) != 0)
        return QByteArray();
    Blob blob(raw);
    return QByteArray(static_cast<const char *>(git_blob_rawcontent(raw)),
                      int(git_blob_rawsize(raw)));
}

bool blobIn(git_tree *tree, const QByteArray &path, git_oid *id)
{
    git_tree_entry *entry = nullptr;
    if (!tree || git_tree_entry_bypath(&entry, tree, path.constData()) != 0)
        return false;
    git_oid_cpy(id, git_tree_entry_id(entry));
    git_tree_entry_free(entry);
    return true;
}

bool setEntry(git_index *index, const QByteArray &path, const git_oid *id, unsigned mode)
{
    git_index_entry entry;
    memset(&entry, 0, sizeof entry);
    entry.path = path.constData();
    entry.mode = mode ? mode : GIT_FILEMODE_BLOB;
    git_oid_cpy(&entry.id, id);
    return git_index_add(index, &entry) == 0;
}

// The machine a commit was made on, for the names of conflict copies.
QString machineOf(git_repository *repo, const git_oid *id)
{
    git_commit *raw = nullptr;
    if (git_commit_lookup(&raw, repo, id) != 0)
        return QStringLiteral("distant");
    Commit commit(raw);
    QString machine = GitRepository::machineOfMessage(git_commit_message(raw));
    if (machine.isEmpty())
        machine = QString::fromUtf8(git_commit_author(raw)->name);
    machine.replace(QLatin1Char('/'), QLatin1Char('-'));
    machine.remove(QChar(0));
    machine = machine.simplified();
    return machine.isEmpty() ? QStringLiteral("distant") : machine;
}

// Whether a path of a tree stays inside the work tree and out of .git: a tree sent by a remote
// may hold any name.
bool isSafePath(const QByteArray &path)
{
    if (path.isEmpty() || path.startsWith('/'))
        return false;
    for (const QByteArray &part : path.split('/')) {
        if (part.isEmpty() || part == "." || part == ".." || part.toLower() == ".git" ||
            part.contains('\\') || part.contains('\0'))
            return false;
    }
    return true;
}

QString dangerousPathError(const QByteArray &path)
{
    return QStringLiteral("le dépôt distant contient le chemin dangereux « ") +
           QString::fromUtf8(path) +
           QStringLiteral(" », qui sortirait du dossier du wiki ou entrerait dans .git : "
                          "synchronisation refusée");
}

bool isPlainAscii(const QByteArray &bytes)
{
    for (const char c : bytes) {
        if (uchar(c) >= 0x80)
            return false;
    }
    return true;
}

// The path with its last name in Unicode's composed form (NFC): how two systems that write
// « é » as one character or as « e » and an accent name the same page alike.
QByteArray composedPath(const QByteArray &path)
{
    const int slash = path.lastIndexOf('/') + 1;
    return path.left(slash) +
           QString::fromUtf8(path.mid(slash)).normalized(QString::NormalizationForm_C).toUtf8();
}

// The pages of the tree whose names are not plain ASCII, by their composed path.
QHash<QByteArray, QByteArray> pagesByComposedPath(GitRepository &repository, git_tree *tree)
{
    QHash<QByteArray, QByteArray> pages;
    if (!tree)
        return pages;
    git_repository *repo = repository.handle();
    const QByteArray prefix = repository.prefix();
    git::Tree folder;
    git_tree *at = tree;
    if (!prefix.isEmpty()) {
        git_tree_entry *raw = nullptr;
        if (git_tree_entry_bypath(&raw, tree, prefix.left(prefix.size() - 1).constData()) != 0)
            return pages;
        TreeEntry entry(raw);
        git_tree *sub = nullptr;
        if (git_tree_entry_type(raw) != GIT_OBJECT_TREE ||
            git_tree_lookup(&sub, repo, git_tree_entry_id(raw)) != 0)
            return pages;
        folder.reset(sub);
        at = sub;
    }
    const size_t count = git_tree_entrycount(at);
    for (size_t i = 0; i < count; ++i) {
        const git_tree_entry *entry = git_tree_entry_byindex(at, i);
        const QByteArray path = prefix + git_tree_entry_name(entry);
        if (isPlainFile(git_tree_entry_filemode(entry)) && !isPlainAscii(path))
            pages.insert(composedPath(path), path);
    }
    return pages;
}

// Merges theirs into ours against base, page by page (see syncWiki). treeId receives the
// merged tree.
bool mergeTrees(GitRepository &repository, git_tree *base, git_tree *ours, git_tree *theirs,
                const QString &date, const QString &machine, git_oid *treeId, QStringList *copies,
                QString *error)
{
    git_repository *repo = repository.handle();
    const Diff ourDiff = treeDiff(repo, base, ours);
    const Diff theirDiff = treeDiff(repo, base, theirs);
    if (!ourDiff || !theirDiff) {
        *error = GitRepository::lastError(QStringLiteral("comparaison des versions impossible"),
                                          GIT_ERROR);
        return false;
    }
    const QHash<QByteArray, Side> ourChanges = changesOf(ourDiff.get());
    const QHash<QByteArray, Side> theirChanges = changesOf(theirDiff.get());

    git_index *rawIndex = nullptr;
    if (git_index_new(&rawIndex) != 0) {
        *error = GitRepository::lastError(QStringLiteral("fusion impossible"), GIT_ERROR);
        return false;
    }
    Index index(rawIndex);
    if (ours)
        git_index_read_tree(rawIndex, ours);

    // Paths in a fixed order, so that two machines name their copies alike.
    QList<QByteArray> paths = theirChanges.keys();
    std::sort(paths.begin(), paths.end());
    for (const QByteArray &path : qAsConst(paths)) {
        if (!isSafePath(path)) {
            *error = dangerousPathError(path);
            return false;
        }
    }
    // A page the other side added under a name that only differs from one this side added or
    // changed by its Unicode form (« é » decomposed by another system) is that page: merged
    // with it, never a second page that looks the same.
    const QHash<QByteArray, QByteArray> ourLookAlikes = pagesByComposedPath(repository, ours);
    for (const QByteArray &theirPath : qAsConst(paths)) {
        const Side their = theirChanges.value(theirPath);
        QByteArray path = theirPath;
        git_oid present;
        if (their.present && isPlainFile(their.mode) && !isPlainAscii(path) &&
            !blobIn(ours, path, &present) && !blobIn(base, path, &present)) {
            const QByteArray same = ourLookAlikes.value(composedPath(path));
            if (!same.isEmpty() && ourChanges.contains(same))
                path = same;
        }
        if (!ourChanges.contains(path)) {
            // Changed on their side only: taken.
            if (their.present)
                setEntry(rawIndex, path, &their.id, their.mode);
            else
                git_index_remove_bypath(rawIndex, path.constData());
            continue;
        }
        const Side our = ourChanges.value(path);
        if (!their.present)
            continue; // deleted there: ours stays, edited or deleted here too
        if (!our.present) {
            setEntry(rawIndex, path, &their.id, their.mode); // edited there, deleted here
            continue;
        }
        if (git_oid_equal(&our.id, &their.id))
            continue;
        if (!isPlainFile(our.mode) || !isPlainFile(their.mode))
            continue; // a link or a submodule moved on both sides: this machine's stays
        git_oid baseId;
        const bool inBase = blobIn(base, path, &baseId);
        if (inBase) {
            const QByteArray baseBytes = blobBytes(repo, &baseId);
            const QByteArray ourBytes = blobBytes(repo, &our.id);
            const QByteArray theirBytes = blobBytes(repo, &their.id);
            git_merge_file_input baseInput = GIT_MERGE_FILE_INPUT_INIT;
            baseInput.ptr = baseBytes.constData();
            baseInput.size = size_t(baseBytes.size());
            git_merge_file_input ourInput = GIT_MERGE_FILE_INPUT_INIT;
            ourInput.ptr = ourBytes.constData();
            ourInput.size = size_t(ourBytes.size());
            git_merge_file_input theirInput = GIT_MERGE_FILE_INPUT_INIT;
            theirInput.ptr = theirBytes.constData();
            theirInput.size = size_t(theirBytes.size());
            git_merge_file_options options = GIT_MERGE_FILE_OPTIONS_INIT;
            git_merge_file_result merged;
            memset(&merged, 0, sizeof merged);
            if (git_merge_file(&merged, &baseInput, &ourInput, &theirInput, &options) == 0 &&
                merged.automergeable) {
                git_oid mergedId;
                const int code =
                    git_blob_create_from_buffer(&mergedId, repo, merged.ptr, merged.len);
                git_merge_file_result_free(&merged);
                if (code != 0) {
                    *error = GitRepository::lastError(QStringLiteral("fusion impossible"), code);
                    return false;
                }
                setEntry(rawIndex, path, &mergedId, our.mode);
                continue;
            }
            git_merge_file_result_free(&merged);
        }
        // Overlapping edits, or the same new title on both sides: this machine's text stays,
        // the other one becomes a page of its own.
        const QString title = repository.titleOf(path.constData());
        const QString name =
            title.isEmpty() ? QFile::decodeName(path.mid(path.lastIndexOf('/') + 1)) : title;
        QString copy = conflictCopyTitle(name, date, machine);
        QByteArray copyPath = path.left(path.lastIndexOf('/') + 1) + QFile::encodeName(copy);
        for (int n = 2; git_index_get_bypath(rawIndex, copyPath.constData(), 0); ++n) {
            const git_index_entry *existing =
                git_index_get_bypath(rawIndex, copyPath.constData(), 0);
            if (git_oid_equal(&existing->id, &their.id))
                break;
            copy = conflictCopyTitle(name, date, machine + QStringLiteral(" %1").arg(n));
            copyPath = path.left(path.lastIndexOf('/') + 1) + QFile::encodeName(copy);
        }
        setEntry(rawIndex, copyPath, &their.id, their.mode);
        copies->append(copy);
    }
    const int code = git_index_write_tree_to(treeId, rawIndex, repo);
    if (code != 0) {
        *error = GitRepository::lastError(QStringLiteral("fusion impossible"), code);
        return false;
    }
    return true;
}

// The pages whose text differs between two trees.
QStringList changedPages(GitRepository &repository, git_tree *from, git_tree *to)
{
    QStringList titles;
    const Diff diff = treeDiff(repository.handle(), from, to);
    const size_t count = diff ? git_diff_num_deltas(diff.get()) : 0;
    for (size_t i = 0; i < count; ++i) {
        const git_diff_delta *delta = git_diff_get_delta(diff.get(), i);
        if (!isPageEntry(delta))
            continue;
        const QString title = repository.titleOf(
            delta->status == GIT_DELTA_DELETED ? delta->old_file.path : delta->new_file.path);
        if (!title.isEmpty())
            titles.append(title);
    }
    return titles;
}

// The index entry of a page file just written with the bytes of the blob id, as a checkout
// makes it: the blob and the file's state, so that the file is not read and hashed again. False
// for anything but a plain file (a link), which the index reads itself.
bool indexEntryOfWritten(const GitRepository &repository, const QString &title,
                         const QByteArray &path, const git_oid *id, git_index_entry *entry)
{
    struct stat info;
    if (::lstat(QFile::encodeName(repository.wikiDir() + QLatin1Char('/') + title).constData(),
                &info) != 0 ||
        !S_ISREG(info.st_mode))
        return false;
    memset(entry, 0, sizeof *entry);
    entry->ctime.seconds = int32_t(info.st_ctim.tv_sec);
    entry->ctime.nanoseconds = uint32_t(info.st_ctim.tv_nsec);
    entry->mtime.seconds = int32_t(info.st_mtim.tv_sec);
    entry->mtime.nanoseconds = uint32_t(info.st_mtim.tv_nsec);
    entry->dev = uint32_t(info.st_dev);
    entry->ino = uint32_t(info.st_ino);
    entry->mode = info.st_mode & S_IXUSR ? GIT_FILEMODE_BLOB_EXECUTABLE : GIT_FILEMODE_BLOB;
    entry->uid = uint32_t(info.st_uid);
    entry->gid = uint32_t(info.st_gid);
    entry->file_size = uint32_t(info.st_size);
    git_oid_cpy(&entry->id, id);
    entry->path = path.constData();
    return true;
}

// Whether the repository's index holds something else than the tree (a null tree: nothing),
// as what the user staged with git add.
bool indexDiffersFrom(git_repository *repo, git_tree *tree)
{
    git_index *raw = nullptr;
    if (git_repository_index(&raw, repo) != 0)
        return false;
    Index index(raw);
    git_index_read(raw, 0);
    if (!tree)
        return git_index_entrycount(raw) != 0;
    git_oid id;
    if (git_index_has_conflicts(raw) || git_index_write_tree(&id, raw) != 0)
        return true;
    return !git_oid_equal(&id, git_tree_id(tree));
}

// Brings the folder, the index and the branch from the commit ours (null before the first
// commit) to the commit target: the pages first, each written whole, then the index, then the
// branch, so that a stop anywhere leaves the next sync a folder it can commit and merge again.
bool moveTo(GitRepository &repository, Wiki &wiki, SyncQuestions *questions, const git_oid *ours,
            const git_oid *target, SyncResult *result, bool *changedMeanwhile)
{
    *changedMeanwhile = false;
    git_repository *repo = repository.handle();
    const Tree from = ours ? treeOfCommit(repo, ours) : Tree();
    const Tree to = treeOfCommit(repo, target);
    if (!to || (ours && !from)) {
        result->error =
            GitRepository::lastError(QStringLiteral("lecture des versions impossible"), GIT_ERROR);
        return false;
    }
    const Diff diff = treeDiff(repo, from.get(), to.get());
    if (!diff) {
        result->error =
            GitRepository::lastError(QStringLiteral("comparaison impossible"), GIT_ERROR);
        return false;
    }
    struct Change
    {
        QString title;
        QByteArray path;
        bool present;
        git_oid id;
        git_index_entry entry; // as written, when the file is a plain one
        bool stated = false;
    };
    QVector<Change> pages;
    QList<QByteArray> others;
    const size_t count = git_diff_num_deltas(diff.get());
    for (size_t i = 0; i < count; ++i) {
        const git_diff_delta *delta = git_diff_get_delta(diff.get(), i);
        const bool present = delta->status != GIT_DELTA_DELETED;
        const char *path = present ? delta->new_file.path : delta->old_file.path;
        // Only plain files are pages: a link, a submodule or a folder of the same name is
        // libgit2's to write, as git writes it.
        const QString title = isPageEntry(delta) ? repository.titleOf(path) : QString();
        if (title.isEmpty()) {
            others.append(QByteArray(path));
            continue;
        }
        Change change{title, QByteArray(path), present, {}, {}, false};
        git_oid_cpy(&change.id, &delta->new_file.id);
        pages.append(change);
    }

    for (const QByteArray &path : qAsConst(others)) {
        if (!isSafePath(path)) {
            result->error = dangerousPathError(path);
            return false;
        }
    }

    // The check of every page and the writes are one step under the wiki's lock: a save of the
    // window, a rename or another window cannot come between them. A page saved since the sync
    // committed the local changes is not replaced: the sync commits it and merges again.
    bool done = false;
    wiki.change([&](WikiWrite &write) {
        const PageStore &store = write.store();
        const bool userStaged = indexDiffersFrom(repo, from.get());
        for (const Change &change : qAsConst(pages)) {
            git_oid expected;
            const bool existed = from && blobIn(from.get(), change.path, &expected);
            QByteArray bytes;
            const bool exists = store.stampOf(change.title).exists;
            if (exists != existed) {
                result->error = QStringLiteral("la page « ") + change.title +
                                QStringLiteral(" » a changé pendant la synchronisation : "
                                               "synchronisez à nouveau");
                *changedMeanwhile = true;
                return;
            }
            if (exists) {
                git_oid now;
                // The file as git would store it: its line endings converted as the
                // attributes say.
                if (!store.readBytes(change.title, &bytes) ||
                    !GitFilters::blobIdOf(repo, change.path, bytes, &now) ||
                    !git_oid_equal(&now, &expected)) {
                    result->error = QStringLiteral("la page « ") + change.title +
                                    QStringLiteral(" » a changé pendant la synchronisation : "
                                                   "synchronisez à nouveau");
                    *changedMeanwhile = true;
                    return;
                }
            }
        }

        questions->progress(QStringLiteral("Écriture des pages reçues"), 0, int(pages.size()));
        QStringList written;
        for (Change &change : pages) {
            QString error;
            bool ok;
            if (change.present) {
                // The text as git writes it into the folder, with the line endings the
                // attributes of the version received ask for.
                QByteArray bytes;
                ok = GitFilters::toFolder(repo, &change.id, change.path, target, &bytes);
                if (!ok)
                    error =
                        GitRepository::lastError(QStringLiteral("conversion du texte"), GIT_ERROR);
                else
                    ok = write.writeBytesLater(change.title, bytes, &error);
                if (ok) {
                    written.append(change.title);
                    change.stated = indexEntryOfWritten(repository, change.title, change.path,
                                                        &change.id, &change.entry);
                }
            } else {
                ok = write.remove(change.title, &error);
                if (ok)
                    result->removed.append(change.title);
            }
            if (!ok) {
                result->error = QStringLiteral("écriture de la page « ") + change.title +
                                QStringLiteral(" » impossible : ") + error;
                return;
            }
            result->received.append(change.title);
        }

        // Files that are not pages of the wiki (outside its folder, hidden, in sub-folders) are
        // libgit2's to write, which refuses paths that leave the work tree or enter .git.
        if (!others.isEmpty()) {
            QVector<char *> paths;
            for (QByteArray &path : others)
                paths.append(path.data());
            git_checkout_options options = GIT_CHECKOUT_OPTIONS_INIT;
            options.checkout_strategy = GIT_CHECKOUT_SAFE | GIT_CHECKOUT_DISABLE_PATHSPEC_MATCH;
            options.paths.strings = paths.data();
            options.paths.count = size_t(paths.size());
            const int code =
                git_checkout_tree(repo, reinterpret_cast<const git_object *>(to.get()), &options);
            if (code != 0) {
                result->error = GitRepository::lastError(
                    QStringLiteral("écriture des fichiers qui ne sont pas des pages impossible"),
                    code);
                return;
            }
        }

        // The pages reach the disk, all at once, before the index and the branch name them.
        QString syncError;
        if (!pages.isEmpty() && !write.syncPages(written, &syncError)) {
            result->error = QStringLiteral("écriture des pages impossible : ") + syncError;
            return;
        }
        git_index *rawIndex = nullptr;
        int code = git_repository_index(&rawIndex, repo);
        Index index(rawIndex);
        if (code == 0)
            code = git_index_read(rawIndex, 0);
        for (int i = 0; code == 0 && i < pages.size(); ++i) {
            const Change &change = pages.at(i);
            if (change.stated)
                code = git_index_add(rawIndex, &change.entry);
            else if (change.present)
                code = git_index_add_bypath(rawIndex, change.path.constData());
            else
                code = git_index_remove_bypath(rawIndex, change.path.constData());
        }
        // An index that held no more than the pages' new entries is made the new version's
        // whole; one with what the user staged besides keeps it staged.
        git_oid indexTree;
        if (code == 0 && !userStaged &&
            (git_index_write_tree(&indexTree, rawIndex) != 0 ||
             !git_oid_equal(&indexTree, git_tree_id(to.get()))))
            code = git_index_read_tree(rawIndex, to.get());
        if (code == 0)
            code = git_index_write(rawIndex);
        if (code != 0) {
            result->error =
                GitRepository::lastError(QStringLiteral("écriture de l'index impossible"), code);
            return;
        }

        const QByteArray branch = "refs/heads/" + repository.branch().toUtf8();
        git_reference *rawReference = nullptr;
        code = ours ? git_reference_create_matching(&rawReference, repo, branch.constData(), target,
                                                    1, ours, "pluvo: synchronisation")
                    : git_reference_create(&rawReference, repo, branch.constData(), target, 0,
                                           "pluvo: synchronisation");
        Reference reference(rawReference);
        if (code != 0) {
            result->error = GitRepository::lastError(
                QStringLiteral("mise à jour de la branche impossible"), code);
            return;
        }
        done = true;
    });
    return done;
}

bool createMergeCommit(git_repository *repo, const git_oid *tree, const git_oid *ours,
                       const git_oid *theirs, const GitAuthor &author, git_oid *id, QString *error)
{
    git_tree *rawTree = nullptr;
    git_commit *rawOurs = nullptr;
    git_commit *rawTheirs = nullptr;
    git_signature *rawSignature = nullptr;
    int code = git_tree_lookup(&rawTree, repo, tree);
    Tree treeObject(rawTree);
    if (code == 0)
        code = git_commit_lookup(&rawOurs, repo, ours);
    Commit ourCommit(rawOurs);
    if (code == 0)
        code = git_commit_lookup(&rawTheirs, repo, theirs);
    Commit theirCommit(rawTheirs);
    if (code == 0)
        code = git_signature_now(&rawSignature, author.name.toUtf8().constData(),
                                 author.email.toUtf8().constData());
    Signature signature(rawSignature);
    if (code == 0) {
        const QByteArray message =
            "Pluvo : synchronisation\n\nPluvo-Machine: " + author.machine.toUtf8() + '\n';
        const git_commit *parents[] = {rawOurs, rawTheirs};
        code = git_commit_create(id, repo, nullptr, rawSignature, rawSignature, nullptr,
                                 message.constData(), rawTree, 2, parents);
    }
    if (code != 0) {
        *error = GitRepository::lastError(QStringLiteral("enregistrement de la fusion impossible"),
                                          code);
        return false;
    }
    return true;
}

// The remote-tracking branch moved to what the remote now has; a failure only loses the
// check of the next sync.
void setTrackingRef(git_repository *repo, const QByteArray &name, const git_oid *id)
{
    git_reference *raw = nullptr;
    git_reference_create(&raw, repo, name.constData(), id, 1, "pluvo: synchronisation");
    git_reference_free(raw);
}

void addNew(QStringList *list, const QStringList &titles)
{
    for (const QString &title : titles) {
        if (!list->contains(title))
            list->append(title);
    }
}

} // namespace

bool SyncQuestions::askPassword(const QString &, QString *, QString *, bool)
{
    return false;
}

bool SyncQuestions::askPassphrase(const QString &, QString *)
{
    return false;
}

bool SyncQuestions::acceptUnknownHost(const QString &, const QString &)
{
    return false;
}

bool SyncQuestions::progress(const QString &, int, int)
{
    return true;
}

QString SyncResult::summary() const
{
    QString text =
        QStringLiteral("Synchronisé : ") +
        frenchCounted(received.size(), QStringLiteral("page reçue"),
                      QStringLiteral("pages reçues")) +
        QStringLiteral(", ") +
        frenchCounted(sent.size(), QStringLiteral("envoyée"), QStringLiteral("envoyées"));
    if (!conflictCopies.isEmpty())
        text += QStringLiteral(" ; ") +
                frenchCounted(conflictCopies.size(), QStringLiteral("conflit"),
                              QStringLiteral("conflits"), Gender::Masculine) +
                QStringLiteral(" : ") + QStringLiteral("« ") +
                conflictCopies.join(QStringLiteral(" », « ")) + QStringLiteral(" »");
    return text;
}

QString conflictCopyTitle(const QString &title, const QString &date, const QString &machine)
{
    return title + QStringLiteral(" (conflit ") + date + QLatin1Char(' ') + machine +
           QLatin1Char(')');
}

bool isConflictCopy(const QString &title, QString *original)
{
    static const QRegularExpression pattern(
        QStringLiteral("^(.+) \\(conflit \\d{4}-\\d{2}-\\d{2} [^()]+\\)$"));
    const QRegularExpressionMatch match = pattern.match(title);
    if (match.hasMatch() && original)
        *original = match.captured(1);
    return match.hasMatch();
}

SyncResult syncWiki(GitRepository &repository, const SyncOptions &options, SyncQuestions *questions)
{
    Wiki wiki;
    wiki.attach(repository.wikiDir());
    return syncWiki(repository, wiki, options, questions);
}

SyncResult syncWiki(GitRepository &repository, Wiki &wiki, const SyncOptions &options,
                    SyncQuestions *questions)
{
    // Another wiki opened in the window since the sync began: the pages go to the repository's
    // own folder, through a wiki of its own.
    if (QFileInfo(wiki.currentFolder()).canonicalFilePath() !=
        QFileInfo(repository.wikiDir()).canonicalFilePath())
        return syncWiki(repository, options, questions);
    SyncResult result;
    SyncQuestions refuseAll;
    Context context;
    context.options = &options;
    context.questions = questions ? questions : &refuseAll;
    context.port = portOf(options.url);
    git_repository *repo = repository.handle();
    if (!repo) {
        result.error = QStringLiteral("le wiki n'a pas d'historique");
        return result;
    }
    const QString date = options.conflictDate.isEmpty() ? QDate::currentDate().toString(Qt::ISODate)
                                                        : options.conflictDate;

    context.questions->progress(QStringLiteral("Enregistrement des modifications locales"), 0, 0);
    if (!repository.commitChanges(options.author, &result.committed, &result.error))
        return result;
    if (options.url.trimmed().isEmpty()) {
        result.error = QStringLiteral("aucune adresse de dépôt distant n'est donnée");
        return result;
    }

    const QString missing = SyncMessages::missingLocalRemote(options.url);
    if (!missing.isEmpty()) {
        result.error = missing;
        return result;
    }
    SyncRemote upstream = SyncRemote::ofBranch(repo, repository.branch());
    const QByteArray url = options.url.toUtf8();
    const QString localFolder = localFolderOf(options.url);
    for (result.attempts = 1; result.attempts <= options.attempts; ++result.attempts) {
        git_remote *rawRemote = nullptr;
        int code = git_remote_create_anonymous(&rawRemote, repo, url.constData());
        Remote remote(rawRemote);
        if (code != 0) {
            result.error =
                GitRepository::lastError(QStringLiteral("adresse de dépôt distant « ") +
                                             options.url + QStringLiteral(" » inutilisable"),
                                         code);
            return result;
        }
        const git_remote_callbacks callbacks = callbacksFor(&context);
        context.questions->progress(QStringLiteral("Connexion"), 0, 0);
        code = git_remote_connect(rawRemote, GIT_DIRECTION_FETCH, &callbacks, nullptr, nullptr);
        if (code != 0) {
            result.error = failure(context, SyncMessages::Step::Connect, code);
            return result;
        }
        credentialsWorked(&context);
        const git_remote_head **heads = nullptr;
        size_t headCount = 0;
        git_remote_ls(&heads, &headCount, rawRemote);
        // The branch's upstream, or the branch of the same name; the remote's default branch
        // only for a repository without any commit yet, which takes it as a clone would.
        QString localBranch = repository.branch();
        auto remoteHas = [&](const QByteArray &ref, git_oid *id) {
            for (size_t i = 0; i < headCount; ++i) {
                if (ref == heads[i]->name) {
                    git_oid_cpy(id, &heads[i]->oid);
                    return true;
                }
            }
            return false;
        };
        git_oid theirs;
        if (!upstream.hasUpstream && !repository.hasCommits() &&
            !remoteHas("refs/heads/" + localBranch.toUtf8(), &theirs)) {
            for (size_t i = 0; i < headCount; ++i) {
                if (qstrcmp(heads[i]->name, "HEAD") == 0 && heads[i]->symref_target &&
                    qstrncmp(heads[i]->symref_target, "refs/heads/", 11) == 0 &&
                    git_repository_set_head(repo, heads[i]->symref_target) == 0) {
                    localBranch = QString::fromUtf8(heads[i]->symref_target + 11);
                    upstream.remoteBranch = localBranch;
                }
            }
        }
        const QString remoteBranch = upstream.remoteBranch;
        const QByteArray remoteRef = "refs/heads/" + remoteBranch.toUtf8();
        const bool remoteHasBranch = remoteHas(remoteRef, &theirs);
        const QString remoteName = upstream.nameFor(repo, options.url);
        if (remoteHasBranch) {
            git_odb *odb = nullptr;
            bool have = false;
            if (git_repository_odb(&odb, repo) == 0) {
                have = git_odb_exists(odb, &theirs);
                git_odb_free(odb);
            }
            if (!have) {
                QByteArray wanted = remoteRef;
                char *wantedRefs[] = {wanted.data()};
                const git_strarray refs = {wantedRefs, 1};
                git_fetch_options fetchOptions = GIT_FETCH_OPTIONS_INIT;
                fetchOptions.callbacks = callbacks;
                fetchOptions.download_tags = GIT_REMOTE_DOWNLOAD_TAGS_NONE;
                const git::Repository local = openLocalRemote(localFolder);
                code = local ? copyObjects(local.get(), repo, &theirs, transferProgress, &context)
                             : git_remote_download(rawRemote, &refs, &fetchOptions);
                if (code != 0) {
                    result.error = failure(context, SyncMessages::Step::Fetch, code);
                    return result;
                }
            }
        }
        git_remote_disconnect(rawRemote);

        // What this machine last received from the remote or sent to it must still be in the
        // remote's history: a rewritten history, a forced push or another repository is not
        // merged as if it were new work. (A tracked commit this repository lost proves
        // nothing.)
        const QByteArray trackingRef = upstream.trackingRef(remoteName);
        git_oid tracked;
        if (remoteHasBranch &&
            git_reference_name_to_id(&tracked, repo, trackingRef.constData()) == 0 &&
            !git_oid_equal(&tracked, &theirs) &&
            git_graph_descendant_of(repo, &theirs, &tracked) == 0) {
            result.error = SyncMessages::rewrittenRemote(remoteName, remoteBranch);
            return result;
        }
        // The remote becomes the branch's upstream in the repository's configuration.
        if (result.attempts == 1 &&
            !upstream.remember(repo, localBranch, options.url, &result.remoteChange, &result.error))
            return result;
        if (remoteHasBranch)
            setTrackingRef(repo, trackingRef, &theirs);

        git_oid ours;
        const bool hasOurs = git_reference_name_to_id(&ours, repo, "HEAD") == 0;
        git_oid target;
        bool moved = false;
        if (remoteHasBranch && !(hasOurs && git_oid_equal(&ours, &theirs))) {
            context.questions->progress(QStringLiteral("Fusion"), 0, 0);
            if (!hasOurs || git_graph_descendant_of(repo, &theirs, &ours) == 1) {
                git_oid_cpy(&target, &theirs); // only theirs moved: taken as it is
                moved = true;
            } else if (git_graph_descendant_of(repo, &ours, &theirs) != 1) {
                git_oid base;
                Tree baseTree;
                if (git_merge_base(&base, repo, &ours, &theirs) == 0)
                    baseTree = treeOfCommit(repo, &base);
                const Tree ourTree = treeOfCommit(repo, &ours);
                const Tree theirTree = treeOfCommit(repo, &theirs);
                git_oid mergedTree;
                QStringList copies;
                if (!mergeTrees(repository, baseTree.get(), ourTree.get(), theirTree.get(), date,
                                machineOf(repo, &theirs), &mergedTree, &copies, &result.error) ||
                    !createMergeCommit(repo, &mergedTree, &ours, &theirs, options.author, &target,
                                       &result.error))
                    return result;
                addNew(&result.conflictCopies, copies);
                moved = true;
            }
        }
        if (moved) {
            SyncResult step;
            bool changedMeanwhile = false;
            if (!moveTo(repository, wiki, context.questions, hasOurs ? &ours : nullptr, &target,
                        &step, &changedMeanwhile)) {
                result.error = step.error;
                addNew(&result.received, step.received);
                addNew(&result.removed, step.removed);
                if (!changedMeanwhile || result.attempts == options.attempts)
                    return result;
                // A page was saved since the local changes were committed: it is committed
                // too, and merged from the fetch again.
                QStringList committed;
                if (!repository.commitChanges(options.author, &committed, &result.error))
                    return result;
                addNew(&result.committed, committed);
                result.error.clear();
                continue;
            }
            addNew(&result.received, step.received);
            addNew(&result.removed, step.removed);
            git_oid_cpy(&ours, &target);
        } else if (!hasOurs) {
            result.ok = true; // nothing on either side
            return result;
        }

        if (remoteHasBranch && git_oid_equal(&ours, &theirs)) {
            result.ok = true;
            return result;
        }
        // Push what the remote does not have.
        context.questions->progress(QStringLiteral("Envoi"), 0, 0);
        context.pushRejected = false;
        QByteArray pushed = "refs/heads/" + localBranch.toUtf8() + ':' + remoteRef;
        char *pushedRefs[] = {pushed.data()};
        const git_strarray refs = {pushedRefs, 1};
        git_push_options pushOptions = GIT_PUSH_OPTIONS_INIT;
        pushOptions.callbacks = callbacks;
        pushOptions.pb_parallelism = 0; // the pack built by as many threads as processors
        const git::Repository local = openLocalRemote(localFolder);
        if (local && git_repository_is_bare(local.get()))
            code =
                pushToLocal(repo, local.get(), remoteRef, &ours,
                            remoteHasBranch ? &theirs : nullptr, &context, &context.pushRejected);
        else
            code = git_remote_push(rawRemote, &refs, &pushOptions);
        if (code == 0 && !context.pushRejected) {
            setTrackingRef(repo, trackingRef, &ours);
            const Tree remoteTree = remoteHasBranch ? treeOfCommit(repo, &theirs) : Tree();
            const Tree ourTree = treeOfCommit(repo, &ours);
            result.sent = changedPages(repository, remoteTree.get(), ourTree.get());
            result.ok = true;
            return result;
        }
        if (code != 0 && code != GIT_ENONFASTFORWARD && !context.pushRejected) {
            result.error = failure(context, SyncMessages::Step::Push, code);
            return result;
        }
        // A remote that refuses the branch for a reason of its own (a hook, a protected
        // branch) refuses it again at each attempt.
        if (context.pushRejected && SyncMessages::isLastingRefusal(context.pushStatus)) {
            result.error = SyncMessages::pushRefused(options.url, remoteBranch, context.pushStatus);
            return result;
        }
        // The remote moved since the fetch: again from the fetch.
        context.error.clear();
    }
    result.error = QStringLiteral("le dépôt distant a changé pendant chaque essai de "
                                  "synchronisation (%1 essais) : réessayez plus tard")
                       .arg(options.attempts);
    return result;
}
