#pragma once

#include "canvas/TCanvas.h"

namespace yokudeki {

// Figure 2's curve has points 0 .. kFlowerSpiralLastPoint: three turns of one degree a point.
inline constexpr int kFlowerSpiralLastPoint = 1080;

// Point i of figure 2's curve around (a, a): a spiral of three clockwise turns reaching 0.8 a,
// whose last turn swells into `petals` petals up to a from the centre.
TPoint FlowerSpiralPoint(int i, int petals, int a);

}  // namespace yokudeki
