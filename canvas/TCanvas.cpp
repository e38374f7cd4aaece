/*
 * Turns canvas calls into device calls, passing the pen, brush and font as they stand at that
 * moment. Each call is recorded before any early return, so a recorder also sees calls that draw
 * nothing. Only MoveTo and LineTo change the current position.
 */
#include "canvas/TCanvas.h"

#include <algorithm>
#include <utility>

namespace yokudeki {

void TCanvas::Record(CanvasCall::Op op, int x, int y, int x2, int y2, TColor color) const {
  if (!recorder_) return;
  CanvasCall call;
  call.op = op;
  call.x = x;
  call.y = y;
  call.x2 = x2;
  call.y2 = y2;
  call.color = color;
  call.pen_color = Pen.Color();
  call.pen_width = Pen.Width();
  call.brush_color = Brush.Color();
  call.brush_style = Brush.Style();
  recorder_->push_back(std::move(call));
}

void TCanvas::MoveTo(int x, int y) {
  Record(CanvasCall::Op::MoveTo, x, y);
  pen_pos_ = {x, y};
}

void TCanvas::LineTo(int x, int y) {
  Record(CanvasCall::Op::LineTo, x, y);
  // The old position is the start point, so it is replaced only after the device has drawn.
  device_->Line(pen_pos_.X, pen_pos_.Y, x, y, PenNow());
  pen_pos_ = {x, y};
}

void TCanvas::Rectangle(int x1, int y1, int x2, int y2) {
  Record(CanvasCall::Op::Rectangle, x1, y1, x2, y2);
  // Corners may come in either order; an empty rectangle draws nothing.
  if (x1 == x2 || y1 == y2) return;
  // Corners (10, 8) and (4, 2) go out as 4, 2, 10, 8: columns 4 to 9, rows 2 to 7.
  device_->Rectangle(std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2),
                     PenNow(), BrushNow());
}

void TCanvas::FloodFill(int x, int y, TColor color, TFillStyle style) {
  Record(CanvasCall::Op::FloodFill, x, y, 0, 0, color);
  // A clear brush paints nothing.
  if (Brush.Style() == bsClear) return;
  device_->FloodFill(x, y, color, style, BrushNow());
}

void TCanvas::TextOut(int x, int y, std::string_view text) {
  const FontHandle handle = Font.Handle();
  Record(CanvasCall::Op::TextOut, x, y);
  if (recorder_) {
    // Record has just appended this call, so back() is its entry.
    recorder_->back().text = text;
    recorder_->back().font = *handle;
    recorder_->back().font_color = Font.Color();
  }
  if (text.empty()) return;
  device_->TextOut(x, y, text, *handle, Font.Color(), BrushNow());
}

}  // namespace yokudeki
