// Replacing a file on Linux: a temporary file beside the target, given the target's name at the
// end, all through the descriptor of the target's folder, so that what was checked is what is
// written.

#include "base/FileReplacement.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>

#include "base/Quote.h"
#include "base/Translation.h"
#include "base/linux/Destination.h"
#include "base/linux/PosixFiles.h"
#include "base/linux/TemporaryFile.h"

namespace yokudeki {

namespace {

// Writes `bytes` over what the open `file` holds, from its start.
Outcome WriteOver(const UniqueFd& file, std::string_view bytes) {
  if (!file) return SystemFailure(errno);
  struct stat status {};
  if (fstat(file.Get(), &status) == 0 && S_ISREG(status.st_mode) && ftruncate(file.Get(), 0) != 0) {
    return SystemFailure(errno);
  }
  return WriteAll(file.Get(), bytes);
}

// Writes `bytes` over the open `file` and closes it: how cp writes a file that is there, which
// keeps its owner, group, permissions, access lists and other links.
Outcome WriteOverAndClose(UniqueFd& file, std::string_view bytes) {
  Outcome written = WriteOver(file, bytes);
  if (written.Ok() && file.Reset() != 0) return SystemFailure(errno);
  return written;
}

// Writes into what is not to be replaced: a pipe or a device, where there is nothing to replace
// and replacing it would be wrong, or what a link of /proc's leads to (a file there is cut to
// nothing first by WriteOver).
Outcome WriteInPlace(const Destination& destination, std::string_view bytes) {
  const int no_follow = destination.kernel_link ? 0 : O_NOFOLLOW;
  UniqueFd file(openat(destination.folder.Get(), destination.name.c_str(),
                       O_WRONLY | O_NOCTTY | O_CLOEXEC | no_follow));
  return WriteOverAndClose(file, bytes);
}

// Gives the new file `descriptor` the owner and group of the `old` one, as far as this process
// may: true when it has both. An ordinary user may not give a file away, and fchown then fails
// whole, group and all; the group alone is one of theirs to give where they belong to it.
bool TakeOwnerAndGroup(int descriptor, const struct stat& old) {
  if (fchown(descriptor, old.st_uid, old.st_gid) == 0) return true;
  struct stat now {};
  return fchown(descriptor, static_cast<uid_t>(-1), old.st_gid) == 0 &&
         fstat(descriptor, &now) == 0 && now.st_uid == old.st_uid && now.st_gid == old.st_gid;
}

// True when the open `file` carries an access list beyond its permissions, which a new file
// would not have.
bool HasAccessList(int file) { return fgetxattr(file, "system.posix_acl_access", nullptr, 0) > 0; }

// The errors of making a file in a folder that say no file can be made there at all, where a
// file that is there may still be written (as in a folder of /proc).
bool NoNewFilesThere(int error) { return error == EACCES || error == EPERM || error == ENOENT; }

}  // namespace

Outcome ReplaceWholeFile(const std::string& path, std::string_view bytes) {
  if (path.ends_with('/')) return FolderNameFailure(AT_FDCWD, path);
  Result<Destination> resolved = Resolve(path);
  if (!resolved.Ok()) return resolved.Why();
  const Destination& target = *resolved;
  const int folder = target.folder.Get();
  // One of our own descriptors is written where it stands, never opened again and cut short.
  if (const std::optional<int> own = OwnDescriptor(target)) return WriteAll(*own, bytes);
  if (target.kernel_link) return WriteInPlace(target, bytes);
  if (target.exists && S_ISDIR(target.status.st_mode)) return SystemFailure(EISDIR);
  if (target.exists && (S_ISREG(target.status.st_mode) || S_ISFIFO(target.status.st_mode))) {
    struct stat folder_status {};
    if (fstat(folder, &folder_status) != 0) return SystemFailure(errno);
    if (Protected(folder_status, target.status)) {
      return Failure{Format(_("not writing to %s, which another user owns in a shared folder"),
                            Quoted(target.shown).c_str())};
    }
  }
  if (target.exists && !S_ISREG(target.status.st_mode)) return WriteInPlace(target, bytes);

  // Replace only what we may write, as a redirection would: the kernel's own answer, which also
  // covers what permissions alone do not say (a read-only mount, a file of /proc).
  UniqueFd existing;
  if (target.exists) {
    existing = UniqueFd(openat(folder, target.name.c_str(),
                               O_WRONLY | O_NONBLOCK | O_NOCTTY | O_NOFOLLOW | O_CLOEXEC));
    if (!existing) return SystemFailure(errno);
  }
  Result<std::unique_ptr<TemporaryFile>> made = TemporaryFile::Make(folder, 0666);
  // A file we may write in a folder where no file may be made: written in place, as cp and a
  // shell's redirection would, since replacing it whole is impossible there.
  if (existing && NoNewFilesThere(made.Code())) return WriteOverAndClose(existing, bytes);
  if (!made.Ok()) return made.Why();
  TemporaryFile& temporary = *made.Value();
  const int descriptor = temporary.Descriptor();
  if (target.exists) {
    // The new file takes the old one's place only as the old one was: the same owner, group
    // and permissions. Where this process cannot give it the owner or the group (a file of
    // another user that a group lets us write), or the old file has an access list, it is
    // written in place, as cp would write it: never handed to another group or made readable
    // by others.
    if (!TakeOwnerAndGroup(descriptor, target.status) || HasAccessList(existing.Get())) {
      made.Value().reset();
      return WriteOverAndClose(existing, bytes);
    }
    if (fchmod(descriptor, target.status.st_mode & 07777) != 0) return SystemFailure(errno);
  }
  Outcome written = WriteAll(descriptor, bytes);
  if (written.Ok() && fsync(descriptor) != 0) written = SystemFailure(errno);
  if (Outcome closed = temporary.Close(); written.Ok()) written = closed;
  if (!written.Ok()) return written;
  return temporary.RenameTo(target.name);
}

std::optional<int> OwnDescriptorAt(const std::string& path) {
  const Result<Destination> resolved = Resolve(path);
  return resolved.Ok() ? OwnDescriptor(*resolved) : std::nullopt;
}

}  // namespace yokudeki
