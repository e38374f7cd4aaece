#pragma once

// The line between the canvas and the code that puts its pixels down. TCanvas keeps the pen,
// the brush, the font and the current position, records its calls and decides what to draw;
// a device draws it onto the canvas's bitmap by its platform's rules. Linux links the raster
// device (canvas/raster/: our own line and fill rules, canvas/lettering/: our text); a platform
// with a drawing library of its own links a device that calls it.

#include <memory>
#include <string_view>

#include "base/Bitmap.h"
#include "base/Color.h"
#include "canvas/Font.h"
#include "canvas/TextDrawing.h"

namespace yokudeki {

// How a pen, a brush and a font draw, as the canvas hands them to its device.
struct PenSettings {
  TColor color;
  int width;  // pixels; anything below 1 draws as 1
};
struct BrushSettings {
  TColor color;
  bool clear;  // a clear brush paints nothing
};
enum TFillStyle { fsBorder, fsSurface };

class CanvasDevice {
 public:
  virtual ~CanvasDevice() = default;

  // The 1-pixel line from (x0, y0) to (x1, y1) without its end pixel, or for a wider pen a
  // stroke of that width centred on it with round ends. Clipped to the bitmap.
  virtual void Line(int x0, int y0, int x1, int y1, PenSettings pen) = 0;
  // Fills columns left..right-1 and rows top..bottom-1 with the brush, then outlines them with
  // the pen. The corners come ordered (left < right, top < bottom).
  virtual void Rectangle(int left, int top, int right, int bottom, PenSettings pen,
                         BrushSettings brush) = 0;
  // Paints with the brush every pixel 4-connected to (x, y): up to pixels of `color`
  // (fsBorder) or over pixels of `color` only (fsSurface).
  virtual void FloodFill(int x, int y, TColor color, TFillStyle style, BrushSettings brush) = 0;
  // Writes UTF-8 text with `font` in `color`, the top-left corner of its first character cell
  // at (x, y) in the text's own, possibly turned, frame. A solid brush fills the cells first.
  virtual void TextOut(int x, int y, std::string_view text, const LogFont& font, TColor color,
                       BrushSettings brush) = 0;
};

// The device of the platform this program is built for, drawing onto `bitmap` and its text with
// `text`, which must both outlive it.
std::unique_ptr<CanvasDevice> MakeCanvasDevice(Bitmap& bitmap, TextDrawing& text);

}  // namespace yokudeki
