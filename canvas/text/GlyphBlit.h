#pragma once

// Putting laid-out text into a bitmap: FreeType renders each glyph, turned to stand in the
// text frame, unhinted and without anti-aliasing, so every pixel is the text colour or left
// alone.

#include "Bitmap.h"
#include "TextLayout.h"

// Paints the pixels whose centres lie in the cells of a run `length` pixels long.
void FillCells(Bitmap& bitmap, const Frame& frame, double length, double cell, TColor fill);

// Paints the glyphs of `layout` in `color`. Pixels outside the bitmap are clipped, and glyphs
// too far out to reach it are not rendered at all.
void BlitGlyphs(Bitmap& bitmap, const Face& face, const Layout& layout, const Frame& frame,
                const CellSize& size, TColor color);
