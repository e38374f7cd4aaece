// Replacing a file on Linux: a temporary file beside the target, renamed over it at the end,
// all through the descriptor of the target's folder, so that what was checked is what is
// written.

#include "FileReplacement.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <utility>

#include "PosixFiles.h"
#include "Quote.h"
#include "TemporaryFile.h"
#include "Translation.h"

namespace {

// Where a path leads once the symbolic links at its end are followed: its folder, open, and the
// name there, with what the name holds now (not following a link), if anything.
struct Destination {
  UniqueFd folder;
  std::string name;
  bool exists = false;
  struct stat status {};
};

// `path` as its folder ("." for none) and its last name.
std::pair<std::string, std::string> Split(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return {".", path};
  return {slash == 0 ? "/" : path.substr(0, slash), path.substr(slash + 1)};
}

// True where the kernel's protection of shared folders (fs.protected_symlinks) keeps this user
// from following `link`, which lies in `folder`: in a folder that everybody may write and only
// owners may delete from, such as /tmp, a link is followed only by its owner or the folder's.
// Otherwise anyone could point a name another user is about to write at that user's files. The
// program follows these links itself, so it applies the rule itself, whatever the setting.
bool MayNotFollow(const struct stat& folder, const struct stat& link) {
  const bool shared = (folder.st_mode & S_ISVTX) && (folder.st_mode & S_IWOTH);
  return shared && link.st_uid != geteuid() && link.st_uid != folder.st_uid;
}

// Follows the symbolic links at the end of `path`, as the kernel would for this user, to the
// name the file is to have, which need not exist yet.
Result<Destination> Resolve(std::string path) {
  for (int hops = 0; hops <= 40; ++hops) {
    auto [folder_path, name] = Split(path);
    Destination destination;
    destination.folder = UniqueFd(open(folder_path.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (!destination.folder) return SystemFailure(errno);
    const int folder = destination.folder.Get();
    if (fstatat(folder, name.c_str(), &destination.status, AT_SYMLINK_NOFOLLOW) != 0) {
      if (errno != ENOENT) return SystemFailure(errno);
      destination.name = std::move(name);
      return destination;
    }
    if (!S_ISLNK(destination.status.st_mode)) {
      destination.exists = true;
      destination.name = std::move(name);
      return destination;
    }
    struct stat folder_status {};
    if (fstat(folder, &folder_status) != 0) return SystemFailure(errno);
    if (MayNotFollow(folder_status, destination.status)) {
      return Failure{Format(_("not following the symbolic link %s, which another user owns in a "
                              "shared folder"),
                            Quoted(path).c_str())};
    }
    std::string target(static_cast<std::size_t>(PATH_MAX), '\0');
    const ssize_t length = readlinkat(folder, name.c_str(), target.data(), target.size());
    if (length < 0) return SystemFailure(errno);
    target.resize(static_cast<std::size_t>(length));
    if (target.starts_with('/') || folder_path == ".") {
      path = std::move(target);
    } else {
      path = folder_path + "/" + target;
    }
  }
  return SystemFailure(ELOOP);
}

// Writes into a file that is not to be replaced: a pipe or a device, where there is nothing to
// replace and replacing it would be wrong, or a file in a folder that may not be written.
Outcome WriteInPlace(const Destination& destination, std::string_view bytes) {
  UniqueFd file(openat(destination.folder.Get(), destination.name.c_str(),
                       O_WRONLY | O_TRUNC | O_NOCTTY | O_NOFOLLOW | O_CLOEXEC));
  if (!file) return SystemFailure(errno);
  int error = WriteAll(file.Get(), bytes);
  if (file.Reset() != 0 && !error) error = errno;
  if (error) return SystemFailure(error);
  return {};
}

// What `-o name/` means: a folder to write into, which is not what a picture can be.
Outcome RefuseFolderName(const std::string& path) {
  struct stat status {};
  if (stat(path.c_str(), &status) != 0) return SystemFailure(errno);
  return SystemFailure(S_ISDIR(status.st_mode) ? EISDIR : ENOTDIR);
}

}  // namespace

Outcome ReplaceWholeFile(const std::string& path, std::string_view bytes) {
  if (path.ends_with('/')) return RefuseFolderName(path);
  Result<Destination> resolved = Resolve(path);
  if (!resolved.Ok()) return Failure{resolved.Error()};
  const Destination& target = *resolved;
  const int folder = target.folder.Get();
  if (target.exists && S_ISDIR(target.status.st_mode)) return SystemFailure(EISDIR);
  if (target.exists && !S_ISREG(target.status.st_mode)) return WriteInPlace(target, bytes);
  // Replace only what we may write, as a redirection would.
  if (target.exists && faccessat(folder, target.name.c_str(), W_OK, AT_EACCESS) != 0) {
    return SystemFailure(errno);
  }

  int error = 0;
  TemporaryFile temporary(folder, 0666, error);
  // A file we may write in a folder we may not: written in place, as cp and a shell's
  // redirection would, since replacing it whole is impossible there.
  if (target.exists && (error == EACCES || error == EPERM)) return WriteInPlace(target, bytes);
  if (error) return SystemFailure(error);
  const int descriptor = temporary.Descriptor();
  if (target.exists) {
    // The new file takes the old one's place: its owner where we may give it, its permissions.
    [[maybe_unused]] const int ignored =
        fchown(descriptor, target.status.st_uid, target.status.st_gid);
    fchmod(descriptor, target.status.st_mode & 07777);
  }
  error = WriteAll(descriptor, bytes);
  if (!error && fsync(descriptor) != 0) error = errno;
  if (temporary.Close() != 0 && !error) error = errno;
  if (error) return SystemFailure(error);
  if (!temporary.RenameTo(target.name)) return SystemFailure(errno);
  return {};
}
