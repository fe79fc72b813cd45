/*
 * Runs page bytes through the filters libgit2 finds for a path, in both directions. Toward the
 * repository, blobIdOf hashes the result of toRepository without storing a blob; toward the
 * folder, toFolder starts from a stored blob. Filtered bytes leave libgit2's buffer through take,
 * and the caller's byte array is set only on success.
 */
#include "history/gitfilters.h"

#include "history/gitobjects.h"

namespace GitFilters {

namespace {

// Copies the bytes before the buffer is freed, so the result does not depend on libgit2's memory.
QByteArray take(git_buf *buffer)
{
    QByteArray bytes(buffer->ptr, int(buffer->size));
    git_buf_dispose(buffer);
    return bytes;
}

} // namespace

bool toRepository(git_repository *repo, const QByteArray &path, const QByteArray &bytes,
                  QByteArray *stored)
{
    git_filter_list *filters = nullptr;
    if (git_filter_list_load(&filters, repo, nullptr, path.constData(), GIT_FILTER_TO_ODB,
                             GIT_FILTER_DEFAULT) != 0)
        return false;
    // Success with a null list means that no filter applies to the path: the bytes go in as they
    // are.
    if (!filters) {
        *stored = bytes;
        return true;
    }
    git_buf buffer = GIT_BUF_INIT;
    const int code =
        git_filter_list_apply_to_buffer(&buffer, filters, bytes.constData(), size_t(bytes.size()));
    git_filter_list_free(filters);
    if (code != 0) {
        git_buf_dispose(&buffer);
        return false;
    }
    *stored = take(&buffer);
    return true;
}

bool blobIdOf(git_repository *repo, const QByteArray &path, const QByteArray &bytes, git_oid *id)
{
    QByteArray stored;
    return toRepository(repo, path, bytes, &stored) &&
           git_odb_hash(id, stored.constData(), size_t(stored.size()), GIT_OBJECT_BLOB) == 0;
}

bool toFolder(git_repository *repo, const git_oid *id, const QByteArray &path,
              const git_oid *attributesFrom, QByteArray *bytes)
{
    git_blob *raw = nullptr;
    if (git_blob_lookup(&raw, repo, id) != 0)
        return false;
    git::Blob blob(raw);
    git_blob_filter_options options = GIT_BLOB_FILTER_OPTIONS_INIT;
    // The filters themselves tell text from binary, as a checkout does (`text` converts any
    // file, `text=auto` only text).
    options.flags = 0;
    if (attributesFrom) {
        options.flags |= GIT_BLOB_FILTER_ATTRIBUTES_FROM_COMMIT;
        // The options hold the id itself, not a pointer to it.
        git_oid_cpy(&options.attr_commit_id, attributesFrom);
    }
    git_buf buffer = GIT_BUF_INIT;
    if (git_blob_filter(&buffer, raw, path.constData(), &options) != 0) {
        git_buf_dispose(&buffer);
        return false;
    }
    *bytes = take(&buffer);
    return true;
}

} // namespace GitFilters
