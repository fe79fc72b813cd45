#pragma once

#include <QByteArray>

struct git_oid;
struct git_repository;

// Git's conversions of a file between the folder and the repository, as the attributes
// (.gitattributes, info/attributes) and the configuration set them for its path: line endings
// (`text`, `eol`, `-text`, `text=auto`, core.autocrlf) and the other filters libgit2 knows.
// The sync compares, writes and commits pages through them, as git itself would.
namespace GitFilters {

// The bytes git stores for a file of the folder at path holding bytes (its "clean" form),
// attributes read as git add reads them. False, with the libgit2 error set, when a filter
// fails.
bool toRepository(git_repository *repo, const QByteArray &path, const QByteArray &bytes,
                  QByteArray *stored);

// The blob id git would give the file of the folder at path holding bytes.
bool blobIdOf(git_repository *repo, const QByteArray &path, const QByteArray &bytes, git_oid *id);

// The bytes of the blob id as git writes them into the folder at path (its "smudged" form),
// attributes read from the commit attributesFrom when it is given (the version being written,
// whose .gitattributes may not be in the folder yet), else from the folder and HEAD.
bool toFolder(git_repository *repo, const git_oid *id, const QByteArray &path,
              const git_oid *attributesFrom, QByteArray *bytes);

} // namespace GitFilters
