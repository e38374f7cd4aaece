#include "PrivateFolder.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>

#include "TemporaryFile.h"

namespace {

constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;

// True when the folder open as `folder` is a folder the effective user owns.
bool OwnedByUser(int folder) {
  struct stat status {};
  return fstat(folder, &status) == 0 && S_ISDIR(status.st_mode) && status.st_uid == geteuid();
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

}  // namespace

std::optional<PrivateFolder> PrivateFolder::Open(const std::string& path, bool make) {
  if (!path.starts_with('/')) return std::nullopt;
  UniqueFd folder(open("/", kFolderFlags));
  for (std::size_t start = 1; folder && start < path.size();) {
    std::size_t end = path.find('/', start);
    if (end == std::string::npos) end = path.size();
    const std::string name = path.substr(start, end - start);
    start = end + 1;
    if (name.empty()) continue;  // a doubled or trailing slash
    const bool last = path.find_first_not_of('/', end) == std::string::npos;
    folder = OpenOrMake(folder.Get(), name, make, last);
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

bool PrivateFolder::Replace(const char* name, std::string_view bytes) const {
  int error = 0;
  TemporaryFile temporary(folder_.Get(), 0600, error);
  if (error) return false;
  // No fsync: a cache cut short by a crash is only read as damaged, and drawn anew.
  if (WriteAll(temporary.Descriptor(), bytes) != 0 || temporary.Close() != 0) return false;
  return temporary.RenameTo(name);
}
