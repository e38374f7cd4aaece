#include "Bitmap.h"

#include <algorithm>

Bitmap::Bitmap(int width, int height, TColor fill)
    : width_(std::max(width, 0)),
      height_(std::max(height, 0)),
      pixels_(static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_),
              ColorBits(fill)) {}

void Bitmap::FillSpan(std::int64_t x1, std::int64_t x2, std::int64_t y, TColor color) {
  if (y < 0 || y >= height_) return;
  x1 = std::max<std::int64_t>(x1, 0);
  x2 = std::min<std::int64_t>(x2, width_);
  if (x1 >= x2) return;
  auto row = pixels_.begin() + static_cast<std::ptrdiff_t>(Index(0, y));
  std::fill(row + x1, row + x2, ColorBits(color));
}
