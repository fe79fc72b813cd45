/*
 * Keeps a wiki's pages in a git repository through libgit2: it commits them, lists a page's
 * versions, reads old ones back and finds deleted pages. open sets the repository, the folder and
 * pathPrefix, by which pathOf and titleOf pass between titles and repository paths. commitChanges
 * gathers the changed titles for commitPages, which updates the index, chooses the tree and hands
 * both to commitIndex. versions follows a page from HEAD into the past and keeps what it finds in
 * a cache file. defaultAuthor and remoteUrl open the repository for themselves and need no earlier
 * open.
 */
#include "history/gitrepository.h"

#include "core/pagestore.h"
#include "core/titles.h"
#include "history/syncmessages.h"

#include <QCryptographicHash>
#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSaveFile>
#include <QSet>
#include <QSysInfo>

#include "history/gitobjects.h"

#include <cstring>
#include <memory>
#include <pwd.h>
#include <unistd.h>

namespace {

// commitIndex writes this in front of the machine's name and machineOfMessage looks for it, so
// after a change here the machine of earlier commits is no longer found.
const char machineTrailer[] = "Pluvo-Machine: ";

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

QByteArray hexOf(const git_oid *oid)
{
    char text[GIT_OID_HEXSZ + 1];
    git_oid_tostr(text, sizeof text, oid);
    return QByteArray(text);
}

// The blob id at path in the tree; false when there is no file there.
bool blobAt(git_tree *tree, const char *path, git_oid *id)
{
    git_tree_entry *found = nullptr;
    if (git_tree_entry_bypath(&found, tree, path) != 0)
        return false;
    // git_tree_entry_bypath gives an entry that the caller owns; the holder frees it on return, so
    // the id is copied out below.
    TreeEntry entry(found);
    if (git_tree_entry_type(found) != GIT_OBJECT_BLOB)
        return false;
    git_oid_cpy(id, git_tree_entry_id(found));
    return true;
}

// The page's blob in a commit, and its size once known (-1 before).
struct VersionEntry
{
    bool present = false;
    // Has a meaning only when present is true: examine compares ids after it has checked presence.
    git_oid id;
    qint64 size = -1;
};
// Keyed by the commit's raw id followed by the page's path.
using VersionEntries = QHash<QByteArray, VersionEntry>;

// Heads the cache file. loadVersionCache ignores a file that starts with another number, so a
// change of the layout needs a new one.
const quint32 versionCacheMagic = 0x50564331;

// What a page's history found in each commit, kept in the repository's folder: a commit never
// changes, so what is found once holds for good, and the next history of the page reads only
// the commits made since. A cache that cannot be read is ignored.
QString versionCacheFile(git_repository *repo, const QByteArray &path)
{
    // The path is hashed to get a plain file name: "wiki/Page" gives 40 hexadecimal digits instead
    // of a subfolder.
    return QFile::decodeName(git_repository_path(repo)) + QStringLiteral("pluvo/versions/") +
           QString::fromLatin1(QCryptographicHash::hash(path, QCryptographicHash::Sha1).toHex());
}

// The list is newest first, so each version is compared with the next one and the oldest with 0:
// sizes 120, 100 and 40 give 20, 60 and 40. The cache does not hold these differences, so versions
// computes them on each return of a list.
QVector<PageVersion> withSizeChanges(QVector<PageVersion> versions)
{
    for (int i = 0; i < versions.size(); ++i)
        versions[i].sizeChange =
            versions[i].size - (i + 1 < versions.size() ? versions[i + 1].size : 0);
    return versions;
}

// The versions found from a commit, kept with the blobs: when the branch has not moved, or
// has only gained commits of one parent each, the next read starts from them.
struct KeptVersions
{
    // Set last by loadVersionCache, once the head and the versions have been read whole; while it
    // is false the other two fields mean nothing.
    bool valid = false;
    git_oid head;
    QVector<PageVersion> versions;
};

// The order of the fields is the file's format, and operator>> must read them in the same order.
// The offset is written as a qint32 so that its width in the file is fixed.
QDataStream &operator<<(QDataStream &out, const PageVersion &version)
{
    return out << version.commit << version.time << qint32(version.offsetMinutes) << version.author
               << version.email << version.machine << version.title << version.size
               << version.deleted;
}

QDataStream &operator>>(QDataStream &in, PageVersion &version)
{
    qint32 offset = 0;
    in >> version.commit >> version.time >> offset >> version.author >> version.email >>
        version.machine >> version.title >> version.size >> version.deleted;
    version.offsetMinutes = offset;
    return in;
}

// Reads in two stages, each handed over only when complete: the blobs by commit, then the head
// with its versions. Damage in the first leaves both outputs untouched; damage in the second still
// gives the entries, so that versions walks the history again with those blobs already known.
void loadVersionCache(const QString &fileName, VersionEntries *entries, KeptVersions *kept)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return;
    QDataStream in(&file);
    quint32 magic = 0;
    qint32 count = 0;
    in >> magic >> count;
    if (magic != versionCacheMagic || count < 0)
        return;
    VersionEntries loaded;
    // Testing the status in each round ends the loop at the end of the data when a damaged file
    // announces too many entries.
    for (qint32 i = 0; i < count && in.status() == QDataStream::Ok; ++i) {
        QByteArray key;
        QByteArray id;
        VersionEntry entry;
        in >> key >> entry.present >> id >> entry.size;
        // A key is the 20 raw bytes of a commit id and a path of at least one byte, so 20 bytes or
        // fewer cannot be one. git_oid_fromraw takes no length, hence the test of the id's size
        // before it.
        if (key.size() <= GIT_OID_RAWSZ || id.size() != GIT_OID_RAWSZ)
            return;
        git_oid_fromraw(&entry.id, reinterpret_cast<const unsigned char *>(id.constData()));
        loaded.insert(key, entry);
    }
    if (in.status() != QDataStream::Ok)
        return;
    *entries = loaded;
    if (in.atEnd())
        return;
    QByteArray head;
    qint32 versionCount = 0;
    in >> head >> versionCount;
    // Each version takes more than 40 bytes: a count the file cannot hold is damage.
    if (in.status() != QDataStream::Ok || head.size() != GIT_OID_RAWSZ || versionCount < 0 ||
        versionCount > file.size() / 40)
        return;
    // This allocates the whole list at once, which is why the count was bounded above: a file of
    // 4000 bytes can ask for 100 versions at most.
    QVector<PageVersion> versions(versionCount);
    for (PageVersion &version : versions)
        in >> version;
    if (in.status() != QDataStream::Ok)
        return;
    git_oid_fromraw(&kept->head, reinterpret_cast<const unsigned char *>(head.constData()));
    kept->versions = versions;
    kept->valid = true;
}

