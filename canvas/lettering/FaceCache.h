#pragma once

// What the program keeps between runs of the text engine's face lookups: which font file a face
// name resolved to, so that a later run can open it at once instead of asking fontconfig,
// whose configuration and caches take several milliseconds to read. A record is used only
// while it is still right: the font file has the identity, size and time it had and begins
// like a font file, and nothing that decides fontconfig's answers (its environment,
// configuration files and cache folders, the font folders) has changed since. Anything else,
// or a cache that cannot be read, means a full lookup, quietly.

#include <optional>
#include <string>
#include <vector>

// A face inside a font file.
struct RememberedFace {
  std::string path;
  int index = 0;  // the face's number inside the file
  std::string family;
};

class FaceCache {
 public:
  // The cache as the bytes of its file hold it; nullopt where there is no file.
  explicit FaceCache(std::optional<std::string> bytes = std::nullopt);

  // The face remembered for the face name `name`, when its record is whole and still right.
  std::optional<RememberedFace> Find(const std::string& name);
  // Remembers `face` for `name`, in place of anything remembered for it before.
  void Remember(const std::string& name, const RememberedFace& face);
  // The bytes for the cache file, when something was remembered since it was read.
  std::optional<std::string> Changed();

 private:
  struct Record {
    std::string name;
    RememberedFace face;
    std::string file_stamp;  // the font file's identity, size and time when it was remembered
  };
  // What fontconfig's answers depend on now, worked out once.
  const std::string& Stamp();

  std::string written_stamp_;  // what they depended on when the file was written
  std::vector<Record> records_;
  std::optional<std::string> stamp_;
  bool changed_ = false;
};
