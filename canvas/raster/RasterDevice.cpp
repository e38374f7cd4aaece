// The canvas device of the Linux build: our own pixel rules for lines, rectangles and fills
// (canvas/raster/Raster.h); the run's text drawing puts the lettering down (canvas/lettering/).

#include <algorithm>
#include <cstdint>
#include <optional>

#include "canvas/CanvasDevice.h"
#include "canvas/lettering/PlatformText.h"
#include "canvas/raster/Raster.h"

namespace yokudeki {

namespace {

class RasterDevice final : public CanvasDevice {
 public:
  RasterDevice(Bitmap& bitmap, PlatformText& text) : bitmap_(bitmap), text_(text) {}

  void Line(int x0, int y0, int x1, int y1, PenSettings pen) override {
    StrokeSegment(bitmap_, x0, y0, x1, y1, pen.width, pen.color, footprint_);
  }

  void Rectangle(int left, int top, int right, int bottom, PenSettings pen,
                 BrushSettings brush) override {
    if (!brush.clear) {
      const std::int64_t first_row = std::max(top, 0);
      const std::int64_t end_row = std::min(bottom, bitmap_.Height());
      for (std::int64_t row = first_row; row < end_row; ++row) {
        bitmap_.FillSpan(left, right, row, brush.color);
      }
    }
    // The outline runs through the outermost columns and rows; each side leaves out its end
    // pixel, which the next side starts on. 64 bits, so that right - 1 cannot overflow.
    const std::int64_t l = left, t = top, r = std::int64_t{right} - 1, b = std::int64_t{bottom} - 1;
    const std::int64_t corners[][2] = {{l, t}, {r, t}, {r, b}, {l, b}, {l, t}};
    for (int side = 0; side < 4; ++side) {
      StrokeSegment(bitmap_, corners[side][0], corners[side][1], corners[side + 1][0],
                    corners[side + 1][1], pen.width, pen.color, footprint_);
    }
  }

  void FloodFill(int x, int y, TColor color, TFillStyle style, BrushSettings brush) override {
    const TColor target = ColorBits(color);
    if (style == fsBorder) {
      SpanFill(bitmap_, x, y, brush.color, [target](TColor pixel) { return pixel != target; });
    } else {
      SpanFill(bitmap_, x, y, brush.color, [target](TColor pixel) { return pixel == target; });
    }
  }

  void TextOut(int x, int y, std::string_view text, const LogFont& font, TColor color,
               BrushSettings brush) override {
    std::optional<TColor> cell_fill;
    if (!brush.clear) cell_fill = brush.color;
    text_.Draw(bitmap_, x, y, text, font, color, cell_fill);
  }

 private:
  Bitmap& bitmap_;
  PlatformText& text_;
  PenFootprint footprint_;
};

}  // namespace

std::unique_ptr<CanvasDevice> MakeCanvasDevice(Bitmap& bitmap, TextDrawing& text) {
  return std::make_unique<RasterDevice>(bitmap, text.OnPlatform());
}

}  // namespace yokudeki
