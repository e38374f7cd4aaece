#pragma once

// The geometry of figure 0, the laurel crown, apart from its drawing, so that a test can ask
// for any point. Angles are in radians and run counter-clockwise on the screen from the
// rightward axis, so a point at angle φ and distance ρ from (x, y) lies at
// (x + ρ cos φ, y − ρ sin φ).

#include "canvas/TCanvas.h"
#include "form/Arithmetic.h"

namespace yokudeki {

// A point of the leaf template: x along the leaf from its base, y across it.
struct TemplatePoint {
  int x, y;
};

// Where leaf i stands: its base on the wreath's circle of radius `radius` around
// (centre, centre), at angle (20 i)·π/360 + `angle_offset`, and the direction of its axis,
// `leaf_tilt` further round. The base is kept unrounded, as a double; the axis's angle in
// extended precision.
struct LeafPlace {
  double base_x, base_y;
  Extended axis;
};
LeafPlace PlaceLeaf(int i, double angle_offset, double leaf_tilt, int radius, int centre);

// Template point `point` of a leaf at `place`, scaled by 1.4 and mirrored across the leaf's
// axis for `sign` −1.
TPoint LeafPoint(const LeafPlace& place, TemplatePoint point, int sign);

// Point i of a ribbon stroke: i degrees round the wreath from −`angle_offset`, bulging up to 24
// pixels outside the circle of radius `radius` as 5 i degrees goes round.
TPoint RibbonPoint(int i, double angle_offset, int radius, int centre);

}  // namespace yokudeki
