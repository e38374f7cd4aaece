// Figure 1: the outline of a five-petalled cherry blossom, shading from deep fuchsia at the
// corners between the petals to pale pink at their notched tips.

#include <cmath>

#include "form/Arithmetic.h"
#include "form/Texts.h"
#include "form/Unit5.h"

namespace yokudeki {

namespace {

// The direction the radius moves at the point whose index modulo 90 is m: each 72° petal
// rises 36 steps to its shoulder, dips 9 into the notch, rises 9 to the other shoulder and
// falls 36 back to the corner.
int RadiusDirection(int m) {
  if (m <= 35) return +1;
  if (m <= 44) return -1;
  if (m <= 53) return +1;
  return -1;
}

}  // namespace

void TForm5::DrawBlossom(TCanvas& Canvas, int size) {
  Canvas.Pen.SetColor(clFuchsia);
  Canvas.Pen.SetWidth(4);
  Canvas.Brush.SetStyle(bsClear);
  DrawPraise(Canvas, Canvas.Pen.Color());
  Canvas.Font.SetHeight(Round(Extended(3 * ClientHeight()) / 40.0L));  // 33.75: 34
  Canvas.TextOut(Canvas.Font.Height(), Round(Extended(7 * ClientHeight()) / 8.0L), kBlossomPrompt);

  const int a = size / 2;
  const int b = (a - Canvas.Pen.Width() - 10) / 3;  // the outline's unit length: 70 at 450
  const double step = static_cast<double>(Extended(b) / 30.0L);
  // The radius is carried from point to point as a double and never recomputed from i: at
  // points 75 and 375 the accumulated 175.00000000000014 keeps x off the tie at 137.5.
  double r = 2.0 * b;
  int d = +1;
  const Extended two_pi = 2 * kPi;
  for (int i = 0; i <= 450; ++i) {
    // The colour follows the radius: 5 more green per step outward, 5 less per step inward.
    Canvas.Pen.SetColor(Canvas.Pen.Color() + d * 0x500);
    const double t = static_cast<double>(i * two_pi / 450.0L);
    // Point 0 lies left of the centre; the outline runs anticlockwise on the screen.
    const int x = Round(std::cos(Extended(t)) * -Extended(r) + a);
    const int y = Round(std::sin(Extended(t)) * Extended(r) + a);
    if (i == 0) Canvas.MoveTo(x, y);
    Canvas.LineTo(x, y);
    d = RadiusDirection(i % 90);
    r = static_cast<double>(d * Extended(step) + r);
  }
}

}  // namespace yokudeki