// Failures are not reported, since without the cache the next call of versions only has more to
// read. QSaveFile replaces the file in commit, so an interrupted write leaves the former cache in
// place.
void saveVersionCache(const QString &fileName, const VersionEntries &entries, const git_oid &head,
                      const QVector<PageVersion> &versions)
{
    QDir().mkpath(QFileInfo(fileName).path());
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly))
        return;
    QDataStream out(&file);
    out << versionCacheMagic << qint32(entries.size());
    for (auto it = entries.begin(); it != entries.end(); ++it)
        out << it.key() << it->present
            << QByteArray(reinterpret_cast<const char *>(it->id.id), GIT_OID_RAWSZ) << it->size;
    // The versions hold only for the head they were found from, so the two are saved together,
    // after the entries, as loadVersionCache reads them.
    out << QByteArray(reinterpret_cast<const char *>(head.id), GIT_OID_RAWSZ)
        << qint32(versions.size());
    for (const PageVersion &version : versions)
        out << version;
    file.commit();
}

// The blob at path in the tree treeId, read from the raw tree objects: no tree is parsed whole,
// which matters when a history reads one page's entry in a thousand trees of a thousand pages.
bool rawBlobAt(git_odb *odb, const git_oid *treeId, const QByteArray &path, git_oid *id)
{
    // The id of the tree to read, then that of the entry found in it. For "wiki/Page" the first
    // round goes from the root tree to "wiki", the second from "wiki" to the page's blob.
    git_oid current = *treeId;
    const QList<QByteArray> parts = path.split('/');
    for (int i = 0; i < parts.size(); ++i) {
        const QByteArray &part = parts.at(i);
        git_odb_object *object = nullptr;
        if (git_odb_read(&object, odb, &current) != 0)
            return false;
        const char *data = static_cast<const char *>(git_odb_object_data(object));
        const size_t size = git_odb_object_size(object);
        bool found = false;
        bool isTree = false;
        size_t at = 0;
        // Entries: "<mode> <name>\0<20 bytes of id>".
        while (at < size) {
            const char *space = static_cast<const char *>(std::memchr(data + at, ' ', size - at));
            if (!space)
                break;
            const char *name = space + 1;
            const char *end =
                static_cast<const char *>(std::memchr(name, '\0', size - size_t(name - data)));
            // The NUL after the name must be followed by 20 bytes of id within the object; an
            // entry cut short ends the search instead of being read past the data.
            if (!end || size_t(end - data) + 1 + GIT_OID_RAWSZ > size)
                break;
            // The lengths are compared first, so that "Page" does not match "Page2" and memcmp
            // stays within both names.
            if (end - name == part.size() &&
                std::memcmp(name, part.constData(), size_t(part.size())) == 0) {
                // Git writes a folder's mode as "40000" and a file's with a leading 1, as in
                // "100644", so the first character tells them apart.
                isTree = data[at] == '4';
                git_oid_fromraw(&current, reinterpret_cast<const unsigned char *>(end + 1));
                found = true;
                break;
            }
            at = size_t(end - data) + 1 + GIT_OID_RAWSZ;
        }
        git_odb_object_free(object);
        // Each part but the last must be a folder, and the last must not be: with two parts, i = 0
        // needs a tree (1 < 2) and i = 1 needs something else. A page's name borne by a folder
        // thus counts as absent.
        if (!found || isTree != (i + 1 < parts.size()))
            return false;
    }
    git_oid_cpy(id, &current);
    return true;
}

// Null when the tree cannot be read; commitPages and readVersion turn that into an error.
Tree treeOf(git_commit *commit)
{
    git_tree *tree = nullptr;
    git_commit_tree(&tree, commit);
    return Tree(tree);
}

// The commits from HEAD, newest first; null (and error set) when they cannot be walked.
Walk walkFromHead(git_repository *repo, QString *error)
{
    git_revwalk *rawWalk = nullptr;
    int code = git_revwalk_new(&rawWalk, repo);
    Walk walk(rawWalk);
    // The topological order gives a commit before its parents even when the clocks of two machines
    // disagree. versions needs this to change to a page's former name at the right moment.
    if (code == 0)
        code = git_revwalk_sorting(rawWalk, GIT_SORT_TOPOLOGICAL | GIT_SORT_TIME);
    if (code == 0)
        code = git_revwalk_push_head(rawWalk);
    if (code != 0) {
        if (error)
            *error = GitRepository::lastError(QStringLiteral("lecture de l'historique impossible"),
                                              code);
        return Walk();
    }
    return walk;
}

