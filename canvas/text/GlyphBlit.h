#pragma once

// Putting laid-out text into a picture: FreeType renders each glyph, turned to stand in the
// text frame, unhinted and without anti-aliasing, so every pixel is marked or left alone.

#include <cstdint>

#include "canvas/text/TextLayout.h"
#include "canvas/text/TextModule.h"

namespace yokudeki {

// Marks the pixels whose centres lie in the cells of a run `length` pixels long.
void FillCells(const TextPicture& picture, const Frame& frame, double length, double cell,
               std::uint8_t mark);

// Marks the pixels of the glyphs of `layout` with `mark`. Pixels outside the picture are clipped,
// and glyphs too far out to reach it are not rendered at all.
void BlitGlyphs(const TextPicture& picture, const Face& face, const Layout& layout,
                const Frame& frame, const CellSize& size, std::uint8_t mark);

}  // namespace yokudeki
