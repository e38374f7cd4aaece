#include "Icon.h"

#include <algorithm>

#include "FlowerMarks.h"
#include "TCanvas.h"

Bitmap DrawIcon(int size) {
  Bitmap bitmap(size, size);
  TCanvas canvas(bitmap);
  // The pen grows with the icon; the curve keeps half a pen inside every edge.
  const int pen = std::max(1, size / 14);
  const int margin = pen / 2;
  const int a = size / 2 - margin;
  canvas.Pen.SetColor(clRed);
  canvas.Pen.SetWidth(pen);
  for (int i = 0; i <= kFlowerSpiralLastPoint; ++i) {
    const TPoint point = FlowerSpiralPoint(i, 5, a);
    if (i == 0) canvas.MoveTo(point.X + margin, point.Y + margin);
    canvas.LineTo(point.X + margin, point.Y + margin);
  }
  return bitmap;
}