// Empty when there is no configuration, when the name is not set or when its value is blank;
// defaultAuthor then uses its fallback.
QString configString(git_config *config, const char *name)
{
    git_buf buffer = GIT_BUF_INIT;
    QString value;
    if (config && git_config_get_string_buf(&buffer, config, name) == 0)
        value = QString::fromUtf8(buffer.ptr, int(buffer.size)).trimmed();
    git_buf_dispose(&buffer);
    return value;
}

// The account's GECOS field may hold several items separated by commas, the full name first: "Full
// Name,Office 3" gives "Full Name". When that is blank the login name serves, and for an account
// the system does not know, USER, then "pluvo".
QString userName()
{
    if (const passwd *entry = ::getpwuid(::getuid())) {
        const QString gecos =
            QString::fromLocal8Bit(entry->pw_gecos).section(QLatin1Char(','), 0, 0);
        if (!gecos.trimmed().isEmpty())
            return gecos.trimmed();
        return QString::fromLocal8Bit(entry->pw_name);
    }
    const QString user = qEnvironmentVariable("USER");
    return user.isEmpty() ? QStringLiteral("pluvo") : user;
}

// Leaves the full name aside, unlike userName, because defaultAuthor puts the result in front of
// the @ of an address.
QString loginName()
{
    if (const passwd *entry = ::getpwuid(::getuid()))
        return QString::fromLocal8Bit(entry->pw_name);
    const QString user = qEnvironmentVariable("USER");
    return user.isEmpty() ? QStringLiteral("pluvo") : user;
}

} // namespace

GitRepository::GitRepository()
{
    // libgit2 counts its initialisations, so each object, like each static method that does the
    // same, matches its own with one shutdown.
    git_libgit2_init();
}

GitRepository::~GitRepository()
{
    // The repository must be freed while libgit2 is still initialised, hence before the shutdown.
    close();
    git_libgit2_shutdown();
}

void GitRepository::close()
{
    if (repo)
        git_repository_free(repo);
    // Null is how the other methods know that no repository is open, and it keeps a second close
    // from freeing twice.
    repo = nullptr;
}

bool GitRepository::open(const QString &wikiDir, bool create, QString *error)
{
    // The former repository is dropped first, so a failed open leaves the object closed rather
    // than on the former wiki.
    close();
    folder = wikiDir;
    pathPrefix.clear();
    const QFileInfo info(wikiDir);
    if (!info.isDir()) {
        if (error)
            *error = QStringLiteral("le dossier du wiki « ") + wikiDir +
                     QStringLiteral(" » n'existe pas");
        return false;
    }
    const QByteArray path = QFile::encodeName(info.absoluteFilePath());
    // Without flags libgit2 also searches the parent folders, so the wiki may be a subfolder of a
    // larger repository. A new one is made only when none was found and create is true; a
    // repository that exists but fails to open is an error.
    int code = git_repository_open_ext(&repo, path.constData(), 0, nullptr);
    if (code == GIT_ENOTFOUND && create) {
        git_repository_init_options options = GIT_REPOSITORY_INIT_OPTIONS_INIT;
        options.flags = GIT_REPOSITORY_INIT_MKPATH;
        code = git_repository_init_ext(&repo, path.constData(), &options);
        if (code == 0) {
            // The pages' bytes go into the history exactly as they are, whatever the user's own
            // configuration says about line endings.
            git_config *config = nullptr;
            if (git_repository_config(&config, repo) == 0) {
                git_config_set_bool(config, "core.autocrlf", 0);
                git_config_free(config);
            }
        }
    }
    if (code != 0) {
        repo = nullptr;
        if (error) {
            *error = code == GIT_ENOTFOUND
                         ? QStringLiteral("le dossier n'a pas d'historique (pas de dépôt git)")
                         : lastError(QStringLiteral("ouverture du dépôt git impossible"), code);
        }
        return false;
    }
    // A HEAD that names nothing readable is a damaged repository: a commit would start another
    // history in its place.
    git_reference *head = nullptr;
    // An unborn branch is the normal state before the first commit, so it passes. On other
    // failures the message is built before close, while libgit2's last error is still the one of
    // this call.
    code = git_repository_head(&head, repo);
    git_reference_free(head);
    if (code != 0 && code != GIT_EUNBORNBRANCH && code != GIT_ENOTFOUND) {
        if (error)
            *error = lastError(QStringLiteral("ouverture du dépôt git impossible"), code);
        close();
        return false;
    }
    if (git_repository_is_bare(repo)) {
        close();
        if (error)
            *error = QStringLiteral("le dépôt git du dossier n'a pas d'arbre de travail");
        return false;
    }
    // Both paths are made canonical, so that a symbolic link on the way to the wiki does not make
    // it look outside the working tree.
    const QString workDir =
        QFileInfo(QFile::decodeName(git_repository_workdir(repo))).canonicalFilePath();
    const QString relative = QDir(workDir).relativeFilePath(info.canonicalFilePath());
    if (relative.startsWith(QLatin1String("..")) || QDir::isAbsolutePath(relative)) {
        close();
        if (error)
            *error = QStringLiteral("le dossier du wiki n'est pas dans l'arbre de travail de son "
                                    "dépôt git");
        return false;
    }
    // A working tree /srv/notes with the wiki in /srv/notes/wiki gives the prefix "wiki/"; a wiki
    // that is the working tree itself gives "." and leaves the prefix empty.
    if (relative != QLatin1String(".") && !relative.isEmpty())
        pathPrefix = QFile::encodeName(relative) + '/';
    return true;
}

