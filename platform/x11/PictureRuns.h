#pragma once

// A picture of a few flat colours, as the X server takes it cheapest: rectangles. The shown
// (non-white) pixels as runs, one row high, for the window's shape and clip; and the same
// pixels by colour, runs of one colour merged down the rows into rectangles, for filling a
// pixmap with far fewer bytes than its pixels take.

#include <X11/Xlib.h>

#include <cstddef>
#include <utility>
#include <vector>

#include "base/Bitmap.h"

namespace yokudeki {

struct PictureRuns {
  // Rows from the top and runs from the left, the order (YXBanded) the server takes fastest.
  std::vector<XRectangle> shown;
  std::size_t shown_pixels = 0;
  // False for a picture of more than a few hundred colours, which is left unsorted.
  bool flat = true;
  std::vector<std::pair<TColor, std::vector<XRectangle>>> by_colour;
  std::size_t coloured = 0;  // rectangles in by_colour, all colours together
};

// The runs of the first `width` × `height` pixels of `bitmap`.
PictureRuns RunsOf(const Bitmap& bitmap, int width, int height);

// `runs`, one row high, rows from the top and runs from the left, with each run that lies
// exactly below a rectangle's last row, as wide and as far left, made part of it.
std::vector<XRectangle> MergedDown(const std::vector<XRectangle>& runs);

}  // namespace yokudeki
