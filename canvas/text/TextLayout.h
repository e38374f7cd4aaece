#pragma once

// Where each glyph of a text goes: HarfBuzz shapes the run, horizontal or vertical, and the
// text frame, turned by the font's escapement, carries it onto the canvas.

#include <string_view>
#include <vector>

#include "canvas/text/Face.h"

namespace yokudeki {

struct PlacedGlyph {
  unsigned glyph;
  double u, v;  // the glyph's origin: u along the baseline, v down across the cell, in pixels
};

struct Layout {
  std::vector<PlacedGlyph> glyphs;
  double advance = 0;  // along the baseline, in pixels
};

// Shapes UTF-8 `text` as Japanese with `face` at `size`. A vertical run takes the face's
// vertical forms and metrics; its baseline runs down the column's centre, half a cell in.
Layout Shape(const Face& face, std::string_view text, bool vertical, const CellSize& size);

// The text frame on the canvas: u runs along the baseline, v down across the cell, both in
// canvas pixels, from the origin (x, y) that TextOut names. The escapement turns it
// counter-clockwise as seen on the screen, where y runs down. This is the one place that turns
// text: the glyphs' own axes come from the same vectors.
struct Frame {
  double x, y;                // the origin
  double base_x, base_y;      // unit vector along the baseline
  double across_x, across_y;  // unit vector down across the cell
  bool vertical;              // a vertical run: its glyphs stand a quarter turn further

  // `escapement` in tenths of a degree.
  static Frame At(int x, int y, int escapement, bool vertical);

  double At_x(double u, double v) const { return x + u * base_x + v * across_x; }
  double At_y(double u, double v) const { return y + u * base_y + v * across_y; }

  // A glyph's own axes on the canvas: its x axis, and its up. A horizontal run's glyphs write
  // along the baseline and stand against the cell; a vertical run's glyphs, turned a quarter
  // turn further, write against the cell and stand against the baseline.
  struct Axes {
    double right_x, right_y, up_x, up_y;
  };
  Axes GlyphAxes() const {
    if (vertical) return {-across_x, -across_y, -base_x, -base_y};
    return {base_x, base_y, -across_x, -across_y};
  }
};

}  // namespace yokudeki
