#pragma once

// The lettering drawn by earlier runs, kept in the user's cache folder beside the face cache,
// so that a start with nothing new to draw paints its text from there without loading the text
// engine. A record holds the lettering of one TextOut: everything that decides it (the font
// record, the text, where it starts, the picture's size, whether the cells are filled) and the
// font file that drew it. It is used only while it is whole and still right: a checksum over
// all it holds agrees, what fontconfig's answers depend on (FontStamp.h) is as the file
// recorded it, and the font file still has the identity, size and time it had. Anything else, a
// damaged file or one that is not an ordinary small file, means drawing the text again,
// quietly, and writing it anew.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Font.h"
#include "FontStamp.h"
#include "Lettering.h"

// Everything one TextOut's lettering depends on, as a line of text; empty where it cannot be
// one (a tab or a line break in the text or the face name).
std::string LetteringKey(const LogFont& record, std::string_view text, int x, int y, int width,
                         int height, bool cells);

class LetteringCache {
 public:
  // The largest cache file there is: one that is larger was not written by us, and is not read.
  static constexpr std::size_t kLargestFile = 16 * 1024 * 1024;

  // The cache as the bytes of its file hold it; nullopt where there is no file.
  explicit LetteringCache(std::optional<std::string> bytes = std::nullopt);

  // The lettering remembered under `key`, if it is still right; null otherwise. The key names
  // the picture's size, and every record's runs were checked against its own when the file
  // was read, so the runs lie within that picture.
  const Lettering* Find(const std::string& key);
  // Remembers `lettering`, drawn with the font file `face_file`, under `key`.
  void Remember(const std::string& key, const std::string& face_file, const Lettering& lettering);
  // The bytes for the cache file, when something was remembered since it was read: the newest
  // records that fit in kLargestFile.
  std::optional<std::string> Changed();

 private:
  struct Record {
    std::string key, face_file, face_stamp;
    Lettering lettering;
  };
  void Read(std::string_view bytes);

  bool changed_ = false;
  std::optional<FontSetUp> set_up_;  // fontconfig's, as the file recorded it, if it still holds
  std::vector<Record> records_;
};
