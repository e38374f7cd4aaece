#include "canvas/lettering/Lettering.h"

namespace {

// The runs of pixels of `mark` in `drawn`, rows from the top and runs from the left.
std::vector<Span> SpansOfMark(const Bitmap& drawn, TColor mark) {
  std::vector<Span> runs;
  const TColor* pixel = drawn.Pixels().data();
  for (std::int32_t y = 0; y < drawn.Height(); ++y) {
    for (std::int32_t x = 0; x < drawn.Width();) {
      x = NextShownPixel(pixel, x, drawn.Width());
      if (x == drawn.Width()) break;
      if (pixel[x] != mark) {
        ++x;
        continue;
      }
      const std::int32_t left = x;
      while (x < drawn.Width() && pixel[x] == mark) ++x;
      runs.push_back({y, left, x});
    }
    pixel += drawn.Width();
  }
  return runs;
}

}  // namespace

Lettering LetteringOf(const Bitmap& drawn, TColor cell_mark, TColor glyph_mark) {
  return {SpansOfMark(drawn, ColorBits(cell_mark)), SpansOfMark(drawn, ColorBits(glyph_mark))};
}

void PaintLettering(Bitmap& bitmap, const Lettering& lettering, TColor color,
                    std::optional<TColor> cell_fill) {
  if (cell_fill) {
    for (const Span& span : lettering.cells)
      bitmap.FillSpan(span.left, span.right, span.y, *cell_fill);
  }
  for (const Span& span : lettering.glyphs) bitmap.FillSpan(span.left, span.right, span.y, color);
}
