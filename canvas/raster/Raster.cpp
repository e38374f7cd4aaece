#include "canvas/raster/Raster.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace yokudeki {

namespace {

// Offsets -floor(w/2) .. w-1-floor(w/2) on each axis, kept where the offset (shifted by half a
// pixel for even widths, so the disc sits on the pixel corner) lies within w/2. Width 3 gives a
// 3×3 square, 4 a 4×4 square without its corners, 5 a 5×5 square without its corners.
std::vector<PenRow> MakePenFootprint(int width) {
  const double shift = width % 2 == 0 ? 0.5 : 0.0;
  const double radius_squared = width * width / 4.0;
  const int first = -(width / 2), last = first + width - 1;
  std::vector<PenRow> rows;
  for (int dy = first; dy <= last; ++dy) {
    int first_dx = last + 1, last_dx = first - 1;
    for (int dx = first; dx <= last; ++dx) {
      if ((dx + shift) * (dx + shift) + (dy + shift) * (dy + shift) <= radius_squared) {
        first_dx = std::min(first_dx, dx);
        last_dx = std::max(last_dx, dx);
      }
    }
    if (first_dx <= last_dx) rows.push_back({dy, first_dx, last_dx});
  }
  return rows;
}

}  // namespace

const std::vector<PenRow>& PenFootprint::Of(int width) {
  if (width != width_) {
    rows_ = MakePenFootprint(width);
    width_ = width;
  }
  return rows_;
}

void StrokeSegment(Bitmap& bitmap, std::int64_t x0, std::int64_t y0, std::int64_t x1,
                   std::int64_t y1, int width, TColor color, PenFootprint& pen) {
  width = std::clamp(width, 1, kMaxPenWidth);
  if (width == 1) {
    ForEachLinePixel(x0, y0, x1, y1, 0, bitmap.Width() - 1, 0, bitmap.Height() - 1,
                     [&](std::int64_t x, std::int64_t y) { bitmap.SetPixel(x, y, color); });
    return;
  }
  // Discs centred further out than this cannot reach the bitmap.
  const std::int64_t margin = width;
  const std::vector<PenRow>& footprint = pen.Of(width);
  auto stamp = [&](std::int64_t x, std::int64_t y) {
    for (const PenRow& row : footprint)
      bitmap.FillSpan(x + row.first_dx, x + row.last_dx + 1, y + row.dy, color);
  };
  ForEachLinePixel(x0, y0, x1, y1, -margin, bitmap.Width() - 1 + margin, -margin,
                   bitmap.Height() - 1 + margin, stamp);
  // Round ends reach past the end point, so the end pixel is covered too.
  if (x1 >= -margin && x1 < bitmap.Width() + margin && y1 >= -margin &&
      y1 < bitmap.Height() + margin) {
    stamp(x1, y1);
  }
}

}  // namespace yokudeki
