// Replacing a file on Linux: a temporary file beside the target, given the target's name at the
// end, all through the descriptor of the target's folder, so that what was checked is what is
// written.

#include "base/FileReplacement.h"

#include <fcntl.h>
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <utility>

#include "base/Quote.h"
#include "base/Translation.h"
#include "base/posix/PosixFiles.h"
#include "base/posix/TemporaryFile.h"

namespace {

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

// `path` as its folder ("." for none) and its last name.
std::pair<std::string, std::string> Split(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return {".", path};
  return {slash == 0 ? "/" : path.substr(0, slash), path.substr(slash + 1)};
}

// True for a folder that everybody may write and only owners may delete from, such as /tmp.
bool Shared(const struct stat& folder) {
  return (folder.st_mode & S_ISVTX) && (folder.st_mode & S_IWOTH);
}

// True where the kernel's protection of shared folders keeps this user from following `link`
// (fs.protected_symlinks), or from opening `file` to write (fs.protected_regular and
// fs.protected_fifos), in `folder`: there only the folder's owner and the entry's own may.
// Otherwise anyone could point a name another user is about to write at that user's files, or
// leave a file there that the other user then writes for them to read or change. The program
// follows links and replaces files itself, so it applies the rule itself, whatever the setting.
bool Protected(const struct stat& folder, const struct stat& entry) {
  return Shared(folder) && entry.st_uid != geteuid() && entry.st_uid != folder.st_uid;
}

// The path of `name` in the open `folder`, for a message: the folder as the kernel names it,
// where /proc tells.
std::string PathIn(int folder, const std::string& name) {
  char path[PATH_MAX];
  const std::string link = "/proc/self/fd/" + std::to_string(folder);
  const ssize_t length = readlink(link.c_str(), path, sizeof path);
  if (length <= 0 || length == static_cast<ssize_t>(sizeof path)) return name;
  const std::string folder_path(path, static_cast<std::size_t>(length));
  return folder_path == "/" ? "/" + name : folder_path + "/" + name;
}

// What a name ending in a slash (`path`, relative to `folder`) means: a folder, which is not
// what a picture can be; or, where there is none, the reason.
Failure FolderNameFailure(int folder, const std::string& path) {
  struct stat status {};
  if (fstatat(folder, path.c_str(), &status, 0) != 0) return SystemFailure(errno);
  return SystemFailure(S_ISDIR(status.st_mode) ? EISDIR : ENOTDIR);
}

bool OnProc(int folder) {
  struct statfs file_system {};
  return fstatfs(folder, &file_system) == 0 && file_system.f_type == PROC_SUPER_MAGIC;
}

// Follows the symbolic links at the end of `path`, as the kernel would for this user, to the
// name the file is to have, which need not exist yet. Each link's target is taken from the
// link's own folder, open, so that no path grows as links lead on.
Result<Destination> Resolve(const std::string& path) {
  std::pair<std::string, std::string> place = Split(path);  // a folder, and a name in it
  Destination destination;
  destination.folder = UniqueFd(open(place.first.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
  destination.shown = path;
  for (int hops = 0; hops <= 40; ++hops) {
    if (!destination.folder) return SystemFailure(errno);
    const int folder = destination.folder.Get();
    destination.name = std::move(place.second);
    if (fstatat(folder, destination.name.c_str(), &destination.status, AT_SYMLINK_NOFOLLOW) != 0) {
      if (errno != ENOENT) return SystemFailure(errno);
      return destination;
    }
    destination.exists = true;
    if (!S_ISLNK(destination.status.st_mode)) return destination;
    // /dev/stdout leads to /proc/self/fd/1, whose "target" (pipe:[…]) is no path at all.
    destination.kernel_link = OnProc(folder);
    if (destination.kernel_link) return destination;
    struct stat folder_status {};
    if (fstat(folder, &folder_status) != 0) return SystemFailure(errno);
    if (Protected(folder_status, destination.status)) {
      return Failure{Format(_("not following the symbolic link %s, which another user owns in a "
                              "shared folder"),
                            Quoted(destination.shown).c_str())};
    }
    std::string target(static_cast<std::size_t>(PATH_MAX), '\0');
    const ssize_t length =
        readlinkat(folder, destination.name.c_str(), target.data(), target.size());
    if (length < 0) return SystemFailure(errno);
    target.resize(static_cast<std::size_t>(length));
    if (target.ends_with('/')) return FolderNameFailure(folder, target);
    place = Split(target);
    destination.exists = false;
    destination.folder =
        UniqueFd(openat(folder, place.first.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (destination.folder) destination.shown = PathIn(destination.folder.Get(), place.second);
  }
  return SystemFailure(ELOOP);
}

// Writes `bytes` over what the open `file` holds, from its start.
Outcome WriteOver(const UniqueFd& file, std::string_view bytes) {
  if (!file) return SystemFailure(errno);
  struct stat status {};
  if (fstat(file.Get(), &status) == 0 && S_ISREG(status.st_mode) && ftruncate(file.Get(), 0) != 0) {
    return SystemFailure(errno);
  }
  return WriteAll(file.Get(), bytes);
}

// Writes into what is not to be replaced: a pipe or a device, where there is nothing to replace
// and replacing it would be wrong, or what a link of /proc's leads to (a file there is cut to
// nothing first by WriteOver).
Outcome WriteInPlace(const Destination& destination, std::string_view bytes) {
  const int no_follow = destination.kernel_link ? 0 : O_NOFOLLOW;
  UniqueFd file(openat(destination.folder.Get(), destination.name.c_str(),
                       O_WRONLY | O_NOCTTY | O_CLOEXEC | no_follow));
  Outcome written = WriteOver(file, bytes);
  if (written.Ok() && file.Reset() != 0) return SystemFailure(errno);
  return written;
}

// The errors of making a file in a folder that say no file can be made there at all, where a
// file that is there may still be written (as in a folder of /proc).
bool NoNewFilesThere(int error) { return error == EACCES || error == EPERM || error == ENOENT; }

}  // namespace

Outcome ReplaceWholeFile(const std::string& path, std::string_view bytes) {
  if (path.ends_with('/')) return FolderNameFailure(AT_FDCWD, path);
  Result<Destination> resolved = Resolve(path);
  if (!resolved.Ok()) return Failure{resolved.Error()};
  const Destination& target = *resolved;
  const int folder = target.folder.Get();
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
  if (existing && NoNewFilesThere(made.Code())) {
    Outcome written = WriteOver(existing, bytes);
    if (written.Ok() && existing.Reset() != 0) return SystemFailure(errno);
    return written;
  }
  if (!made.Ok()) return Failure{made.Error(), made.Code()};
  TemporaryFile& temporary = *made.Value();
  const int descriptor = temporary.Descriptor();
  if (target.exists) {
    // The new file takes the old one's place: its owner where we may give it, and always its
    // permissions, without which it is not put in place.
    [[maybe_unused]] const int ignored =
        fchown(descriptor, target.status.st_uid, target.status.st_gid);
    if (fchmod(descriptor, target.status.st_mode & 07777) != 0) return SystemFailure(errno);
  }
  Outcome written = WriteAll(descriptor, bytes);
  if (written.Ok() && fsync(descriptor) != 0) written = SystemFailure(errno);
  if (Outcome closed = temporary.Close(); written.Ok()) written = closed;
  if (!written.Ok()) return written;
  return temporary.RenameTo(target.name);
}