// The path from the root of the working tree, as git names files: with the prefix "wiki/", "Page"
// gives "wiki/Page". The title is not checked here; commitPages tests namesPageFile before it
// calls this.
QByteArray GitRepository::pathOf(const QString &title) const
{
    return pathPrefix + QFile::encodeName(title);
}

// The way back from pathOf, empty for a path that is no page: outside the prefix, in a subfolder,
// or with a name that pageTitleOfName or namesPageFile refuses. With the prefix "wiki/", neither
// "Page" nor "wiki/old/Page" gives a title. Callers use the empty result as a filter.
QString GitRepository::titleOf(const char *path) const
{
    if (qstrncmp(path, pathPrefix.constData(), uint(pathPrefix.size())) != 0)
        return QString();
    const char *name = path + pathPrefix.size();
    if (std::strchr(name, '/'))
        return QString();
    QString title;
    if (!pageTitleOfName(QByteArray(name), &title) || !namesPageFile(title))
        return QString();
    return title;
}

// Reads HEAD without resolving it, so the name is known even before the first commit. A detached
// HEAD, which names no branch, gives "master".
QString GitRepository::branch() const
{
    if (!repo)
        return QString();
    git_reference *head = nullptr;
    if (git_reference_lookup(&head, repo, "HEAD") != 0)
        return QStringLiteral("master");
    QString name = QStringLiteral("master");
    if (git_reference_type(head) == GIT_REFERENCE_SYMBOLIC) {
        const QString target = QString::fromUtf8(git_reference_symbolic_target(head));
        if (target.startsWith(QLatin1String("refs/heads/")))
            name = target.mid(11);
    }
    git_reference_free(head);
    return name;
}

// HEAD resolves to an id only once its branch has a commit, so a fresh repository gives false.
bool GitRepository::hasCommits() const
{
    git_oid id;
    return repo && git_reference_name_to_id(&id, repo, "HEAD") == 0;
}

// Adds each page to the index or removes it, depending on whether its file exists, then makes a
// single commit. Titles that name no page file are skipped. True with committed left false means
// that the tree came out equal to HEAD's. A failure on one page returns before the index is
// written to disk.
bool GitRepository::commitPages(const QStringList &titles, const GitAuthor &author,
                                const QString &message, QString *error, bool *committed)
{
    if (committed)
        *committed = false;
    if (!repo)
        return false;
    git_index *raw = nullptr;
    int code = git_repository_index(&raw, repo);
    if (code != 0) {
        if (error)
            *error = lastError(QStringLiteral("lecture de l'index impossible"), code);
        return false;
    }
    Index index(raw);
    // Whether the index holds HEAD's tree and nothing else (no file staged by the user): then
    // the index with the pages added is the commit's tree, written from its cached trees.
    git_oid headId;
    git_commit *rawHead = nullptr;
    const bool hasHead = git_reference_name_to_id(&headId, repo, "HEAD") == 0 &&
                         git_commit_lookup(&rawHead, repo, &headId) == 0;
    Commit head(rawHead);
    git_oid indexTree;
    // Must be known before the loop below changes the index, since the pages themselves would then
    // make it differ. Before the first commit, an empty index stands for HEAD's tree. An index
    // that cannot be written as a tree, as with unresolved conflicts, gives false and takes the
    // longer way below.
    const bool indexIsHead = hasHead ? git_index_write_tree(&indexTree, raw) == 0 &&
                                           git_oid_equal(&indexTree, git_commit_tree_id(rawHead))
                                     : git_index_entrycount(raw) == 0;
    const PageStore store(folder);
    for (const QString &title : titles) {
        if (!namesPageFile(title))
            continue;
        const QByteArray path = pathOf(title);
        if (store.stampOf(title).exists) {
            // This stores the file's blob in the repository at once, while the index entry stays
            // in memory until commitIndex writes it.
            code = git_index_add_bypath(raw, path.constData());
        } else {
            code = git_index_remove_bypath(raw, path.constData());
            // A page neither in the folder nor in the index is already as wanted, such as one
            // created and deleted between two commits.
            if (code == GIT_ENOTFOUND)
                code = 0;
        }
        if (code != 0) {
            if (error)
                *error = lastError(QStringLiteral("ajout de la page « ") + title +
                                       QStringLiteral(" » à l'historique impossible"),
                                   code);
            return false;
        }
    }
    git_oid treeId;
    if (indexIsHead) {
        code = git_index_write_tree(&treeId, raw);
        if (code != 0) {
            if (error)
                *error = lastError(QStringLiteral("écriture de la version impossible"), code);
            return false;
        }
        return commitIndex(raw, &treeId, author, message, error, committed);
    }
    // Else the commit holds HEAD's tree with the pages' entries only: what the user staged
    // with git add besides stays staged in the index, out of the commit.
    git_index *rawTreeIndex = nullptr;
    // An index in memory, tied to no repository, which is why git_index_write_tree_to is given one
    // below.
    code = git_index_new(&rawTreeIndex);
    Index treeIndex(rawTreeIndex);
    if (code == 0 && hasHead) {
        const Tree headTree = treeOf(rawHead);
        // An unreadable HEAD tree must stop the commit: starting from an empty index instead would
        // drop all the other files from the new version.
        code = headTree ? git_index_read_tree(rawTreeIndex, headTree.get()) : GIT_ERROR;
    }
    for (int i = 0; code == 0 && i < titles.size(); ++i) {
        if (!namesPageFile(titles.at(i)))
            continue;
        const QByteArray path = pathOf(titles.at(i));
        // The entry comes from the index that the first loop has updated, so the file is not read
        // again. None there means that the page is deleted.
        const git_index_entry *entry = git_index_get_bypath(raw, path.constData(), 0);
        if (entry) {
            code = git_index_add(rawTreeIndex, entry);
        } else {
            code = git_index_remove_bypath(rawTreeIndex, path.constData());
            if (code == GIT_ENOTFOUND)
                code = 0;
        }
    }
    if (code == 0)
        code = git_index_write_tree_to(&treeId, rawTreeIndex, repo);
    if (code != 0) {
        if (error)
            *error = lastError(QStringLiteral("écriture de la version impossible"), code);
        return false;
    }
    return commitIndex(raw, &treeId, author, message, error, committed);
}

