// The canvas device of the Windows build: the system's own GDI draws into a 32-bit DIB section
// that mirrors the canvas's bitmap. Before each call the part of the bitmap the call may touch
// goes into the DIB, and afterwards back, so the bitmap stays the one picture everyone reads.

#include <algorithm>
#include <cstdint>

#include "base/windows/Dib.h"
#include "base/windows/Unicode.h"
#include "base/windows/Win32.h"
#include "canvas/CanvasDevice.h"
#include "canvas/gdi/GdiText.h"

namespace yokudeki {

namespace {

// A GDI object selected into a device context for one call, deleted afterwards.
class Selected {
 public:
  Selected(HDC dc, HGDIOBJ object, bool owned = true)
      : dc_(dc), object_(object), owned_(owned), previous_(SelectObject(dc, object)) {}
  ~Selected() {
    SelectObject(dc_, previous_);
    if (owned_) DeleteObject(object_);
  }
  Selected(const Selected&) = delete;
  Selected& operator=(const Selected&) = delete;

 private:
  HDC dc_;
  HGDIOBJ object_;
  bool owned_;
  HGDIOBJ previous_;
};

struct Area {
  int left, top, right, bottom;  // right and bottom excluded
};

class GdiDevice final : public CanvasDevice {
 public:
  GdiDevice(Bitmap& bitmap, PlatformText& text)
      : bitmap_(bitmap),
        text_(text),
        dib_(std::max(bitmap.Width(), 1), std::max(bitmap.Height(), 1)),
        dc_(dib_.Dc()) {
    if (!dib_) return;
    // The canvas's defaults: text from the top-left corner of its cell, in the compatible
    // graphics mode, where a font's escapement turns its characters with the baseline.
    SetTextAlign(dc_, TA_TOP | TA_LEFT | TA_NOUPDATECP);
    SetGraphicsMode(dc_, GM_COMPATIBLE);
  }

  void Line(int x0, int y0, int x1, int y1, PenSettings pen) override {
    const int reach = std::max(pen.width, 1);
    Draw(Around(std::min(x0, x1), std::min(y0, y1), std::max(x0, x1) + 1, std::max(y0, y1) + 1,
                reach),
         [&] {
           Selected selected(dc_,
                             CreatePen(PS_SOLID, std::max(pen.width, 1), ColorBits(pen.color)));
           MoveToEx(dc_, x0, y0, nullptr);
           LineTo(dc_, x1, y1);
         });
  }

  void Rectangle(int left, int top, int right, int bottom, PenSettings pen,
                 BrushSettings brush) override {
    Draw(Around(left, top, right, bottom, std::max(pen.width, 1)), [&] {
      Selected with_pen(dc_, CreatePen(PS_SOLID, std::max(pen.width, 1), ColorBits(pen.color)));
      Selected with_brush(
          dc_, brush.clear ? GetStockObject(NULL_BRUSH) : CreateSolidBrush(ColorBits(brush.color)),
          !brush.clear);
      ::Rectangle(dc_, left, top, right, bottom);
    });
  }

  void FloodFill(int x, int y, TColor color, TFillStyle style, BrushSettings brush) override {
    if (!bitmap_.Contains(x, y)) return;
    Draw(Whole(), [&] {
      Selected with_brush(dc_, CreateSolidBrush(ColorBits(brush.color)));
      ExtFloodFill(dc_, x, y, ColorBits(color),
                   style == fsBorder ? FLOODFILLBORDER : FLOODFILLSURFACE);
    });
  }

  void TextOut(int x, int y, std::string_view text, const LogFont& font, TColor color,
               BrushSettings brush) override {
    const std::wstring wide = ToUtf16(text);
    Draw(Whole(), [&] {
      // Made here, where it is also deleted: a call that draws nothing makes no font.
      const HFONT handle = text_.MakeFont(font);
      if (!handle) return;
      Selected with_font(dc_, handle);
      SetTextColor(dc_, ColorBits(color));
      // A clear brush leaves what is behind the characters; a solid one fills their cells.
      SetBkMode(dc_, brush.clear ? TRANSPARENT : OPAQUE);
      SetBkColor(dc_, ColorBits(brush.color));
      ::TextOutW(dc_, x, y, wide.data(), static_cast<int>(wide.size()));
    });
  }

 private:
  Area Whole() const { return {0, 0, bitmap_.Width(), bitmap_.Height()}; }
  // The box from (left, top) to (right, bottom) grown by `reach` pixels on every side, within
  // the bitmap; 64 bits, so that no coordinate overflows on the way.
  Area Around(std::int64_t left, std::int64_t top, std::int64_t right, std::int64_t bottom,
              int reach) const {
    auto clamp = [](std::int64_t value, int limit) {
      return static_cast<int>(std::clamp<std::int64_t>(value, 0, limit));
    };
    return {clamp(left - reach, bitmap_.Width()), clamp(top - reach, bitmap_.Height()),
            clamp(right + reach, bitmap_.Width()), clamp(bottom + reach, bitmap_.Height())};
  }

  template <typename Call>
  void Draw(Area area, Call call) {
    if (!dib_ || area.left >= area.right || area.top >= area.bottom) return;
    for (int y = area.top; y < area.bottom; ++y) {
      for (int x = area.left; x < area.right; ++x) dib_.At(x, y) = RgbPixel(bitmap_.Pixel(x, y));
    }
    call();
    GdiFlush();
    for (int y = area.top; y < area.bottom; ++y) {
      for (int x = area.left; x < area.right; ++x)
        bitmap_.SetPixel(x, y, FromRgbPixel(dib_.At(x, y)));
    }
  }

  Bitmap& bitmap_;
  PlatformText& text_;
  Dib dib_;
  HDC dc_;  // the DIB's
};

}  // namespace

std::unique_ptr<CanvasDevice> MakeCanvasDevice(Bitmap& bitmap, TextDrawing& text) {
  return std::make_unique<GdiDevice>(bitmap, text.OnPlatform());
}

}  // namespace yokudeki
