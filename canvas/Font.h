#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "base/Color.h"

namespace yokudeki {

inline constexpr std::uint8_t ANSI_CHARSET = 0;
inline constexpr std::uint8_t SHIFTJIS_CHARSET = 128;

// The face every new canvas starts with: the proportional gothic face of a Japanese desktop.
// No Linux system has it under this name; the text engine maps it to a Japanese face there.
inline constexpr std::string_view kDefaultFaceName = "ＭＳ Ｐゴシック";

// The logical-font record behind a font handle. Height > 0 is the character cell height in
// pixels, Height < 0 the em height; Escapement turns the baseline, in tenths of a degree
// counter-clockwise as seen on the screen. A face name beginning with "@" writes vertically.
struct LogFont {
  std::int32_t Height = 0;
  std::int32_t Width = 0;
  std::int32_t Escapement = 0;
  std::int32_t Orientation = 0;
  std::int32_t Weight = 400;
  std::uint8_t Italic = 0;
  std::uint8_t Underline = 0;
  std::uint8_t StrikeOut = 0;
  std::uint8_t CharSet = SHIFTJIS_CHARSET;
  std::uint8_t OutPrecision = 0;
  std::uint8_t ClipPrecision = 0;
  std::uint8_t Quality = 0;
  std::uint8_t PitchAndFamily = 0;
  std::array<char, 32> FaceName{};  // UTF-8, NUL-terminated

  std::string Face() const;
  // Stores the name, cut at a character boundary so that it fits with its terminating NUL.
  void SetFace(std::string_view name);
  bool operator==(const LogFont&) const = default;
};

// A font handle stands for one immutable logical-font record; copies share it.
using FontHandle = std::shared_ptr<const LogFont>;

// Copies the record behind the handle into `record`. False, with `record` untouched, for an
// empty handle.
bool ReadFontRecord(const FontHandle& handle, LogFont& record);
// A new handle for a copy of `record`.
FontHandle MakeFontFromRecord(const LogFont& record);

// The canvas font: a face name, a height, a colour, and the handle the text is drawn with.
class TFont {
 public:
  const std::string& Name() const { return name_; }
  // A new name or height drops the handle: the next text uses a fresh, unturned font.
  void SetName(std::string_view name);
  int Height() const { return height_; }
  void SetHeight(int height);
  TColor Color() const { return color_; }
  void SetColor(TColor color) { color_ = color; }
  std::uint8_t Charset() const { return charset_; }

  // The handle text is drawn with; made from the name, height and character set with
  // escapement 0 when there is none yet.
  FontHandle Handle() const;
  // Draws the next text with `handle`; the font then reports its record's face, height and
  // character set. An empty handle counts as none.
  void SetHandle(FontHandle handle);

 private:
  std::string name_{kDefaultFaceName};
  int height_ = -12;
  TColor color_ = clBlack;
  std::uint8_t charset_ = SHIFTJIS_CHARSET;
  mutable FontHandle handle_;
};

}  // namespace yokudeki
