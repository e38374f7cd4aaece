#pragma once

// Where a path leads on Linux, found as the kernel would find it for this user: the folder the
// file is in, open, and its name there, so that what was checked is what is written.

#include <sys/stat.h>

#include <optional>
#include <string>

#include "base/Result.h"
#include "base/linux/PosixFiles.h"

namespace yokudeki {

// Where a path leads once the symbolic links at its end are followed: its folder, open, and the
// name there, with what the name holds now (not following a link), if anything.
struct Destination {
  UniqueFd folder;
  std::string name;
  std::string shown;  // the path of that name, for messages
  bool exists = false;
  bool kernel_link = false;  // a link of /proc's, which only the kernel can follow
  struct stat status {};
};

// Follows the symbolic links at the end of `path`, as the kernel would for this user, to the
// name the file is to have, which need not exist yet. A link that another user owns in a shared
// folder is not followed (see Protected): that is a failure naming it.
[[nodiscard]] Result<Destination> Resolve(const std::string& path);

// True for a folder that everybody may write and only owners may delete from, such as /tmp.
bool Shared(const struct stat& folder);

// True where the kernel's protection of shared folders keeps this user from following `link`
// (fs.protected_symlinks), or from opening `file` to write (fs.protected_regular and
// fs.protected_fifos), in `folder`: there only the folder's owner and the entry's own may.
bool Protected(const struct stat& folder, const struct stat& entry);

// The number of this process's own descriptor that `destination` is: a name in the folder of
// its descriptors (/proc/self/fd, /proc/thread-self/fd, however it was reached), open or not.
// Nullopt for anything else, another process's descriptors included.
std::optional<int> OwnDescriptor(const Destination& destination);

// What a name ending in a slash (`path`, relative to `folder`) means: a folder, which is not
// what a picture can be; or, where there is none, the reason.
Failure FolderNameFailure(int folder, const std::string& path);

}  // namespace yokudeki
