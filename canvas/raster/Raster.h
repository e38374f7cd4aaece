#pragma once

// The pixel rules behind TCanvas, exposed for the canvas and its tests.

#include <cstdint>
#include <vector>

#include "base/Bitmap.h"

namespace yokudeki {

// Visits the pixels of the 1-pixel line from (x0, y0) to (x1, y1), start included, end left
// out: one pixel per column when the line is at most 45° steep, else one per row, each the
// pixel nearest the ideal line. Ties go to the smaller y on flat lines and to the smaller x on
// steep ones, so a segment covers the same pixels in both directions but for its two ends.
// Only pixels inside [min_x, max_x] × [min_y, max_y] are visited, in drawing order, and the
// work is bounded by that window, whatever the end points.
template <typename Plot>
void ForEachLinePixel(std::int64_t x0, std::int64_t y0, std::int64_t x1, std::int64_t y1,
                      std::int64_t min_x, std::int64_t max_x, std::int64_t min_y,
                      std::int64_t max_y, Plot plot);

// The pixels a round pen covers around one pixel, a span of x offsets per row.
struct PenRow {
  int dy, first_dx, last_dx;
};
// The footprint of a pen of a given width. Figures draw hundreds of segments with one pen, so
// the last one is kept.
class PenFootprint {
 public:
  const std::vector<PenRow>& Of(int width);

 private:
  int width_ = 0;
  std::vector<PenRow> rows_;
};

// Paints the stroke of a pen `width` pixels wide from (x0, y0) to (x1, y1): a round disc on
// every pixel of the 1-pixel line and on the end point too. Width 1 paints the 1-pixel line.
// `pen` keeps the footprint for the next stroke.
void StrokeSegment(Bitmap& bitmap, std::int64_t x0, std::int64_t y0, std::int64_t x1,
                   std::int64_t y1, int width, TColor color, PenFootprint& pen);

// The widest pen the canvas draws; wider pens draw at this width.
inline constexpr int kMaxPenWidth = 1024;

// Paints `fill` over every pixel 4-connected to the seed that `enters` accepts, where
// `enters(colour)` is tested on each pixel's colour before painting. Iterative; visits each
// pixel once, so it ends even when `fill` is itself a colour `enters` accepts.
// Returns false, painting nothing, for a seed outside the bitmap or one `enters` refuses.
template <typename Enters>
bool SpanFill(Bitmap& bitmap, int seed_x, int seed_y, TColor fill, Enters enters);

}  // namespace yokudeki

#include "canvas/raster/Raster-inl.h"