// Commits the pages that differ from HEAD in the index or in the folder. True with an empty list
// means that there was nothing to commit; after a failed commit the list still names the pages
// found.
bool GitRepository::commitChanges(const GitAuthor &author, QStringList *titles, QString *error)
{
    titles->clear();
    if (!repo)
        return false;
    git_status_options options = GIT_STATUS_OPTIONS_INIT;
    options.show = GIT_STATUS_SHOW_INDEX_AND_WORKDIR;
    // Without the recursion, a wiki folder that is entirely untracked would come as the single
    // entry "wiki/", in which titleOf finds no page.
    options.flags = GIT_STATUS_OPT_INCLUDE_UNTRACKED | GIT_STATUS_OPT_RECURSE_UNTRACKED_DIRS |
                    GIT_STATUS_OPT_EXCLUDE_SUBMODULES;
    char *prefix = pathPrefix.isEmpty() ? nullptr : pathPrefix.data();
    // Keeps libgit2 from comparing the rest of a larger repository, whose files titleOf would
    // discard anyway.
    if (prefix) {
        options.pathspec.strings = &prefix;
        options.pathspec.count = 1;
    }
    git_status_list *rawList = nullptr;
    int code = git_status_list_new(&rawList, repo, &options);
    if (code != 0) {
        if (error)
            *error = lastError(QStringLiteral("examen des pages impossible"), code);
        return false;
    }
    StatusList list(rawList);
    QSet<QString> seen;
    const size_t count = git_status_list_entrycount(rawList);
    for (size_t i = 0; i < count; ++i) {
        const git_status_entry *entry = git_status_byindex(rawList, i);
        // The two deltas are HEAD to index and index to folder, each null when nothing differs
        // there. A page staged and then edited again appears in both, and a plain change has the
        // same old and new path, hence the set of titles seen.
        for (const git_diff_delta *delta : {entry->head_to_index, entry->index_to_workdir}) {
            if (!delta)
                continue;
            for (const char *path : {delta->old_file.path, delta->new_file.path}) {
                const QString title = path ? titleOf(path) : QString();
                if (!title.isEmpty() && !seen.contains(title)) {
                    seen.insert(title);
                    titles->append(title);
                }
            }
        }
    }
    if (titles->isEmpty())
        return true;
    sortTitles(*titles);
    bool committed = false;
    return commitPages(*titles, author, messageFor(*titles), error, &committed);
}

// The casts check nothing: rawIndex must be a git_index and rawTreeId a git_oid that is already
// written as a tree in this repository.
bool GitRepository::commitIndex(void *rawIndex, const void *rawTreeId, const GitAuthor &author,
                                const QString &message, QString *error, bool *committed)
{
    auto *index = static_cast<git_index *>(rawIndex);
    const git_oid treeId = *static_cast<const git_oid *>(rawTreeId);
    // Comes before the test for an unchanged tree, so that the index entries reach the disk even
    // when no commit follows.
    int code = git_index_write(index);
    if (code != 0) {
        if (error)
            *error = lastError(QStringLiteral("écriture de l'index impossible"), code);
        return false;
    }
    git_oid parentId;
    git_commit *parent = nullptr;
    const bool hasParent = git_reference_name_to_id(&parentId, repo, "HEAD") == 0 &&
                           git_commit_lookup(&parent, repo, &parentId) == 0;
    Commit parentCommit(parent);
    // Counts as a success without a commit; committed keeps the false that commitPages gave it.
    if (hasParent && git_oid_equal(git_commit_tree_id(parent), &treeId))
        return true; // nothing changed
    git_tree *rawTree = nullptr;
    code = git_tree_lookup(&rawTree, repo, &treeId);
    Tree tree(rawTree);
    git_signature *rawSignature = nullptr;
    if (code == 0)
        code = git_signature_now(&rawSignature, author.name.toUtf8().constData(),
                                 author.email.toUtf8().constData());
    Signature signature(rawSignature);
    if (code != 0) {
        if (error)
            *error = lastError(QStringLiteral("enregistrement de la version impossible"), code);
        return false;
    }
    // The machine gets a paragraph of its own: the message, a blank line, then "Pluvo-Machine:
    // host". It thus starts a line, which machineOfMessage requires.
    QByteArray text = message.toUtf8() + '\n';
    if (!author.machine.isEmpty())
        text += '\n' + QByteArray(machineTrailer) + author.machine.toUtf8() + '\n';
    const git_commit *parents[] = {parent};
    git_oid commitId;
    // Given "HEAD", libgit2 also moves the branch, and refuses when the first parent is no longer
    // its tip, so a commit that another program added meanwhile is not lost.
    code = git_commit_create(&commitId, repo, "HEAD", rawSignature, rawSignature, nullptr,
                             text.constData(), rawTree, hasParent ? 1 : 0,
                             hasParent ? parents : nullptr);
    if (code != 0) {
        if (error)
            *error = lastError(QStringLiteral("enregistrement de la version impossible"), code);
        return false;
    }
    if (committed)
        *committed = true;
    return true;
}

