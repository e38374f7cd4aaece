#pragma once

// A folder of the user's own where the program keeps files between runs (its caches). It is
// used only while it is the user's alone: a folder, not a symbolic link, owned by the effective
// user and writable by nobody else. Every file in it is read and replaced through the folder's
// descriptor and never through a symbolic link, so that nobody else can steer what is read
// there or what a write lands on, not even by changing names while the program works.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "base/linux/PosixFiles.h"

namespace yokudeki {

class PrivateFolder {
 public:
  // The folder at `path` (absolute), if it is there and the user's alone, and if nobody else
  // can put another folder in its place: every folder from the user's `home` down to it (from
  // the root, where it is not in `home`) is owned by the user or by root and writable by nobody
  // else, as OpenSSH asks of the folders above ~/.ssh; a sticky folder such as /tmp counts as
  // safe too, since nobody may move or remove there what they do not own. With `make`, a
  // missing folder at `path` is made, private (0700), inside a folder the user owns, and so is a
  // missing `.cache` right inside a `home` the user owns when `path` is in it; nothing else: a
  // home, or a folder above one, is never made (a later `useradd -m` would find it in the way).
  static std::optional<PrivateFolder> Open(const std::string& path, const std::string& home,
                                           bool make);

  // The bytes of the file `name` in the folder, if it is an ordinary file of at most `largest`
  // bytes: never a pipe that would block, a device that never ends, a link, or a file too large
  // to be one of ours.
  std::optional<std::string> Read(const char* name, std::size_t largest) const;

  // Replaces the file `name` whole with `bytes` (mode 0600): a new file is written beside it
  // and renamed over whatever has the name, which is replaced, never written through. Where it
  // fails, nothing is left behind.
  Outcome Replace(const char* name, std::string_view bytes) const;

 private:
  explicit PrivateFolder(UniqueFd folder) : folder_(std::move(folder)) {}

  UniqueFd folder_;
};

}  // namespace yokudeki
