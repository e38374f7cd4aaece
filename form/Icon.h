#pragma once

#include <string>

#include "base/Bitmap.h"
#include "canvas/png/Png.h"

namespace yokudeki {

// The program's icon, `size` pixels square: the spiral flower mark in red on white (the ground
// is transparent wherever the icon is shown or saved). Crisp: every pixel red or white.
Bitmap DrawIcon(int size);

// The same icon with smooth edges, for the larger sizes: drawn four times as large and reduced
// by area, each pixel's alpha the share of its 16 samples that the mark covers.
RgbaImage DrawSmoothIcon(int size);

// The same icon as scalable vector graphics: the mark's points as one polyline, with the
// stroke the drawn icons have, in a `size` × `size` view box.
std::string IconSvg(int size);

}  // namespace yokudeki