// Tries the cheapest way first: the kept list when HEAD has not moved, the kept list plus the
// commits made since, or a walk of the whole history. The result is newest first, and empty
// without an error when there is no commit yet. path and currentTitle change on the way, as the
// page is followed back through its renames.
QVector<PageVersion> GitRepository::versions(const QString &title, QString *error) const
{
    QVector<PageVersion> found;
    git_oid head;
    if (!repo || git_reference_name_to_id(&head, repo, "HEAD") != 0)
        return found;
    const QByteArray startPath = pathOf(title);
    QByteArray path = startPath;
    QString currentTitle = title;
    // The page's blob in a commit, looked up once: each commit is also its child's parent.
    using Entry = VersionEntry;
    VersionEntries entries;
    KeptVersions kept;
    const QString cacheFile = versionCacheFile(repo, path);
    loadVersionCache(cacheFile, &entries, &kept);
    if (kept.valid && git_oid_equal(&kept.head, &head))
        return withSizeChanges(kept.versions);
    git_odb *odb = nullptr;
    git_repository_odb(&odb, repo);
    const std::unique_ptr<git_odb, git::Freer<git_odb, git_odb_free>> odbHolder(odb);
    // The key uses the present value of path, so after a rename the same commit is looked up anew
    // under the other name. A commit that cannot be looked up counts as absent but is not cached,
    // so a later call tries again.
    auto entryAt = [&](const git_oid *commitId) {
        const QByteArray key =
            QByteArray(reinterpret_cast<const char *>(commitId->id), GIT_OID_RAWSZ) + path;
        const auto found = entries.constFind(key);
        if (found != entries.constEnd())
            return *found;
        Entry entry;
        git_commit *raw = nullptr;
        if (!odb || git_commit_lookup(&raw, repo, commitId) != 0)
            return entry;
        Commit commit(raw);
        entry.present = rawBlobAt(odb, git_commit_tree_id(raw), path, &entry.id);
        entries.insert(key, entry);
        return entry;
    };
    // Adds the commit's version of the page, if it made one, and follows a rename.
    auto examine = [&](const git_oid &id, git_commit *rawCommit) {
        // A copy, because the calls of entryAt for the parents insert into entries and could move
        // what a reference points to. blob refers into this copy.
        const Entry here = entryAt(&id);
        const bool present = here.present;
        const git_oid &blob = here.id;
        const unsigned parents = git_commit_parentcount(rawCommit);
        bool sameAsAParent = false;
        bool inAParent = false;
        // Stops at the first parent with the page in the same state. A merge that took the page
        // from one side is thus no version of it, while one that differs from all its parents is.
        for (unsigned p = 0; p < parents && !sameAsAParent; ++p) {
            const Entry there = entryAt(git_commit_parent_id(rawCommit, p));
            inAParent = inAParent || there.present;
            sameAsAParent =
                there.present == present && (!present || git_oid_equal(&blob, &there.id));
        }
        // A commit without parents has nothing to compare with: it is a version exactly when it
        // holds the page.
        if (parents == 0 ? !present : sameAsAParent)
            return;
        if (!present && !inAParent)
            return;

        PageVersion version;
        version.commit = hexOf(&id);
        version.time = git_commit_time(rawCommit);
        version.offsetMinutes = git_commit_time_offset(rawCommit);
        const git_signature *signature = git_commit_author(rawCommit);
        version.author = QString::fromUtf8(signature->name);
        version.email = QString::fromUtf8(signature->email);
        version.machine = machineOfMessage(git_commit_message(rawCommit));
        version.title = currentTitle;
        version.deleted = !present;
        if (present && here.size >= 0) {
            version.size = here.size;
        } else if (present && odb) {
            size_t size = 0;
            git_object_t type;
            if (git_odb_read_header(&size, &type, odb, &blob) == 0) {
                version.size = qint64(size);
                // Stored under the key that entryAt used, which holds because path changes only
                // further down. The size then goes into the cache file with the entry.
                entries[QByteArray(reinterpret_cast<const char *>(id.id), GIT_OID_RAWSZ) + path]
                    .size = version.size;
            }
        }
        found.append(version);

        // A page that appears in this commit may have come from another title.
        if (present && parents > 0 && !inAParent) {
            git_commit *rawParent = nullptr;
            if (git_commit_parent(&rawParent, rawCommit, 0) != 0)
                return;
            Commit parent(rawParent);
            const Tree parentTree = treeOf(rawParent);
            const Tree tree = treeOf(rawCommit);
            git_diff *rawDiff = nullptr;
            git_diff_options options = GIT_DIFF_OPTIONS_INIT;
            options.flags = GIT_DIFF_SKIP_BINARY_CHECK;
            if (git_diff_tree_to_tree(&rawDiff, repo, parentTree.get(), tree.get(), &options) != 0)
                return;
            Diff diff(rawDiff);
            git_diff_find_options similar = GIT_DIFF_FIND_OPTIONS_INIT;
            // Pairs a deleted file with an added one of similar content. Copies are not asked for,
            // so a page made from another that still exists does not take over its history.
            similar.flags = GIT_DIFF_FIND_RENAMES;
            if (git_diff_find_similar(rawDiff, &similar) != 0)
                return;
            const size_t deltas = git_diff_num_deltas(rawDiff);
            for (size_t d = 0; d < deltas; ++d) {
                const git_diff_delta *delta = git_diff_get_delta(rawDiff, d);
                if (delta->status == GIT_DELTA_RENAMED && path == delta->new_file.path) {
                    const QString before = titleOf(delta->old_file.path);
                    // An empty title means that the file came from outside the wiki's pages; the
                    // path then stays as it is.
                    if (!before.isEmpty()) {
                        // Commits examined after this one are read under the former name. If
                        // commit 5 renames A to B, its version bears the title B, and those of
                        // commit 4 and before bear A.
                        path = delta->old_file.path;
                        currentTitle = before;
                    }
                    break;
                }
            }
        }
    };

    // Commits of one parent each on top of the last read come first in the walk, and only
    // them need a look: the versions before are those the last read found.
    bool done = false;
    // Goes from HEAD down to the kept head: with HEAD at C5 and the kept head at C3, the chain is
    // C5, C4, and C3 is already covered. A merge gives up, as it may bring in commits that the
    // last read has not seen; so does a first commit, which is met when the kept head is no longer
    // in the history.
    if (kept.valid) {
        std::vector<Commit> chain;
        git_oid at = head;
        bool reached = true;
        while (!git_oid_equal(&at, &kept.head)) {
            git_commit *raw = nullptr;
            if (git_commit_lookup(&raw, repo, &at) != 0) {
                reached = false;
                break;
            }
            chain.emplace_back(raw);
            if (git_commit_parentcount(raw) != 1) {
                reached = false;
                break;
            }
            git_oid_cpy(&at, git_commit_parent_id(raw, 0));
        }
        if (reached) {
            for (const Commit &commit : chain)
                examine(*git_commit_id(commit.get()), commit.get());
            // If a commit of the chain renamed the page, the older ones must be read under its
            // former name, while the kept versions were found under the present one.
            done = path == startPath;
            if (done) {
                found += kept.versions;
            } else {
                // The full walk starts at HEAD again, so the versions of the chain would come
                // twice, and path and title must be those of the start. The entries found stay
                // useful.
                found.clear();
                path = startPath;
                currentTitle = title;
            }
        }
    }
    if (!done) {
        Walk walk = walkFromHead(repo, error);
        if (!walk)
            return found;
        git_oid id;
        while (git_revwalk_next(&id, walk.get()) == 0) {
            git_commit *rawCommit = nullptr;
            if (git_commit_lookup(&rawCommit, repo, &id) != 0)
                continue;
            Commit commit(rawCommit);
            examine(id, rawCommit);
        }
    }
    // cacheFile was named before any rename was followed, so the next call with this title finds
    // it.
    saveVersionCache(cacheFile, entries, head, found);
    return withSizeChanges(found);
}

