/*
 * Sizes the pixel store, taking a negative width or height as 0, and fills it with one colour.
 */
#include "Bitmap.h"

#include <algorithm>

Bitmap::Bitmap(int width, int height, TColor fill)
    : width_(std::max(width, 0)),
      height_(std::max(height, 0)),
      pixels_(static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_),
              ColorBits(fill)) {}
