#pragma once

#include <cstdint>

namespace yokudeki {

// A colour as $00BBGGRR: red in the low byte, then green, then blue; the high byte is unused.
using TColor = std::uint32_t;

inline constexpr TColor clBlack = 0x00000000;
inline constexpr TColor clWhite = 0x00FFFFFF;
inline constexpr TColor clFuchsia = 0x00FF00FF;
inline constexpr TColor clYellow = 0x0000FFFF;
inline constexpr TColor clLime = 0x0000FF00;
inline constexpr TColor clRed = 0x000000FF;
// The face colour of buttons and dialogs, as Windows paints it by default: what a window shows
// where its background is painted at all.
inline constexpr TColor clBtnFace = 0x00F0F0F0;

// Pixels store only the 24 colour bits, so two colours compare equal when these do.
constexpr TColor ColorBits(TColor color) { return color & 0x00FFFFFF; }

constexpr std::uint8_t RedOf(TColor color) { return color & 0xFF; }
constexpr std::uint8_t GreenOf(TColor color) { return (color >> 8) & 0xFF; }
constexpr std::uint8_t BlueOf(TColor color) { return (color >> 16) & 0xFF; }
constexpr TColor RGB(std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
  return TColor{red} | TColor{green} << 8 | TColor{blue} << 16;
}

// The picture's white ground is never shown: wherever a picture goes (a window, an icon, a
// file) its white pixels let what lies beneath show through, and every other colour is opaque.
constexpr bool IsShown(TColor color) { return ColorBits(color) != clWhite; }

// A colour as the pixel 0x00RRGGBB of X's TrueColor visuals and Windows' DIB sections.
constexpr std::uint32_t RgbPixel(TColor color) {
  return std::uint32_t{RedOf(color)} << 16 | std::uint32_t{GreenOf(color)} << 8 | BlueOf(color);
}
// The same as 0xAARRGGBB, fully opaque: X's 32-bit visuals and icons, layered windows.
constexpr std::uint32_t OpaqueArgb(TColor color) { return 0xFF000000u | RgbPixel(color); }
// The same with the white ground fully transparent (every bit 0).
constexpr std::uint32_t ShownArgb(TColor color) { return IsShown(color) ? OpaqueArgb(color) : 0; }
// The colour of a 0x..RRGGBB pixel; the top byte is left out.
constexpr TColor FromRgbPixel(std::uint32_t pixel) {
  return RGB(static_cast<std::uint8_t>(pixel >> 16), static_cast<std::uint8_t>(pixel >> 8),
             static_cast<std::uint8_t>(pixel));
}

}  // namespace yokudeki
