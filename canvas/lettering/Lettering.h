#pragma once

// Lettering: the pixels one piece of text sets in a picture, kept apart from any colour. Text
// is drawn without anti-aliasing, so a TextOut leaves each pixel in one of three states:
// untouched, the cell fill (behind the text, for a solid brush) or the text colour. The runs of
// the last two say everything it did, and painting them again gives the same pixels exactly.

#include <cstdint>
#include <optional>
#include <vector>

#include "base/Bitmap.h"

namespace yokudeki {

// Pixels left..right-1 of row y.
struct Span {
  std::int32_t y, left, right;
  bool operator==(const Span&) const = default;
};

struct Lettering {
  std::vector<Span> cells;   // filled with the brush, before the text
  std::vector<Span> glyphs;  // the text colour
  bool operator==(const Lettering&) const = default;
};

// The lettering in `marks`, `width` × `height` pixels row after row, each 0 (untouched),
// `cell_mark` or `glyph_mark`.
Lettering LetteringOf(const std::uint8_t* marks, int width, int height, std::uint8_t cell_mark,
                      std::uint8_t glyph_mark);

// Sets the lettering's pixels in `bitmap`: its cells to `cell_fill`, where there is one, then
// its glyphs to `color`.
void PaintLettering(Bitmap& bitmap, const Lettering& lettering, TColor color,
                    std::optional<TColor> cell_fill);

}  // namespace yokudeki
