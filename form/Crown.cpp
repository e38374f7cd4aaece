// Figure 0: a laurel wreath of two branches of fifteen filled leaves, shading from strong green
// at the bottom to nearly white at the top, with two ribbon strokes crossed at the lower left.

#include "form/Crown.h"

#include <array>
#include <charconv>
#include <cmath>
#include <string_view>

#include "form/Texts.h"
#include "form/Unit5.h"

namespace yokudeki {

namespace {

// One leaf as eight points (x along the leaf from its base, y across it), two digits each:
// the outline from the base through the tip back to the base, then the fill seed inside.
constexpr std::string_view kLeafTemplate = "00001500300540202520101500002010";
using LeafTemplate = std::array<TemplatePoint, 8>;

LeafTemplate ParseLeafTemplate(std::string_view text) {
  auto two_digits = [text](std::size_t at) {
    int value = 0;
    std::from_chars(text.data() + at, text.data() + at + 2, value);
    return value;
  };
  LeafTemplate points{};
  for (std::size_t k = 0; k < points.size(); ++k) {
    points[k] = {two_digits(4 * k), two_digits(4 * k + 2)};
  }
  return points;
}

// Angles in radians, as the doubles nearest to the degrees given.
constexpr double kMinus110Degrees = -1.9198621771937625;
constexpr double k100Degrees = 1.7453292519943295;
constexpr double k130Degrees = 2.2689280275926285;
constexpr double k90Degrees = 1.5707963267948966;

// DrawCrown's working state, and its two local routines, which read and write it directly: the
// loop counter i is the leaf's index or the ribbon's step, and the offset and the tilt change
// between the branches and the strokes.
struct CrownWork {
  TCanvas& Canvas;
  const LeafTemplate leaf;
  int a, R;  // the centre (a, a) and the wreath's radius
  int i = 0;
  double angle_offset = kMinus110Degrees;
  double leaf_tilt = k100Degrees;

  // Draws and fills leaf i, its colour 16 more red and blue than the last; sign −1 mirrors it
  // across its axis, to the other side of the circle.
  void DrawLeaf(int sign) {
    Canvas.Pen.SetColor(Canvas.Pen.Color() + 0x00100010);
    Canvas.Brush.SetColor(Canvas.Pen.Color());
    const LeafPlace place = PlaceLeaf(i, angle_offset, leaf_tilt, R, a);
    for (std::size_t k = 0; k < leaf.size(); ++k) {
      const TPoint point = LeafPoint(place, leaf[k], sign);
      if (k == 0) {
        Canvas.MoveTo(point.X, point.Y);
      } else if (k < 7) {
        Canvas.LineTo(point.X, point.Y);
      } else {
        // The fill stops only at this leaf's own outline, covering whatever lies inside it.
        Canvas.FloodFill(point.X, point.Y, Canvas.Pen.Color(), fsBorder);
      }
    }
  }

  // Adds point i to the ribbon stroke.
  void DrawRibbonPoint() {
    const TPoint point = RibbonPoint(i, angle_offset, R, a);
    if (i == 0) {
      Canvas.MoveTo(point.X, point.Y);
    } else {
      Canvas.LineTo(point.X, point.Y);
    }
  }
};

}  // namespace

LeafPlace PlaceLeaf(int i, double angle_offset, double leaf_tilt, int radius, int centre) {
  const double theta = static_cast<double>(Extended(20 * i) * kPi / 360 + angle_offset);
  return {static_cast<double>(radius * std::cos(Extended(theta)) + centre),
          static_cast<double>(centre - radius * std::sin(Extended(theta))),
          Extended(theta) + leaf_tilt};
}

TPoint LeafPoint(const LeafPlace& place, TemplatePoint point, int sign) {
  const double u = static_cast<double>(point.x * 1.4L);
  const double v = static_cast<double>((sign * point.y) * 1.4L);
  return {Round((place.base_x + u * std::cos(place.axis)) - v * std::sin(place.axis)),
          Round((place.base_y - u * std::sin(place.axis)) - v * std::cos(place.axis))};
}

TPoint RibbonPoint(int i, double angle_offset, int radius, int centre) {
  const double theta = static_cast<double>(i * kPi / 180);
  const double r = static_cast<double>((1 - std::cos(5 * Extended(theta))) * 12 + radius);
  const Extended angle = Extended(theta) - angle_offset;
  return {Round(r * std::cos(angle) + centre), Round(centre - r * std::sin(angle))};
}

void TForm5::DrawCrown(TCanvas& Canvas, int size) {
  Canvas.Brush.SetStyle(bsClear);
  DrawPraise(Canvas, clYellow);
  Canvas.Font.SetHeight(Round(Extended(ClientHeight() * 3) / 50));  // 27
  // The prompt's cell ends on the picture's bottom edge.
  Canvas.TextOut(0, ClientHeight() - Canvas.Font.Height(), kCrownPrompt);

  const int a = size / 2;
  CrownWork work{Canvas, ParseLeafTemplate(kLeafTemplate), a, Round(Extended(a) * 8.8L / 10)};
  Canvas.Pen.SetColor(clLime);
  Canvas.Brush.SetColor(Canvas.Pen.Color());
  // The outlines take whatever pen width the canvas has: nothing sets it before the leaves.
  // The first branch climbs from the bottom (−90°) counter-clockwise to the upper right (50°).
  for (work.i = 2; work.i <= 16; ++work.i) work.DrawLeaf(work.i % 2 == 1 ? +1 : -1);

  // The second branch climbs from the lower left (230°) clockwise to the top (90°).
  Canvas.Pen.SetColor(clLime);
  Canvas.Brush.SetColor(Canvas.Pen.Color());
  work.leaf_tilt = -work.leaf_tilt;
  for (work.i = 34; work.i >= 20; --work.i) work.DrawLeaf(work.i % 2 == 0 ? +1 : -1);

  // Two ribbon strokes from the branch bottoms, crossing at −110°.
  Canvas.Pen.SetColor(clLime);
  Canvas.Pen.SetWidth(3);
  work.angle_offset = k130Degrees;
  for (work.i = 0; work.i <= 40; ++work.i) work.DrawRibbonPoint();
  work.angle_offset = k90Degrees;
  for (work.i = 0; work.i >= -40; --work.i) work.DrawRibbonPoint();
}

}  // namespace yokudeki
