#pragma once

// What the text engine keeps between runs: which font file a face name resolved to, so that a
// later run can open it at once instead of asking fontconfig, whose configuration and caches
// take several milliseconds to read. A record is used only while it is still right: the font
// file has the size and time it had and begins like a font file, and nothing that decides
// fontconfig's answers (its environment, configuration files and cache folders) has changed
// since. Anything else, or a cache that cannot be read or written, means a full lookup, quietly.

#include <optional>
#include <string>

#include "FaceLookup.h"

class FaceCache {
 public:
  // `path` names the cache file; empty for none.
  explicit FaceCache(std::string path) : path_(std::move(path)) {}

  // The file remembered for `family`, when its record is whole and still right.
  std::optional<FaceFile> Find(const std::string& family) const;
  // Remembers `file` for `family`, replacing the cache file whole; does nothing on failure.
  void Remember(const std::string& family, const FaceFile& file) const;

 private:
  std::string path_;
};
