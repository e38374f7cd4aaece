#include "base/linux/Destination.h"

#include <fcntl.h>
#include <linux/magic.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <utility>

#include "base/Quote.h"
#include "base/Translation.h"
#include "base/WholeNumber.h"

namespace yokudeki {

namespace {

// `path` as its folder ("." for none) and its last name.
std::pair<std::string, std::string> Split(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return {".", path};
  return {slash == 0 ? "/" : path.substr(0, slash), path.substr(slash + 1)};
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

bool OnProc(int folder) {
  struct statfs file_system {};
  return fstatfs(folder, &file_system) == 0 && file_system.f_type == PROC_SUPER_MAGIC;
}

bool SameFile(const struct stat& one, const struct stat& other) {
  return one.st_dev == other.st_dev && one.st_ino == other.st_ino;
}

}  // namespace

bool Shared(const struct stat& folder) {
  return (folder.st_mode & S_ISVTX) && (folder.st_mode & S_IWOTH);
}

// Otherwise anyone could point a name another user is about to write at that user's files, or
// leave a file there that the other user then writes for them to read or change. The program
// follows links and replaces files itself, so it applies the rule itself, whatever the setting.
bool Protected(const struct stat& folder, const struct stat& entry) {
  return Shared(folder) && entry.st_uid != geteuid() && entry.st_uid != folder.st_uid;
}

Failure FolderNameFailure(int folder, const std::string& path) {
  struct stat status {};
  if (fstatat(folder, path.c_str(), &status, 0) != 0) return SystemFailure(errno);
  return SystemFailure(S_ISDIR(status.st_mode) ? EISDIR : ENOTDIR);
}

// Each link's target is taken from the link's own folder, open, so that no path grows as links
// lead on.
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

std::optional<int> OwnDescriptor(const Destination& destination) {
  const std::optional<int> number = WholeNumber<int>(destination.name);
  if (!number || *number < 0) return std::nullopt;
  // The folder is compared with ours by what it is, not by the path that reached it: the
  // open folder keeps /proc's entry for it, which a second look-up finds again.
  struct stat folder {};
  if (!destination.folder || fstat(destination.folder.Get(), &folder) != 0 ||
      !OnProc(destination.folder.Get())) {
    return std::nullopt;
  }
  for (const char* own : {"/proc/self/fd", "/proc/thread-self/fd"}) {
    struct stat status {};
    if (stat(own, &status) == 0 && SameFile(status, folder)) return *number;
  }
  return std::nullopt;
}

}  // namespace yokudeki
