// Figure 0: a laurel wreath of two branches of fifteen filled leaves, shading from strong green
// at the bottom to nearly white at the top, with two ribbon strokes crossed at the lower left.

#include <array>
#include <charconv>
#include <cmath>
#include <string_view>

#include "Arithmetic.h"
#include "Texts.h"
#include "Unit5.h"

namespace {

// One leaf as eight points (x along the leaf from its base, y across it), two digits each:
// the outline from the base through the tip back to the base, then the fill seed inside.
constexpr std::string_view kLeafTemplate = "00001500300540202520101500002010";

struct TemplatePoint {
  int x, y;
};

std::array<TemplatePoint, 8> ParseLeafTemplate(std::string_view text) {
  auto two_digits = [text](std::size_t at) {
    int value = 0;
    std::from_chars(text.data() + at, text.data() + at + 2, value);
    return value;
  };
  std::array<TemplatePoint, 8> points{};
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

}  // namespace

void TForm5::DrawCrown(TCanvas& Canvas, int size) {
  Canvas.Brush.SetStyle(bsClear);
  DrawPraise(Canvas, clYellow);
  Canvas.Font.SetHeight(Round(Extended(ClientHeight() * 3) / 50));  // 27
  // The prompt's cell ends on the picture's bottom edge.
  Canvas.TextOut(0, ClientHeight() - Canvas.Font.Height(), kCrownPrompt);

  const std::array<TemplatePoint, 8> leaf = ParseLeafTemplate(kLeafTemplate);
  const int a = size / 2;
  const int cx = a, cy = a;
  const int R = Round(Extended(a) * 8.8L / 10);  // the wreath's radius: 198 at 450

  // The working state the two routines below share. Angles run counter-clockwise on the
  // screen from the rightward axis, so a point at angle φ lies at (x + ρ cos φ, y − ρ sin φ).
  int i = 0;
  double angle_offset = kMinus110Degrees;
  double leaf_tilt = k100Degrees;

  // Draws and fills leaf i, its colour 16 more red and blue than the last. The leaf stands on
  // the wreath's circle at angle (10 i − 110)°, its axis tilted from the outward radius; sign
  // -1 mirrors it across its axis, to the other side of the circle.
  auto DrawLeaf = [&](int sign) {
    Canvas.Pen.SetColor(Canvas.Pen.Color() + 0x00100010);
    Canvas.Brush.SetColor(Canvas.Pen.Color());
    const double theta = static_cast<double>(Extended(20 * i) * kPi / 360 + angle_offset);
    const double base_x = static_cast<double>(R * std::cos(Extended(theta)) + cx);
    const double base_y = static_cast<double>(cy - R * std::sin(Extended(theta)));
    const Extended alpha = Extended(theta) + leaf_tilt;  // kept in extended precision
    for (std::size_t k = 0; k < leaf.size(); ++k) {
      const double u = static_cast<double>(leaf[k].x * 1.4L);
      const double v = static_cast<double>((sign * leaf[k].y) * 1.4L);
      const int x = Round((base_x + u * std::cos(alpha)) - v * std::sin(alpha));
      const int y = Round((base_y - u * std::sin(alpha)) - v * std::cos(alpha));
      if (k == 0) {
        Canvas.MoveTo(x, y);
      } else if (k < 7) {
        Canvas.LineTo(x, y);
      } else {
        // The fill stops only at this leaf's own outline, covering whatever lies inside it.
        Canvas.FloodFill(x, y, Canvas.Pen.Color(), fsBorder);
      }
    }
  };

  // Adds point i to the ribbon stroke: i degrees along the wreath from the offset, bulging up
  // to 24 pixels outside the circle as 5i degrees goes round.
  auto DrawRibbonPoint = [&]() {
    const double theta = static_cast<double>(i * kPi / 180);
    const double r = static_cast<double>((1 - std::cos(5 * Extended(theta))) * 12 + R);
    const Extended angle = Extended(theta) - angle_offset;
    const int x = Round(r * std::cos(angle) + cx);
    const int y = Round(cy - r * std::sin(angle));
    if (i == 0) {
      Canvas.MoveTo(x, y);
    } else {
      Canvas.LineTo(x, y);
    }
  };

  Canvas.Pen.SetColor(clLime);
  Canvas.Brush.SetColor(Canvas.Pen.Color());
  // The outlines take whatever pen width the canvas has: nothing sets it before the leaves.
  // The first branch climbs from the bottom (−90°) counter-clockwise to the upper right (50°).
  for (i = 2; i <= 16; ++i) DrawLeaf(i % 2 == 1 ? +1 : -1);

  // The second branch climbs from the lower left (230°) clockwise to the top (90°).
  Canvas.Pen.SetColor(clLime);
  Canvas.Brush.SetColor(Canvas.Pen.Color());
  leaf_tilt = -leaf_tilt;
  for (i = 34; i >= 20; --i) DrawLeaf(i % 2 == 0 ? +1 : -1);

  // Two ribbon strokes from the branch bottoms, crossing at −110°.
  Canvas.Pen.SetColor(clLime);
  Canvas.Pen.SetWidth(3);
  angle_offset = k130Degrees;
  for (i = 0; i <= 40; ++i) DrawRibbonPoint();
  angle_offset = k90Degrees;
  for (i = 0; i >= -40; --i) DrawRibbonPoint();
}