// The title must be the one the page had in that commit, as PageVersion holds it, because renames
// are not followed here. The bytes are the blob's own, without the conversions of GitFilters, and
// are left empty on failure.
bool GitRepository::readVersion(const QByteArray &commitId, const QString &title, QByteArray *bytes,
                                QString *error) const
{
    bytes->clear();
    git_oid id;
    git_commit *rawCommit = nullptr;
    int code = repo ? git_oid_fromstr(&id, commitId.constData()) : GIT_ERROR;
    if (code == 0)
        code = git_commit_lookup(&rawCommit, repo, &id);
    Commit commit(rawCommit);
    git_oid blobId;
    const Tree tree = code == 0 ? treeOf(rawCommit) : Tree();
    // A malformed id, an unknown commit and a page absent from it all give the same message.
    if (code != 0 || !tree || !blobAt(tree.get(), pathOf(title).constData(), &blobId)) {
        if (error)
            *error = QStringLiteral("cette version de la page « ") + title +
                     QStringLiteral(" » est introuvable dans l'historique");
        return false;
    }
    git_blob *rawBlob = nullptr;
    code = git_blob_lookup(&rawBlob, repo, &blobId);
    if (code != 0) {
        if (error)
            *error = lastError(QStringLiteral("lecture de la version impossible"), code);
        return false;
    }
    Blob blob(rawBlob);
    *bytes = QByteArray(static_cast<const char *>(git_blob_rawcontent(rawBlob)),
                        int(git_blob_rawsize(rawBlob)));
    return true;
}

// Compares each commit of one parent with that parent, newest first, so the first deletion met for
// a title is its latest. Pages that exist in the folder are left out.
QVector<DeletedPage> GitRepository::deletedPages(QString *error) const
{
    QVector<DeletedPage> found;
    if (!repo || !hasCommits())
        return found;
    Walk walk = walkFromHead(repo, error);
    if (!walk)
        return found;
    git_revwalk *rawWalk = walk.get();
    const PageStore store(folder);
    QSet<QString> seen;
    git_oid id;
    char *prefix = pathPrefix.isEmpty() ? nullptr : const_cast<char *>(pathPrefix.constData());
    while (git_revwalk_next(&id, rawWalk) == 0) {
        git_commit *rawCommit = nullptr;
        if (git_commit_lookup(&rawCommit, repo, &id) != 0)
            continue;
        Commit commit(rawCommit);
        // A first commit deletes nothing, and a deletion made on a merged branch is met in the
        // commit of that branch.
        if (git_commit_parentcount(rawCommit) != 1)
            continue;
        git_commit *rawParent = nullptr;
        if (git_commit_parent(&rawParent, rawCommit, 0) != 0)
            continue;
        Commit parent(rawParent);
        const Tree tree = treeOf(rawCommit);
        const Tree parentTree = treeOf(rawParent);
        git_diff_options options = GIT_DIFF_OPTIONS_INIT;
        options.flags = GIT_DIFF_SKIP_BINARY_CHECK;
        if (prefix) {
            options.pathspec.strings = &prefix;
            options.pathspec.count = 1;
        }
        git_diff *rawDiff = nullptr;
        if (git_diff_tree_to_tree(&rawDiff, repo, parentTree.get(), tree.get(), &options) != 0)
            continue;
        Diff diff(rawDiff);
        const size_t deltas = git_diff_num_deltas(rawDiff);
        for (size_t d = 0; d < deltas; ++d) {
            const git_diff_delta *delta = git_diff_get_delta(rawDiff, d);
            // Renames are not searched for here, so one comes as a deletion and an addition, and
            // the former title of a renamed page is listed too.
            if (delta->status != GIT_DELTA_DELETED)
                continue;
            const QString title = titleOf(delta->old_file.path);
            if (title.isEmpty() || seen.contains(title))
                continue;
            // Marked before the folder is checked, so that the older deletions of a page that
            // exists again are passed over without another check.
            seen.insert(title);
            if (store.stampOf(title).exists)
                continue;
            DeletedPage page;
            page.title = title;
            page.deletedIn = hexOf(&id);
            // The parent still holds the page, so readVersion with this id and the title gives
            // back its last content.
            page.lastVersion = hexOf(git_commit_id(rawParent));
            page.time = git_commit_time(rawCommit);
            page.author = QString::fromUtf8(git_commit_author(rawCommit)->name);
            found.append(page);
        }
    }
    return found;
}

