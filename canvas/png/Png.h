#pragma once

// PNG files in memory: the picture encoded into a file's bytes, and such bytes read back.
// Where the bytes go is the caller's business.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/Bitmap.h"
#include "base/Result.h"

namespace yokudeki {

// How the picture is stored: 8-bit RGBA in which white is fully transparent and every other
// colour opaque; or, for the small icons drawn at build time, a 4-bit palette of at most 16
// colours with white among them, transparent (a picture with more colours fails). Only the
// Linux encoder writes palettes: the icons are drawn on Linux, and the program itself writes
// RGBA on every platform.
enum class PngFormat { kRgba, kPalette16 };

// The bytes of a PNG file showing `bitmap`; fails for an empty picture, or one with too many
// colours for `format`.
Result<std::string> EncodePng(const Bitmap& bitmap, PngFormat format = PngFormat::kRgba);

// A picture with an alpha channel of its own: width × height pixels of 8-bit red, green, blue
// and alpha, row after row.
struct RgbaImage {
  int width = 0, height = 0;
  std::vector<std::uint8_t> pixels;
};
// The bytes of an 8-bit RGBA PNG file showing `image`; fails for an empty or malformed image.
Result<std::string> EncodePng(const RgbaImage& image);

// A picture read back from a PNG: the colours, and per pixel whether it is transparent.
struct PngImage {
  Bitmap pixels{0, 0};
  std::vector<bool> transparent;
};
// Reads the bytes of any PNG file the platform's decoder understands; nullopt for anything
// else.
std::optional<PngImage> DecodePng(std::string_view bytes);

}  // namespace yokudeki
