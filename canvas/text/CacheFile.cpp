/*
 * Reads a cache file in full or yields nothing, and writes one by clearing the way for
 * ReplaceWholeFile, whose outcome is dropped.
 */
#include "CacheFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "FileReplacement.h"

std::optional<std::string> ReadCacheFile(const std::string& path, std::size_t largest) {
  const int descriptor = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (descriptor < 0) return std::nullopt;
  struct stat status {};
  std::optional<std::string> bytes;
  // The checks use the open descriptor, so they hold for the very file that is read.
  if (fstat(descriptor, &status) == 0 && S_ISREG(status.st_mode) && status.st_size >= 0 &&
      static_cast<std::size_t>(status.st_size) <= largest) {
    bytes.emplace(static_cast<std::size_t>(status.st_size), '\0');
    if (read(descriptor, bytes->data(), bytes->size()) != static_cast<ssize_t>(bytes->size())) {
      bytes.reset();
    }
  }
  close(descriptor);
  return bytes;
}

void WriteCacheFile(const std::string& path, std::string_view bytes) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos || slash == 0) return;
  // Makes each ancestor in turn: "/a/b/c" makes "/a", then "/a/b". For one already there mkdir
  // just fails.
  for (std::size_t at = path.find('/', 1); at != std::string::npos && at <= slash;
       at = path.find('/', at + 1)) {
    mkdir(path.substr(0, at).c_str(), 0700);
  }
  struct stat status {};
  // lstat looks at a link itself, not at its target.
  if (lstat(path.c_str(), &status) == 0 && !S_ISREG(status.st_mode)) unlink(path.c_str());
  [[maybe_unused]] const Outcome written = ReplaceWholeFile(path, bytes);
}
