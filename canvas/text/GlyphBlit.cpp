#include "canvas/text/GlyphBlit.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>

namespace yokudeki {

namespace {

// Marks the pixel at (x, y); nothing outside the picture.
void SetMark(const TextPicture& picture, long x, long y, std::uint8_t mark) {
  if (x < 0 || y < 0 || x >= picture.width || y >= picture.height) return;
  picture.marks[y * picture.width + x] = mark;
}

}  // namespace

void FillCells(const TextPicture& picture, const Frame& frame, double length, double cell,
               std::uint8_t mark) {
  double min_x = frame.x, max_x = frame.x, min_y = frame.y, max_y = frame.y;
  for (double u : {0.0, length}) {
    for (double v : {0.0, cell}) {
      min_x = std::min(min_x, frame.At_x(u, v));
      max_x = std::max(max_x, frame.At_x(u, v));
      min_y = std::min(min_y, frame.At_y(u, v));
      max_y = std::max(max_y, frame.At_y(u, v));
    }
  }
  const int first_x = static_cast<int>(std::max(std::floor(min_x), 0.0));
  const int last_x = static_cast<int>(std::min(std::ceil(max_x), picture.width - 1.0));
  const int first_y = static_cast<int>(std::max(std::floor(min_y), 0.0));
  const int last_y = static_cast<int>(std::min(std::ceil(max_y), picture.height - 1.0));
  for (int py = first_y; py <= last_y; ++py) {
    for (int px = first_x; px <= last_x; ++px) {
      // A pixel belongs to the cells when its centre does.
      const double dx = px + 0.5 - frame.x, dy = py + 0.5 - frame.y;
      const double u = dx * frame.base_x + dy * frame.base_y;
      const double v = dx * frame.across_x + dy * frame.across_y;
      if (u >= 0 && u < length && v >= 0 && v < cell) SetMark(picture, px, py, mark);
    }
  }
}

void BlitGlyphs(const TextPicture& picture, const Face& face, const Layout& layout,
                const Frame& frame, const CellSize& size, std::uint8_t mark) {
  FT_Face ft = face.Outlines();
  if (FT_Set_Char_Size(ft, 0, static_cast<FT_F26Dot6>(std::lround(size.em * 64)), 0, 0) != 0) {
    return;
  }
  // FreeType's target space has y up, so canvas (x, y) is (x, -y) there; the matrix's columns
  // are the glyph's own axes in that space, in 16.16 fixed point.
  const Frame::Axes axes = frame.GlyphAxes();
  auto fixed = [](double value) { return static_cast<FT_Fixed>(std::lround(value * 65536)); };
  FT_Matrix matrix{fixed(axes.right_x), fixed(axes.up_x), fixed(-axes.right_y), fixed(-axes.up_y)};
  const double reach = size.cell * 2 + size.em * 2;  // no glyph reaches further from its origin
  for (const PlacedGlyph& placed : layout.glyphs) {
    const double origin_x = frame.At_x(placed.u, placed.v);
    const double origin_y = frame.At_y(placed.u, placed.v);
    if (origin_x < -reach || origin_y < -reach || origin_x > picture.width + reach ||
        origin_y > picture.height + reach) {
      continue;
    }
    FT_Vector delta{static_cast<FT_Pos>(std::lround(origin_x * 64)),
                    static_cast<FT_Pos>(std::lround(-origin_y * 64))};
    FT_Set_Transform(ft, &matrix, &delta);
    // Unhinted, so that the glyphs keep the exact fractional size the layout uses; outlines
    // only, since a transform does not apply to embedded bitmaps.
    if (FT_Load_Glyph(ft, placed.glyph, FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) != 0 ||
        FT_Render_Glyph(ft->glyph, FT_RENDER_MODE_MONO) != 0) {
      continue;
    }
    const FT_Bitmap& mask = ft->glyph->bitmap;
    const int left = ft->glyph->bitmap_left, top = ft->glyph->bitmap_top;
    for (unsigned row = 0; row < mask.rows; ++row) {
      const unsigned char* bits = mask.buffer + static_cast<std::ptrdiff_t>(row) * mask.pitch;
      for (unsigned column = 0; column < mask.width; ++column) {
        if (bits[column / 8] & (0x80 >> (column % 8))) {
          SetMark(picture, left + static_cast<long>(column), static_cast<long>(row) - top, mark);
        }
      }
    }
  }
  FT_Set_Transform(ft, nullptr, nullptr);  // the transform is state of the face
}

}  // namespace yokudeki