// Takes the name and email from the configuration that applies in the folder, or from the user's
// own when no repository opens there. What is missing comes from the system account: the login
// "user" on the machine "host" gives "user@host". The machine is set first because that address
// needs it.
GitAuthor GitRepository::defaultAuthor(const QString &wikiDir)
{
    git_libgit2_init();
    GitAuthor author;
    author.machine = machineName();
    git_repository *repository = nullptr;
    git_config *rawConfig = nullptr;
    if (git_repository_open_ext(&repository, QFile::encodeName(wikiDir).constData(), 0, nullptr) ==
        0) {
        git_repository_config_snapshot(&rawConfig, repository);
        git_repository_free(repository);
    } else {
        git_config *config = nullptr;
        if (git_config_open_default(&config) == 0) {
            git_config_snapshot(&rawConfig, config);
            git_config_free(config);
        }
    }
    Config config(rawConfig);
    author.name = configString(rawConfig, "user.name");
    author.email = configString(rawConfig, "user.email");
    if (author.name.isEmpty())
        author.name = userName();
    if (author.email.isEmpty())
        author.email = loginName() + QLatin1Char('@') + author.machine;
    git_libgit2_shutdown();
    return author;
}

// Empty both when no repository opens and when it has no remote of that name; the caller cannot
// tell the two apart.
QString GitRepository::remoteUrl(const QString &wikiDir, const QString &name)
{
    git_libgit2_init();
    QString url;
    git_repository *repository = nullptr;
    if (git_repository_open_ext(&repository, QFile::encodeName(wikiDir).constData(), 0, nullptr) ==
        0) {
        git_remote *remote = nullptr;
        if (git_remote_lookup(&remote, repository, name.toUtf8().constData()) == 0) {
            // The URL belongs to the remote, so it is copied before the remote is freed.
            url = QString::fromUtf8(git_remote_url(remote));
            git_remote_free(remote);
        }
        git_repository_free(repository);
    }
    git_libgit2_shutdown();
    return url;
}

// Not empty even when the host has no name, since commitIndex leaves out the machine's line when
// the name is empty.
QString GitRepository::machineName()
{
    const QString host = QSysInfo::machineHostName();
    return host.isEmpty() ? QStringLiteral("machine") : host;
}

// Up to three titles are quoted, more are counted: two give "Pluvo : « A », « B »" and five give
// "Pluvo : 5 pages".
QString GitRepository::messageFor(const QStringList &titles)
{
    if (titles.size() == 1)
        return QStringLiteral("Pluvo : « ") + titles.first() + QStringLiteral(" »");
    if (titles.size() <= 3) {
        QStringList quoted;
        for (const QString &title : titles)
            quoted << QStringLiteral("« ") + title + QStringLiteral(" »");
        return QStringLiteral("Pluvo : ") + quoted.join(QStringLiteral(", "));
    }
    return QStringLiteral("Pluvo : %1 pages").arg(titles.size());
}

// Takes the first mark that starts a line and passes over one inside a line: "see Pluvo-Machine:
// x" followed by the line "Pluvo-Machine: host" gives "host". Empty when there is none.
QString GitRepository::machineOfMessage(const char *message)
{
    if (!message)
        return QString();
    const char *at = std::strstr(message, machineTrailer);
    while (at && at != message && at[-1] != '\n')
        at = std::strstr(at + 1, machineTrailer);
    if (!at)
        return QString();
    // sizeof counts the closing NUL of the array, hence the minus one. When no newline follows,
    // the name runs to the end of the message.
    at += sizeof machineTrailer - 1;
    const char *end = std::strchr(at, '\n');
    return QString::fromUtf8(at, end ? int(end - at) : int(std::strlen(at))).trimmed();
}

// To be called right after the call that failed, before another libgit2 call can replace its last
// error. A lock gets a message of its own, decided by the code; otherwise the class of the error
// follows what was being done, with libgit2's detail at the end if there is one.
QString GitRepository::lastError(const QString &doing, int code)
{
    const git_error *error = git_error_last();
    QString detail = SyncMessages::lastErrorDetail();
    if (!detail.isEmpty())
        detail.prepend(QLatin1Char(' '));
    if (code == GIT_ELOCKED)
        return doing + QStringLiteral(" : le dépôt est verrouillé par un autre programme") + detail;
    return doing + QStringLiteral(" : ") +
           SyncMessages::errorClassName(error ? error->klass : GIT_ERROR_NONE) + detail;
}
