#pragma once

#include <algorithm>
#include <cstdint>
#include <span>
#include <vector>

#include "base/Color.h"
#include "base/Memory.h"

namespace yokudeki {

// The first shown (non-white) pixel of `row` at or after `x`, or `width`. Most of a picture is
// white: it is passed over eight pixels at a time, in a loop the compiler turns into vector
// compares.
inline int NextShownPixel(const TColor* row, int x, int width) {
  constexpr int kBlock = 8;
  for (; x + kBlock <= width; x += kBlock) {
    TColor differs = 0;
    for (int i = 0; i < kBlock; ++i) differs |= ColorBits(row[x + i]) ^ clWhite;
    if (differs) break;
  }
  while (x < width && !IsShown(row[x])) ++x;
  return x;
}

// Sets `count` pixels from `first` to `color`. Eight at a time, in a loop the compiler turns
// into vector stores: a plain fill of 32-bit values is left a pixel at a time.
inline void FillPixels(TColor* first, std::size_t count, TColor color) {
  constexpr std::size_t kBlock = 8;
  for (; count >= kBlock; count -= kBlock, first += kBlock) {
    for (std::size_t i = 0; i < kBlock; ++i) first[i] = color;
  }
  for (; count > 0; --count) *first++ = color;
}

// A width × height picture of TColor pixels, row after row from the top left.
class Bitmap {
 public:
  // Negative sizes count as 0.
  Bitmap(int width, int height, TColor fill = clWhite)
      : width_(std::max(width, 0)), height_(std::max(height, 0)) {
    const std::size_t count = static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_);
    pixels_.resize(count);  // made without a value (PictureAllocator), then filled
    FillPixels(pixels_.data(), count, ColorBits(fill));
  }

  int Width() const { return width_; }
  int Height() const { return height_; }
  bool Contains(std::int64_t x, std::int64_t y) const {
    return x >= 0 && y >= 0 && x < width_ && y < height_;
  }

  // The pixel at (x, y); clWhite outside the bitmap.
  TColor Pixel(std::int64_t x, std::int64_t y) const {
    return Contains(x, y) ? pixels_[Index(x, y)] : clWhite;
  }
  // Sets the pixel at (x, y) to the colour's 24 bits; does nothing outside the bitmap.
  void SetPixel(std::int64_t x, std::int64_t y, TColor color) {
    if (Contains(x, y)) pixels_[Index(x, y)] = ColorBits(color);
  }
  // Fills columns x1..x2-1 of row y, clipped to the bitmap.
  void FillSpan(std::int64_t x1, std::int64_t x2, std::int64_t y, TColor color) {
    if (y < 0 || y >= height_) return;
    if (x1 < 0) x1 = 0;
    if (x2 > width_) x2 = width_;
    if (x1 >= x2) return;
    FillPixels(pixels_.data() + Index(x1, y), static_cast<std::size_t>(x2 - x1), ColorBits(color));
  }

  std::span<const TColor> Pixels() const { return pixels_; }

  // The picture `factor` times as large, each pixel an exact factor × factor block.
  Bitmap Scaled(int factor) const {
    if (factor <= 1) return *this;
    Bitmap scaled(width_ * factor, height_ * factor);
    for (int y = 0; y < scaled.height_; ++y) {
      for (int x = 0; x < scaled.width_; ++x) {
        scaled.pixels_[scaled.Index(x, y)] = pixels_[Index(x / factor, y / factor)];
      }
    }
    return scaled;
  }
  bool operator==(const Bitmap&) const = default;

 private:
  std::size_t Index(std::int64_t x, std::int64_t y) const {
    return static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) +
           static_cast<std::size_t>(x);
  }

  int width_;
  int height_;
  std::vector<TColor, PictureAllocator<TColor>> pixels_;
};

}  // namespace yokudeki
