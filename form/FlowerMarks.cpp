// Figures 2 and 3: the flower circle a teacher draws on good work. Figure 2 is a red spiral of
// three clockwise turns whose outer turn swells into 5 or 6 petals; figure 3 is a near-white
// ring of twenty scallops with a fuchsia spiral inside.

#include "form/FlowerMarks.h"

#include <cmath>

#include "form/Arithmetic.h"
#include "form/Texts.h"
#include "form/Unit5.h"

namespace yokudeki {

namespace {

// Every curve starts 105° round from the rightward axis, just left of straight down, and turns
// clockwise on the screen (y grows downward).
constexpr Extended kRotation = 105 * kPi / 180;
// 0.2 cut off after 64 significant bits: one unit in the last place below the nearest value.
constexpr Extended kPetalHeight = 0xc.cccccccccccccccp-6L;

constexpr TColor kRingColor = 0x00FFFFEE;  // a near white, so the ring is still painted

// The point's parameter: i degrees in radians, stored as a double.
double Parameter(int i) { return static_cast<double>(i * kPi / 180); }

// The spiral's radius grows as a quarter sine wave: 0 at the centre, 0.8 a at i = 1080.
double SpiralRadius(double t, int a) {
  return static_cast<double>(std::sin(Extended(t) / 4 / 3) * a * 0.8L);
}

// The point at parameter t and radius r around (a + shift, a). The offsets from the centre are
// rounded before the centre is added.
TPoint CurvePoint(double t, double r, int a, int shift = 0, Extended vertical_factor = 1) {
  const Extended theta = kRotation + t;
  return {Round(std::cos(theta) * r) + a + shift, Round(std::sin(theta) * r * vertical_factor) + a};
}

// Moves to the curve's first point and draws to every point after it, the first included,
// so each curve starts with a line of zero length.
void DrawCurveTo(TCanvas& canvas, int i, TPoint point) {
  if (i == 0) canvas.MoveTo(point.X, point.Y);
  canvas.LineTo(point.X, point.Y);
}

void DrawFlowerPrompt(TForm5& form, TCanvas& canvas, int a) {
  canvas.Font.SetHeight(a / 7);  // 32 at 450
  const int client_height = form.ClientHeight();
  canvas.TextOut(0, client_height - 2 * canvas.Font.Height(), kFlowerPrompt);
}

}  // namespace

TPoint FlowerSpiralPoint(int i, int petals, int a) {
  const double t = Parameter(i);
  double r = SpiralRadius(t, a);
  // The third turn carries n arches up to 0.2 a above the spiral: the petals. The term is
  // zero where the turn begins and ends, so the petals start and stop without a step.
  if (i > 720) {
    r = static_cast<double>(std::fabs(std::sin(petals * Extended(t) / 2)) * a * kPetalHeight + r);
  }
  return CurvePoint(t, r, a);
}

void TForm5::DrawFlowerSpiral(TCanvas& Canvas, int size) {
  const int a = size / 2;
  const int petals = 5 + random_.DrawBelow(2);
  Canvas.Pen.SetWidth(3);
  Canvas.Pen.SetColor(clRed);
  for (int i = 0; i <= kFlowerSpiralLastPoint; ++i)
    DrawCurveTo(Canvas, i, FlowerSpiralPoint(i, petals, a));
  Canvas.Brush.SetStyle(bsClear);
  DrawPraise(Canvas, clYellow);
  DrawFlowerPrompt(*this, Canvas, a);
}

void TForm5::DrawFlowerRing(TCanvas& Canvas, int size) {
  const int a = size / 2;
  Canvas.Pen.SetWidth(3);
  Canvas.Pen.SetColor(kRingColor);
  // One closed turn whose radius swings between 0.8 a and 0.9 a twenty times: the scallops.
  // Flattened to 0.9 vertically, so the ring is wider than tall.
  for (int i = 0; i <= 360; ++i) {
    const double t = Parameter(i);
    const double r = static_cast<double>(std::fabs(std::sin(Extended(t) * 10)) * a / 10 + a * 0.8L);
    DrawCurveTo(Canvas, i, CurvePoint(t, r, a, 0, 0.9L));
  }
  // Just under two turns of the plain spiral, centred 20 pixels left of the picture's centre.
  Canvas.Pen.SetColor(clFuchsia);
  Canvas.Pen.SetWidth(5);
  for (int i = 0; i <= 700; ++i) {
    const double t = Parameter(i);
    DrawCurveTo(Canvas, i, CurvePoint(t, SpiralRadius(t, a), a, -20));
  }
  Canvas.Brush.SetStyle(bsClear);
  DrawPraise(Canvas, clYellow);
  DrawFlowerPrompt(*this, Canvas, a);
}

}  // namespace yokudeki
