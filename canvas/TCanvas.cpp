#include "TCanvas.h"

#include <algorithm>
#include <optional>
#include <utility>

#include "Raster.h"
#include "Text.h"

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
  StrokeSegment(*bitmap_, pen_pos_.X, pen_pos_.Y, x, y, Pen.Width(), Pen.Color());
  pen_pos_ = {x, y};
}

void TCanvas::Rectangle(int x1, int y1, int x2, int y2) {
  Record(CanvasCall::Op::Rectangle, x1, y1, x2, y2);
  std::int64_t left = std::min(x1, x2), right = std::max(x1, x2);
  std::int64_t top = std::min(y1, y2), bottom = std::max(y1, y2);
  if (left == right || top == bottom) return;
  if (Brush.Style() == bsSolid) {
    std::int64_t first_row = std::max<std::int64_t>(top, 0);
    std::int64_t end_row = std::min<std::int64_t>(bottom, bitmap_->Height());
    for (std::int64_t row = first_row; row < end_row; ++row) {
      bitmap_->FillSpan(left, right, row, Brush.Color());
    }
  }
  // The outline runs through the outermost columns and rows; each side leaves out its end
  // pixel, which the next side starts on.
  const std::int64_t corners[][2] = {
      {left, top}, {right - 1, top}, {right - 1, bottom - 1}, {left, bottom - 1}, {left, top}};
  for (int side = 0; side < 4; ++side) {
    StrokeSegment(*bitmap_, corners[side][0], corners[side][1], corners[side + 1][0],
                  corners[side + 1][1], Pen.Width(), Pen.Color());
  }
}

void TCanvas::FloodFill(int x, int y, TColor color, TFillStyle style) {
  Record(CanvasCall::Op::FloodFill, x, y, 0, 0, color);
  // A clear brush paints nothing.
  if (Brush.Style() == bsClear) return;
  const TColor target = ColorBits(color);
  if (style == fsBorder) {
    SpanFill(*bitmap_, x, y, Brush.Color(), [target](TColor pixel) { return pixel != target; });
  } else {
    SpanFill(*bitmap_, x, y, Brush.Color(), [target](TColor pixel) { return pixel == target; });
  }
}

void TCanvas::TextOut(int x, int y, std::string_view text) {
  const FontHandle handle = Font.Handle();
  Record(CanvasCall::Op::TextOut, x, y);
  if (recorder_) {
    recorder_->back().text = text;
    recorder_->back().font = *handle;
    recorder_->back().font_color = Font.Color();
  }
  std::optional<TColor> cell_fill;
  if (Brush.Style() == bsSolid) cell_fill = Brush.Color();
  DrawText(*bitmap_, x, y, text, *handle, Font.Color(), cell_fill);
}
