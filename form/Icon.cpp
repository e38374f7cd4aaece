#include "form/Icon.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "canvas/TCanvas.h"
#include "form/FlowerMarks.h"

namespace yokudeki {

namespace {

// The pen grows with the icon; the curve keeps half a pen inside every edge.
struct IconGeometry {
  int pen, margin, a;
  explicit IconGeometry(int size)
      : pen(std::max(1, size / 14)), margin(pen / 2), a(size / 2 - margin) {}
};

constexpr int kSamples = 4;  // per side of a smooth icon's pixel

}  // namespace

Bitmap DrawIcon(int size) {
  Bitmap bitmap(size, size);
  // The icon has no text: a text drawing of its own, which keeps nothing and says nothing.
  TextDrawing no_text;
  TCanvas canvas(bitmap, no_text);
  const IconGeometry geometry(size);
  canvas.Pen.SetColor(clRed);
  canvas.Pen.SetWidth(geometry.pen);
  for (int i = 0; i <= kFlowerSpiralLastPoint; ++i) {
    const TPoint point = FlowerSpiralPoint(i, 5, geometry.a);
    if (i == 0) canvas.MoveTo(point.X + geometry.margin, point.Y + geometry.margin);
    canvas.LineTo(point.X + geometry.margin, point.Y + geometry.margin);
  }
  return bitmap;
}

RgbaImage DrawSmoothIcon(int size) {
  const Bitmap large = DrawIcon(size * kSamples);
  RgbaImage image{size, size, std::vector<std::uint8_t>(std::size_t{4} * size * size)};
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      int covered = 0, red = 0, green = 0, blue = 0;
      for (int dy = 0; dy < kSamples; ++dy) {
        for (int dx = 0; dx < kSamples; ++dx) {
          const TColor color = large.Pixel(x * kSamples + dx, y * kSamples + dy);
          if (color == clWhite) continue;
          ++covered;
          red += RedOf(color);
          green += GreenOf(color);
          blue += BlueOf(color);
        }
      }
      std::uint8_t* out = &image.pixels[(std::size_t{4} * (std::size_t(y) * size + x))];
      if (covered == 0) continue;  // fully transparent
      out[0] = static_cast<std::uint8_t>(red / covered);
      out[1] = static_cast<std::uint8_t>(green / covered);
      out[2] = static_cast<std::uint8_t>(blue / covered);
      out[3] = static_cast<std::uint8_t>((covered * 255 + kSamples * kSamples / 2) /
                                         (kSamples * kSamples));
    }
  }
  return image;
}

std::string IconSvg(int size) {
  const IconGeometry geometry(size);
  std::string points;
  TPoint last{-1, -1};
  for (int i = 0; i <= kFlowerSpiralLastPoint; ++i) {
    const TPoint point = FlowerSpiralPoint(i, 5, geometry.a);
    if (point == last) continue;  // the curve's points are whole pixels, often the same
    last = point;
    // Pixel centres: a pixel's pen is centred half a unit in.
    points += std::to_string(point.X + geometry.margin) + ".5," +
              std::to_string(point.Y + geometry.margin) + ".5 ";
  }
  points.pop_back();
  const std::string side = std::to_string(size);
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
         "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" +
         side + "\" height=\"" + side + "\" viewBox=\"0 0 " + side + " " + side +
         "\">\n"
         "  <title>yokudeki</title>\n"
         "  <polyline fill=\"none\" stroke=\"#ff0000\" stroke-width=\"" +
         std::to_string(geometry.pen) +
         "\" stroke-linecap=\"round\" stroke-linejoin=\"round\" points=\"" + points +
         "\"/>\n</svg>\n";
}

}  // namespace yokudeki
