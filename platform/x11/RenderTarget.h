#pragma once

// Where the picture goes on the server. The picture is sent once into a pixmap in the window's
// own format (for a 32-bit window with its white transparent; for the others only its shown
// pixels matter): as rectangles of its colours (RENDER fills) where it has few flat colours,
// which is a small fraction of its pixels' bytes, and pixel by pixel otherwise. Every paint
// copies it onto the window, where only the shown pixels land: a shaped window is made of them,
// a 32-bit window's white is transparent, and a keyed window paints through a clip of them.
// Where the window's own background goes beneath, RENDER composites the picture over it.

#include <X11/Xlib.h>
#include <X11/extensions/Xrender.h>

#include <optional>

#include "base/Bitmap.h"
#include "base/Result.h"
#include "platform/WindowPolicy.h"

namespace yokudeki {

// The kind of window: the screen's own visual, or a 32-bit one with alpha for a compositor.
struct Surface {
  Visual* visual = nullptr;
  int depth = 0;
  Colormap colormap = 0;
  bool alpha = false;
};

// A 32-bit visual with an alpha channel that RENDER can draw on, or nullptr.
Visual* FindArgbVisual(Display* display, int screen);
// The surface for `visual` (from FindArgbVisual), or the screen's own where it is null.
Surface SurfaceFor(Display* display, int screen, Visual* argb_visual);

// A window of `surface` at `where` for the picture: no background of its own, so the server
// never paints it and whatever lay beneath stays wherever the picture paints nothing. Fails
// with the server's words.
Result<Window> CreateSurfaceWindow(Display* display, int screen, const Surface& surface,
                                   ScreenRect where);

class RenderTarget {
 public:
  RenderTarget() = default;
  RenderTarget(const RenderTarget&) = delete;
  RenderTarget& operator=(const RenderTarget&) = delete;
  // Frees what Xlib holds for the target in this process; the server's side goes with the
  // connection. Call before the display closes.
  void Release();

  // Learns RENDER's formats for `window` of `surface` (a round trip, better taken before there
  // is a picture). A `shaped` window shows nothing until the first picture. A keyed window
  // keeps the screen's pixels where it paints none, so it takes them where it ends up: with
  // `hide_until_placed` it shows nothing until Reveal. False where RENDER cannot draw on the
  // window's visual.
  bool Prepare(Display* display, Window window, const Surface& surface, bool shaped,
               bool hide_until_placed);
  // True while the window is hidden until it is in its place.
  bool Hidden() const { return hidden_; }
  // Shows the whole window: what is on the screen beneath it now stays where it paints nothing.
  void Reveal();

  // Sends `picture` (at the window's scale already) to the server, in place of any before,
  // showing its first `width` × `height` pixels. False where it cannot be sent (no memory for
  // its image).
  [[nodiscard]] bool Upload(const Bitmap& picture, int width, int height);

  // Paints the window's rectangle (x, y, width, height) from the picture. Where the background
  // counts as `erased`, only the picture's shown pixels are painted: over an ordinary window
  // the rest keeps what lay beneath, and a 32-bit window's own pixels there become fully
  // transparent so that the compositor shows the desktop through them. Otherwise the window's
  // own background goes beneath the picture. Nothing before the first Upload.
  void Paint(int x, int y, int width, int height, bool erased);

 private:
  Display* display_ = nullptr;
  Window window_ = 0;
  bool shaped_ = false;
  bool hidden_ = false;
  bool alpha_ = false;
  int depth_ = 0;
  XRenderPictFormat* window_format_ = nullptr;
  Pixmap pixmap_ = 0;
  Picture source_ = 0, shown_part_ = 0, whole_window_ = 0;
  GC copy_gc_ = nullptr;
};

}  // namespace yokudeki
