#pragma once

// Putting laid-out text into a bitmap: FreeType renders each glyph, turned to stand in the
// text frame, unhinted and without anti-aliasing, so every pixel is the text colour or left
// alone.

#include <cstdint>

#include "canvas/text/TextLayout.h"
#include "canvas/text/TextModule.h"

// Paints the pixels whose centres lie in the cells of a run `length` pixels long.
void FillCells(const TextPicture& picture, const Frame& frame, double length, double cell,
               std::uint32_t fill);

// Paints the glyphs of `layout` in `color`. Pixels outside the picture are clipped, and glyphs
// too far out to reach it are not rendered at all.
void BlitGlyphs(const TextPicture& picture, const Face& face, const Layout& layout,
                const Frame& frame, const CellSize& size, std::uint32_t color);
