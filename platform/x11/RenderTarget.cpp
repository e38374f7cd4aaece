#include "platform/x11/RenderTarget.h"

#include <X11/Xutil.h>
#include <X11/extensions/shape.h>

#include <algorithm>
#include <cstdint>
#include <string>

#include "base/Translation.h"
#include "platform/x11/PictureRuns.h"
#include "platform/x11/XErrors.h"

namespace yokudeki {

namespace {

// What the window paints where the program leaves the background to it.
constexpr XRenderColor kBackground{RedOf(clBtnFace) * 0x101, GreenOf(clBtnFace) * 0x101,
                                   BlueOf(clBtnFace) * 0x101, 0xFFFF};

// The pixel of `format` for `colour`; with an alpha channel, white is fully transparent.
unsigned long PixelOf(const XRenderPictFormat& format, TColor colour) {
  const XRenderDirectFormat& direct = format.direct;
  if (direct.alphaMask && !IsShown(colour)) return 0;
  auto channel = [](unsigned value, short shift, short mask) {
    return static_cast<unsigned long>(value * mask / 0xFF) << shift;
  };
  return channel(RedOf(colour), direct.red, direct.redMask) |
         channel(GreenOf(colour), direct.green, direct.greenMask) |
         channel(BlueOf(colour), direct.blue, direct.blueMask) |
         (static_cast<unsigned long>(direct.alphaMask) << direct.alpha);
}

// Sends the first `w` × `h` pixels of `picture` into `pixmap`, of `depth` and `format`; false
// where Xlib cannot make the image.
bool PutPixels(Display* display, Pixmap pixmap, int depth, const XRenderPictFormat& format,
               const Bitmap& picture, unsigned w, unsigned h) {
  XImage* image = XCreateImage(display, DefaultVisual(display, DefaultScreen(display)),
                               static_cast<unsigned>(depth), ZPixmap, 0, nullptr, w, h, 32, 0);
  if (!image) return false;
  std::vector<char> pixels(static_cast<std::size_t>(image->bytes_per_line) * h);
  image->data = pixels.data();
  for (int y = 0; y < static_cast<int>(h); ++y) {
    for (int x = 0; x < static_cast<int>(w); ++x) {
      XPutPixel(image, x, y, PixelOf(format, picture.Pixel(x, y)));
    }
  }
  GC gc = XCreateGC(display, pixmap, 0, nullptr);
  XPutImage(display, pixmap, gc, image, 0, 0, 0, 0, w, h);
  XFreeGC(display, gc);
  image->data = nullptr;  // the pixels belong to the vector
  XDestroyImage(image);
  return true;
}

}  // namespace

Visual* FindArgbVisual(Display* display, int screen) {
  XVisualInfo info;
  if (!XMatchVisualInfo(display, screen, 32, TrueColor, &info)) return nullptr;
  XRenderPictFormat* format = XRenderFindVisualFormat(display, info.visual);
  if (!format || format->type != PictTypeDirect || !format->direct.alphaMask) return nullptr;
  return info.visual;
}

Surface SurfaceFor(Display* display, int screen, Visual* argb_visual) {
  if (!argb_visual) {
    return {DefaultVisual(display, screen), DefaultDepth(display, screen),
            DefaultColormap(display, screen), false};
  }
  const Colormap colormap =
      XCreateColormap(display, RootWindow(display, screen), argb_visual, AllocNone);
  return {argb_visual, 32, colormap, true};
}

Result<Window> CreateSurfaceWindow(Display* display, int screen, const Surface& surface,
                                   ScreenRect where) {
  XSetWindowAttributes attributes{};
  attributes.background_pixmap = None;
  attributes.border_pixel = 0;
  attributes.colormap = surface.colormap;
  attributes.event_mask = ExposureMask | ButtonPressMask | ButtonReleaseMask | KeyPressMask |
                          StructureNotifyMask | FocusChangeMask;
  ForgetXError();
  const Window window = XCreateWindow(
      display, RootWindow(display, screen), where.x, where.y, static_cast<unsigned>(where.width),
      static_cast<unsigned>(where.height), 0, surface.depth, InputOutput, surface.visual,
      CWBackPixmap | CWBorderPixel | CWColormap | CWEventMask, &attributes);
  XSync(display, False);
  if (std::optional<std::string> error = RememberedXError()) {
    return Failure{Format(_("cannot create the window: %s"), error->c_str())};
  }
  return window;
}

bool RenderTarget::Prepare(Display* display, Window window, const Surface& surface, bool shaped,
                           bool hide_until_placed) {
  display_ = display;
  window_ = window;
  shaped_ = shaped;
  alpha_ = surface.alpha;
  hidden_ = hide_until_placed && !shaped_ && !alpha_;
  if (shaped_ || hidden_) {
    XShapeCombineRectangles(display_, window_, ShapeBounding, 0, 0, nullptr, 0, ShapeSet, YXBanded);
  }
  depth_ = surface.depth;
  window_format_ = XRenderFindVisualFormat(display_, surface.visual);
  if (!window_format_ || window_format_->type != PictTypeDirect) return false;
  whole_window_ = XRenderCreatePicture(display_, window_, window_format_, 0, nullptr);
  XGCValues values{};
  values.graphics_exposures = False;
  copy_gc_ = XCreateGC(display_, window_, GCGraphicsExposures, &values);
  return true;
}

void RenderTarget::Reveal() {
  if (!hidden_) return;
  hidden_ = false;
  XShapeCombineMask(display_, window_, ShapeBounding, 0, 0, None, ShapeSet);
}

void RenderTarget::Release() {
  if (copy_gc_) XFreeGC(display_, copy_gc_);
  copy_gc_ = nullptr;
}

bool RenderTarget::Upload(const Bitmap& picture, int width, int height) {
  if (source_) {  // a picture shown before gives way to this one
    XRenderFreePicture(display_, source_);
    if (shown_part_) XRenderFreePicture(display_, shown_part_);
    XFreePixmap(display_, pixmap_);
    shown_part_ = 0;
  }
  const auto w = static_cast<unsigned>(width), h = static_cast<unsigned>(height);
  // In the window's own format, so that painting is a plain copy; for a 32-bit window the
  // picture carries its own transparency.
  pixmap_ = XCreatePixmap(display_, window_, w, h, static_cast<unsigned>(depth_));
  source_ = XRenderCreatePicture(display_, pixmap_, window_format_, 0, nullptr);
  const PictureRuns runs = RunsOf(picture, width, height);
  // A picture of a few flat colours goes as their rectangles, a small fraction of its pixels'
  // bytes; anything else goes pixel by pixel.
  constexpr std::size_t kBytesPerRectangle = 8, kBytesPerPixel = 4;
  if (runs.flat && runs.coloured * kBytesPerRectangle < runs.shown_pixels * kBytesPerPixel) {
    if (alpha_) {
      const XRenderColor transparent{0, 0, 0, 0};
      XRenderFillRectangle(display_, PictOpSrc, source_, &transparent, 0, 0, w, h);
    }
    for (const auto& [colour, rectangles] : runs.by_colour) {
      const XRenderColor fill{static_cast<unsigned short>(RedOf(colour) * 0x101),
                              static_cast<unsigned short>(GreenOf(colour) * 0x101),
                              static_cast<unsigned short>(BlueOf(colour) * 0x101), 0xFFFF};
      XRenderFillRectangles(display_, PictOpSrc, source_, &fill, rectangles.data(),
                            static_cast<int>(rectangles.size()));
    }
  } else if (!PutPixels(display_, pixmap_, depth_, *window_format_, picture, w, h)) {
    return false;
  }
  auto* shown = const_cast<XRectangle*>(runs.shown.data());
  const int count = static_cast<int>(runs.shown.size());
  if (shaped_) {
    // The window is only its shown pixels: the server clips every paint to them.
    XShapeCombineRectangles(display_, window_, ShapeBounding, 0, 0, shown, count, ShapeSet,
                            YXBanded);
  } else if (!alpha_) {
    // A keyed window paints through a clip of its shown pixels.
    shown_part_ = XRenderCreatePicture(display_, window_, window_format_, 0, nullptr);
    XRenderSetPictureClipRectangles(display_, shown_part_, 0, 0, shown, count);
    XSetClipRectangles(display_, copy_gc_, 0, 0, shown, count, YXBanded);
  }
  return true;
}

void RenderTarget::Paint(int x, int y, int width, int height, bool erased) {
  if (!source_) return;
  const auto w = static_cast<unsigned>(width), h = static_cast<unsigned>(height);
  if (erased) {
    // The pixmap holds what the window's pixels should be, transparent white included: a plain
    // copy, which the server does fastest.
    XCopyArea(display_, pixmap_, window_, copy_gc_, x, y, w, h, x, y);
    return;
  }
  XRenderFillRectangle(display_, PictOpSrc, whole_window_, &kBackground, x, y, w, h);
  // Over the window's own background a 32-bit picture's transparent white lets it show.
  const int op = alpha_ ? PictOpOver : PictOpSrc;
  XRenderComposite(display_, op, source_, None, shown_part_ ? shown_part_ : whole_window_, x, y, 0,
                   0, x, y, w, h);
}

}  // namespace yokudeki
