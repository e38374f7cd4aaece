#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/Bitmap.h"
#include "base/Color.h"
#include "canvas/CanvasDevice.h"
#include "canvas/Font.h"

namespace yokudeki {

class TPen {
 public:
  TColor Color() const { return color_; }
  void SetColor(TColor color) { color_ = color; }
  // Width in pixels; anything below 1 draws as 1.
  int Width() const { return width_; }
  void SetWidth(int width) { width_ = width; }

 private:
  TColor color_ = clBlack;
  int width_ = 1;
};

enum TBrushStyle { bsSolid, bsClear };

class TBrush {
 public:
  TColor Color() const { return color_; }
  // A new colour also makes a clear brush solid.
  void SetColor(TColor color) {
    color_ = color;
    style_ = bsSolid;
  }
  TBrushStyle Style() const { return style_; }
  void SetStyle(TBrushStyle style) { style_ = style; }

 private:
  TColor color_ = clWhite;
  TBrushStyle style_ = bsSolid;
};

struct TPoint {
  int X = 0;
  int Y = 0;
  bool operator==(const TPoint&) const = default;
};

// One drawing call as a canvas recorder sees it, with the settings it drew with.
struct CanvasCall {
  enum class Op { MoveTo, LineTo, Rectangle, FloodFill, TextOut };
  Op op = Op::MoveTo;
  int x = 0, y = 0;    // the point; for Rectangle the first corner
  int x2 = 0, y2 = 0;  // Rectangle's second corner
  TColor color = 0;    // FloodFill's border colour
  std::string text;    // TextOut's text
  TColor pen_color = 0;
  int pen_width = 0;
  TColor brush_color = 0;
  TBrushStyle brush_style = bsSolid;
  LogFont font;  // the record TextOut drew with
  TColor font_color = 0;
};

// Draws on a bitmap with a pen, a brush and a font, origin at the top left, y downward.
// Every operation clips to the bitmap: no coordinate, however far out, writes outside it.
// The canvas holds the settings and the current position and says what each call draws; the
// platform's device (see canvas/CanvasDevice.h) puts the pixels down, its text with the run's
// text drawing. The bitmap and the text drawing must outlive the canvas.
class TCanvas {
 public:
  TCanvas(Bitmap& bitmap, TextDrawing& text)
      : bitmap_(&bitmap), device_(MakeCanvasDevice(bitmap, text)) {}

  TPen Pen;
  TBrush Brush;
  TFont Font;

  Bitmap& Picture() { return *bitmap_; }
  TPoint PenPos() const { return pen_pos_; }

  // Makes (x, y) the current position; draws nothing.
  void MoveTo(int x, int y);
  // Draws from the current position to (x, y) with the pen and makes (x, y) the current
  // position. A 1-pixel pen draws an 8-connected line without its end pixel; a wider pen
  // draws a stroke of that width centred on the line, with round ends.
  void LineTo(int x, int y);
  // Fills columns x1..x2-1 and rows y1..y2-1 with the brush unless it is clear, then outlines
  // them with the pen. The current position is left alone.
  void Rectangle(int x1, int y1, int x2, int y2);
  // Paints with the brush every pixel 4-connected to (x, y). fsBorder stops at pixels of
  // `color` and does nothing if the seed has it; fsSurface paints only pixels of `color`.
  // Nothing happens for a seed outside the bitmap.
  void FloodFill(int x, int y, TColor color, TFillStyle style);
  // Writes UTF-8 text in the font colour with the top-left corner of its first character
  // cell at (x, y), in the text's own, possibly turned, frame. A solid brush fills the
  // character cells first; a clear brush leaves every pixel but the glyphs' own alone.
  void TextOut(int x, int y, std::string_view text);

  // While `calls` is set, every drawing call is appended to it.
  void SetRecorder(std::vector<CanvasCall>* calls) { recorder_ = calls; }

 private:
  void Record(CanvasCall::Op op, int x, int y, int x2 = 0, int y2 = 0, TColor color = 0) const;
  PenSettings PenNow() const { return {Pen.Color(), Pen.Width()}; }
  BrushSettings BrushNow() const { return {Brush.Color(), Brush.Style() == bsClear}; }

  Bitmap* bitmap_;
  std::unique_ptr<CanvasDevice> device_;
  TPoint pen_pos_;
  std::vector<CanvasCall>* recorder_ = nullptr;
};

}  // namespace yokudeki
