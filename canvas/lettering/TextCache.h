#pragma once

// What the text drawing keeps between runs, in one file in the user's cache folder
// (canvas/lettering/CacheFile.h):
// - faces: which font file a face name resolved to, so that a later run that must draw text
//   opens it at once instead of asking fontconfig, whose configuration and caches take several
//   milliseconds to read;
// - lettering: what one TextOut drew, under everything that decided it
//   (canvas/lettering/LetteringKey.h), so that a start with nothing new to draw paints its text
//   without loading the text engine at all.
// A record is used only while it is whole and still right: what fontconfig's answers depend on
// is as the file recorded it, and the font file has the identity, size and time it had (and,
// for a face, begins like a font file). Anything else, or a file that cannot be read, is a
// miss: the text is drawn anew, quietly, and written anew.

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "canvas/lettering/CacheFile.h"
#include "canvas/lettering/Lettering.h"
#include "canvas/lettering/LetteringKey.h"

namespace yokudeki {

// A face inside a font file.
struct RememberedFace {
  std::string path;
  int index = 0;  // the face's number inside the file
  std::string family;
};

class TextCache {
 public:
  // The largest cache file there is: one that is larger was not written by us, and is not read.
  static constexpr std::size_t kLargestFile = 16 * 1024 * 1024;

  // The cache as the bytes of its file hold it; nullopt where there is no file.
  explicit TextCache(std::optional<std::string> bytes = std::nullopt);

  // The face remembered for the face name `name`, while it is still right.
  std::optional<RememberedFace> FindFace(const std::string& name) const;
  // Remembers `face` for `name`, in place of anything remembered for it before.
  void RememberFace(const std::string& name, const RememberedFace& face);

  // The lettering remembered under `key`; null where there is none. What the file held was
  // checked when it was read: its font file is as it was, and its runs lie within the picture
  // the key names.
  const Lettering* FindLettering(const LetteringKey& key) const;
  // Remembers `lettering`, drawn with the font file `face_file`, under `key`.
  void RememberLettering(const LetteringKey& key, const std::string& face_file,
                         const Lettering& lettering);

  // Called before anything is drawn or looked up anew: what decides fontconfig's answers is
  // noted now, where the file's did not hold, so that what is remembered from here on is kept
  // under the set-up it was drawn with, never under one that a font change meanwhile brought.
  void BeforeDrawing();

  // The bytes for the cache file, when something was remembered since it was read or last
  // taken: the newest records that fit in kLargestFile. Taking them clears the mark, so that
  // the file is written once.
  std::optional<std::string> TakeChanges();

 private:
  struct Face {
    std::string name;
    RememberedFace face;
    std::string file_stamp;  // the font file's identity, size and time when it was remembered
  };
  struct Drawn {
    LetteringKey key;
    std::string face_file, face_stamp;
    Lettering lettering;
  };
  // Takes in a record of the file; `stamps_now` keeps the font files' stamps looked up so far.
  void AddRecord(const CacheRecord& record, std::map<std::string, std::string>& stamps_now);

  std::optional<FontSetUp> set_up_;  // fontconfig's, as the file recorded it, if it still holds
  std::vector<Face> faces_;
  std::vector<Drawn> drawn_;
  bool changed_ = false;
};

}  // namespace yokudeki
