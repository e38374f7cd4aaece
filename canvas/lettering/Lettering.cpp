#include "canvas/lettering/Lettering.h"

#include <cstring>

namespace yokudeki {

namespace {

// The first marked pixel of `row` at or after `x`, or `width`. Most of the pixels are not:
// they are passed over eight at a time.
int NextMark(const std::uint8_t* row, int x, int width) {
  for (; x + 8 <= width; x += 8) {
    std::uint64_t eight;
    std::memcpy(&eight, row + x, sizeof eight);
    if (eight) break;
  }
  while (x < width && !row[x]) ++x;
  return x;
}

// The runs of pixels of `mark`, rows from the top and runs from the left.
std::vector<Span> SpansOfMark(const std::uint8_t* marks, int width, int height, std::uint8_t mark) {
  std::vector<Span> runs;
  const std::uint8_t* row = marks;
  for (std::int32_t y = 0; y < height; ++y, row += width) {
    for (std::int32_t x = 0; x < width;) {
      x = NextMark(row, x, width);
      if (x == width) break;
      if (row[x] != mark) {
        ++x;
        continue;
      }
      const std::int32_t left = x;
      while (x < width && row[x] == mark) ++x;
      runs.push_back({y, left, x});
    }
  }
  return runs;
}

}  // namespace

Lettering LetteringOf(const std::uint8_t* marks, int width, int height, std::uint8_t cell_mark,
                      std::uint8_t glyph_mark) {
  return {SpansOfMark(marks, width, height, cell_mark),
          SpansOfMark(marks, width, height, glyph_mark)};
}

void PaintLettering(Bitmap& bitmap, const Lettering& lettering, TColor color,
                    std::optional<TColor> cell_fill) {
  if (cell_fill) {
    for (const Span& span : lettering.cells)
      bitmap.FillSpan(span.left, span.right, span.y, *cell_fill);
  }
  for (const Span& span : lettering.glyphs) bitmap.FillSpan(span.left, span.right, span.y, color);
}

}  // namespace yokudeki
