#include "canvas/text/TextLayout.h"

#include <hb.h>

#include <cmath>
#include <memory>

namespace yokudeki {

namespace {

// The extended value nearest to π, over 180: text turns in degrees.
constexpr long double kDegree = 3.14159265358979323851L / 180;

struct BufferDestroyer {
  void operator()(hb_buffer_t* buffer) const { hb_buffer_destroy(buffer); }
};

}  // namespace

Layout Shape(const Face& face, std::string_view text, bool vertical, const CellSize& size) {
  std::unique_ptr<hb_buffer_t, BufferDestroyer> buffer(hb_buffer_create());
  hb_buffer_add_utf8(buffer.get(), text.data(), static_cast<int>(text.size()), 0,
                     static_cast<int>(text.size()));
  // Left alone, HarfBuzz would guess a left-to-right run.
  hb_buffer_set_direction(buffer.get(), vertical ? HB_DIRECTION_TTB : HB_DIRECTION_LTR);
  hb_buffer_set_language(buffer.get(), hb_language_from_string("ja", -1));
  hb_buffer_guess_segment_properties(buffer.get());
  hb_shape(face.Shaper(), buffer.get(), nullptr, 0);

  unsigned count = 0;
  const hb_glyph_info_t* infos = hb_buffer_get_glyph_infos(buffer.get(), &count);
  const hb_glyph_position_t* positions = hb_buffer_get_glyph_positions(buffer.get(), &count);
  Layout layout;
  double pen_x = 0, pen_y = 0;  // font units, y up
  for (unsigned i = 0; i < count; ++i) {
    const double x = pen_x + positions[i].x_offset, y = pen_y + positions[i].y_offset;
    if (vertical) {
      // HarfBuzz puts each glyph's vertical origin on the pen, the pen on the column's centre
      // line, and moves the pen down (y_advance < 0).
      layout.glyphs.push_back(
          {infos[i].codepoint, -y * size.scale, size.cell / 2 - x * size.scale});
    } else {
      layout.glyphs.push_back({infos[i].codepoint, x * size.scale, size.ascent - y * size.scale});
    }
    pen_x += positions[i].x_advance;
    pen_y += positions[i].y_advance;
  }
  layout.advance = (vertical ? -pen_y : pen_x) * size.scale;
  return layout;
}

Frame Frame::At(int x, int y, int escapement, bool vertical) {
  const long double turn = escapement / 10.0L * kDegree;
  const double cosine = static_cast<double>(std::cos(turn));
  const double sine = static_cast<double>(std::sin(turn));
  return {double(x), double(y), cosine, -sine, sine, cosine, vertical};
}

}  // namespace yokudeki
