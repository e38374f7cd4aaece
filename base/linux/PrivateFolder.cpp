#include "base/linux/PrivateFolder.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <vector>

#include "base/linux/TemporaryFile.h"

namespace yokudeki {

namespace {

constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;

// True when the folder open as `folder` is a folder the effective user owns.
bool OwnedByUser(int folder) {
  struct stat status {};
  return fstat(folder, &status) == 0 && S_ISDIR(status.st_mode) && status.st_uid == geteuid();
}

// True when the folder open as `folder` is one nobody but the user and root can change what is
// in: owned by one of them, and writable by nobody else unless sticky.
bool SafeAbove(int folder) {
  struct stat status {};
  if (fstat(folder, &status) != 0 || !S_ISDIR(status.st_mode)) return false;
  const bool owner = status.st_uid == geteuid() || status.st_uid == 0;
  return owner && ((status.st_mode & (S_IWGRP | S_IWOTH)) == 0 || (status.st_mode & S_ISVTX));
}

// The folder `name` inside `parent`, made (0700) where it is missing and `make` says so and the
// user owns `parent`. The last folder of the path (`last`) must not be a symbolic link; links
// on the way there are followed as the kernel follows them.
UniqueFd OpenOrMake(int parent, const std::string& name, bool make, bool last) {
  const int flags = kFolderFlags | (last ? O_NOFOLLOW : 0);
  UniqueFd folder(openat(parent, name.c_str(), flags));
  if (folder || errno != ENOENT || !make || !OwnedByUser(parent)) return folder;
  // Made by another run meanwhile, it is there all the same.
  if (mkdirat(parent, name.c_str(), 0700) != 0 && errno != EEXIST) return folder;
  return UniqueFd(openat(parent, name.c_str(), flags));
}

// The names of the folders of the absolute `path`, in order; nullopt where one is "." or "..",
// which would make the path say other than where it leads.
std::optional<std::vector<std::string>> Names(const std::string& path) {
  std::vector<std::string> names;
  for (std::size_t start = 1; start <= path.size();) {
    std::size_t end = path.find('/', start);
    if (end == std::string::npos) end = path.size();
    std::string name = path.substr(start, end - start);
    start = end + 1;
    if (name == "." || name == "..") return std::nullopt;
    if (!name.empty()) names.push_back(std::move(name));  // not a doubled or trailing slash
  }
  return names;
}

}  // namespace

std::optional<PrivateFolder> PrivateFolder::Open(const std::string& path, const std::string& home,
                                                 bool make) {
  if (!path.starts_with('/')) return std::nullopt;
  const std::optional<std::vector<std::string>> names = Names(path);
  const std::optional<std::vector<std::string>> home_names =
      home.starts_with('/') ? Names(home) : std::nullopt;
  if (!names || names->empty()) return std::nullopt;
  const bool in_home = home_names && !home_names->empty() && home_names->size() < names->size() &&
                       std::equal(home_names->begin(), home_names->end(), names->begin());
  // The depth (0 for the root) from which every folder on the way is checked, and that of the
  // `.cache` folder which may be made inside the home.
  const std::size_t checked_from = in_home ? home_names->size() : 0;
  const bool cache_in_home = in_home && names->size() == home_names->size() + 2 &&
                             (*names)[home_names->size()] == ".cache";
  UniqueFd folder(open("/", kFolderFlags));
  for (std::size_t depth = 0; folder && depth < names->size(); ++depth) {
    if (depth >= checked_from && !SafeAbove(folder.Get())) return std::nullopt;
    const bool last = depth + 1 == names->size();
    const bool may_make = make && (last || (cache_in_home && depth == home_names->size()));
    folder = OpenOrMake(folder.Get(), (*names)[depth], may_make, last);
  }
  if (!folder) return std::nullopt;
  struct stat status {};
  if (fstat(folder.Get(), &status) != 0 || status.st_uid != geteuid() ||
      (status.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
    return std::nullopt;
  }
  return PrivateFolder(std::move(folder));
}

std::optional<std::string> PrivateFolder::Read(const char* name, std::size_t largest) const {
  const UniqueFd file(
      openat(folder_.Get(), name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  if (!file) return std::nullopt;
  struct stat status {};
  if (fstat(file.Get(), &status) != 0 || !S_ISREG(status.st_mode) || status.st_size < 0 ||
      static_cast<std::size_t>(status.st_size) > largest) {
    return std::nullopt;
  }
  std::string bytes(static_cast<std::size_t>(status.st_size), '\0');
  for (std::size_t done = 0; done < bytes.size();) {
    const ssize_t got = read(file.Get(), bytes.data() + done, bytes.size() - done);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return std::nullopt;  // it shrank, or cannot be read
    done += static_cast<std::size_t>(got);
  }
  return bytes;
}

Outcome PrivateFolder::Replace(const char* name, std::string_view bytes) const {
  Result<std::unique_ptr<TemporaryFile>> made = TemporaryFile::Make(folder_.Get(), 0600);
  if (!made.Ok()) return made.Why();
  TemporaryFile& temporary = *made.Value();
  // No fsync: a cache cut short by a crash is only read as damaged, and drawn anew.
  Outcome written = WriteAll(temporary.Descriptor(), bytes);
  if (Outcome closed = temporary.Close(); written.Ok()) written = closed;
  if (!written.Ok()) return written;
  return temporary.RenameTo(name);
}

}  // namespace yokudeki
