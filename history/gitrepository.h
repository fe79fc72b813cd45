#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVector>

struct git_repository;

// Who makes a commit: the author's name and e-mail, and the machine it was made on (kept in
// the commit message, so that the history can tell the machines of one user apart).
struct GitAuthor
{
    QString name;
    QString email;
    QString machine;
};

// One version of a page: a commit that changed it.
struct PageVersion
{
    QByteArray commit; // hexadecimal id
    qint64 time = 0;   // seconds since the epoch
    int offsetMinutes = 0;
    QString author;
    QString email;
    QString machine;
    QString title;   // the page's title in that version (a renamed page had another one)
    qint64 size = 0; // bytes; 0 for a deletion
    qint64 sizeChange = 0;
    bool deleted = false;
};

// A page that is in the history but no longer in the wiki.
struct DeletedPage
{
    QString title;
    QByteArray deletedIn;   // the commit that removed it
    QByteArray lastVersion; // a commit that holds its last text
    qint64 time = 0;        // when it was removed
    QString author;
};

// The git repository of a wiki folder, through libgit2: the folder's own `.git`, or the
// repository of a work tree the folder is inside. Pages are the files of the wiki folder
// itself; their paths in the repository are prefix() + title.
//
// Nothing here rewrites the history: commits are only added on top of the current branch.
class GitRepository
{
public:
    GitRepository();
    ~GitRepository();
    GitRepository(const GitRepository &) = delete;
    GitRepository &operator=(const GitRepository &) = delete;

    // Opens the repository of the wiki folder: the one that holds it, or, when create is set
    // and there is none, a new one in the folder. A damaged or locked repository is reported
    // in error and left as it is.
    bool open(const QString &wikiDir, bool create, QString *error);
    bool isOpen() const { return repo != nullptr; }
    void close();

    const QString &wikiDir() const { return folder; }
    // The wiki folder's path inside the work tree: empty, or ending with "/".
    const QByteArray &prefix() const { return pathPrefix; }
    QByteArray pathOf(const QString &title) const;
    // The title of a path of the repository, empty when the path is not a page of the wiki.
    QString titleOf(const char *path) const;
    // The branch that HEAD names ("master", "main"...), even before the first commit.
    QString branch() const;
    // Whether the branch has a commit yet.
    bool hasCommits() const;

    // Commits the pages' files as they are now (a missing file is a deletion), on top of
    // HEAD's tree: nothing else the index holds (what the user staged) goes into the commit,
    // and it stays staged. committed tells whether there was anything to commit.
    bool commitPages(const QStringList &titles, const GitAuthor &author, const QString &message,
                     QString *error, bool *committed = nullptr);
    // Commits every page of the wiki folder that differs from the last commit: pages changed,
    // created or deleted by other programs too. titles receives their titles.
    bool commitChanges(const GitAuthor &author, QStringList *titles, QString *error);

    // The versions of a page, newest first, following it through renames where git can see
    // them.
    QVector<PageVersion> versions(const QString &title, QString *error) const;
    // The bytes of the page titled title in the commit.
    bool readVersion(const QByteArray &commit, const QString &title, QByteArray *bytes,
                     QString *error) const;
    // The pages removed from the wiki whose last text the history holds, newest removal first.
    QVector<DeletedPage> deletedPages(QString *error) const;

    git_repository *handle() const { return repo; }

    // The author for the wiki's commits when the settings name none: git's own configuration
    // (user.name, user.email), else the user's and the machine's names.
    static GitAuthor defaultAuthor(const QString &wikiDir);
    static QString machineName();
    // The URL of a remote of the repository that holds the wiki folder, empty without one.
    static QString remoteUrl(const QString &wikiDir, const QString &name);
    // The commit message of a save of the page: « Pluvo : « Titre » ».
    static QString messageFor(const QStringList &titles);
    // The machine a commit message names, empty when it names none.
    static QString machineOfMessage(const char *message);
    // A French text for the last libgit2 error, with what was being done.
    static QString lastError(const QString &doing, int code);

private:
    // Writes the index and commits the tree (a git_oid) on top of HEAD.
    bool commitIndex(void *index, const void *tree, const GitAuthor &author, const QString &message,
                     QString *error, bool *committed);

    git_repository *repo = nullptr;
    QString folder;
    QByteArray pathPrefix;
};
