/*
 * Gives each libgit2 handle a unique pointer that calls its own free function, so that an early
 * return leaks nothing. A function of libgit2 fills a raw pointer, which is then handed to the
 * holder. From there the raw pointer may still be used, but it must not be freed by hand.
 */
#pragma once

#include <git2.h>

#include <memory>

// libgit2's objects held by unique pointers that free them (the history's own use only).
namespace git {

// The free function is part of the type, so the holder stores no pointer to it. std::unique_ptr
// skips the call when it holds null, as after a failed lookup.
template <typename T, void (*Free)(T *)> struct Freer
{
    void operator()(T *p) const { Free(p); }
};

using Blob = std::unique_ptr<git_blob, Freer<git_blob, git_blob_free>>;
using Commit = std::unique_ptr<git_commit, Freer<git_commit, git_commit_free>>;
using Config = std::unique_ptr<git_config, Freer<git_config, git_config_free>>;
using Diff = std::unique_ptr<git_diff, Freer<git_diff, git_diff_free>>;
using Index = std::unique_ptr<git_index, Freer<git_index, git_index_free>>;
using Odb = std::unique_ptr<git_odb, Freer<git_odb, git_odb_free>>;
using PackBuilder = std::unique_ptr<git_packbuilder, Freer<git_packbuilder, git_packbuilder_free>>;
using Reference = std::unique_ptr<git_reference, Freer<git_reference, git_reference_free>>;
using Remote = std::unique_ptr<git_remote, Freer<git_remote, git_remote_free>>;
using Repository = std::unique_ptr<git_repository, Freer<git_repository, git_repository_free>>;
using Signature = std::unique_ptr<git_signature, Freer<git_signature, git_signature_free>>;
using StatusList = std::unique_ptr<git_status_list, Freer<git_status_list, git_status_list_free>>;
using Tree = std::unique_ptr<git_tree, Freer<git_tree, git_tree_free>>;
using TreeEntry = std::unique_ptr<git_tree_entry, Freer<git_tree_entry, git_tree_entry_free>>;
using Walk = std::unique_ptr<git_revwalk, Freer<git_revwalk, git_revwalk_free>>;

} // namespace git
