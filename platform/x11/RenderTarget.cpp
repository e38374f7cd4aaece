#include "RenderTarget.h"

#include <X11/Xutil.h>
#include <X11/extensions/shape.h>

#include <bit>
#include <cstdint>
#include <string>

#include "Translation.h"
#include "XErrors.h"

namespace {

// What the window paints where the program leaves the background to it: the usual face colour
// of dialogs and buttons.
constexpr XRenderColor kBackground{0xF0F0, 0xF0F0, 0xF0F0, 0xFFFF};

// The picture's own pixel layout, $00BBGGRR, is a format RENDER knows (x8b8g8r8), so the
// picture goes to the server as it is. Servers without it get a copy in their own layout.
XRenderPictFormat* PictureFormat(Display* display) {
  XRenderPictFormat wanted{};
  wanted.type = PictTypeDirect;
  wanted.depth = 24;
  wanted.direct.red = 0;
  wanted.direct.green = 8;
  wanted.direct.blue = 16;
  wanted.direct.redMask = wanted.direct.greenMask = wanted.direct.blueMask = 0xFF;
  wanted.direct.alphaMask = 0;
  constexpr unsigned long kLayout = PictFormatType | PictFormatDepth | PictFormatRed |
                                    PictFormatRedMask | PictFormatGreen | PictFormatGreenMask |
                                    PictFormatBlue | PictFormatBlueMask | PictFormatAlphaMask;
  XRenderPictFormat* format = XRenderFindFormat(display, kLayout, &wanted, 0);
  return format ? format : XRenderFindStandardFormat(display, PictStandardRGB24);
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
  attributes.event_mask =
      ExposureMask | ButtonPressMask | ButtonReleaseMask | KeyPressMask | StructureNotifyMask;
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

std::vector<XRectangle> ShownRuns(const Bitmap& bitmap, int width, int height) {
  std::vector<XRectangle> runs;
  for (int y = 0; y < height; ++y) {
    const TColor* row = bitmap.Pixels().data() + static_cast<std::ptrdiff_t>(y) * bitmap.Width();
    for (int x = 0; x < width;) {
      if (!IsShown(row[x])) {
        ++x;
        continue;
      }
      const int start = x;
      while (x < width && IsShown(row[x])) ++x;
      runs.push_back({static_cast<short>(start), static_cast<short>(y),
                      static_cast<unsigned short>(x - start), 1});
    }
  }
  return runs;
}

bool RenderTarget::Prepare(Display* display, Window window, const Surface& surface, bool shaped) {
  display_ = display;
  window_ = window;
  shaped_ = shaped;
  alpha_ = surface.alpha;
  if (shaped_) {
    XShapeCombineRectangles(display_, window_, ShapeBounding, 0, 0, nullptr, 0, ShapeSet, YXBanded);
  }
  window_format_ = XRenderFindVisualFormat(display_, surface.visual);
  picture_format_ = PictureFormat(display_);
  if (!window_format_ || !picture_format_) return false;
  whole_window_ = XRenderCreatePicture(display_, window_, window_format_, 0, nullptr);
  return true;
}

void RenderTarget::Upload(const Bitmap& picture, int width, int height) {
  if (source_) {  // a picture shown before gives way to this one
    XRenderFreePicture(display_, source_);
    XRenderFreePicture(display_, shown_part_);
    XFreePixmap(display_, pixmap_);
  }
  const auto w = static_cast<unsigned>(width), h = static_cast<unsigned>(height);
  pixmap_ = XCreatePixmap(display_, window_, w, h, 24);
  XImage* image = XCreateImage(display_, DefaultVisual(display_, DefaultScreen(display_)), 24,
                               ZPixmap, 0, nullptr, w, h, 32, 0);
  const bool as_it_is =
      picture_format_->direct.red == 0 && image->bits_per_pixel == 32 &&
      image->bytes_per_line == picture.Width() * 4 &&
      image->byte_order == (std::endian::native == std::endian::little ? LSBFirst : MSBFirst);
  std::vector<std::uint32_t> copy;
  if (as_it_is) {
    image->data = reinterpret_cast<char*>(const_cast<TColor*>(picture.Pixels().data()));
  } else {
    copy.resize(static_cast<std::size_t>(image->bytes_per_line) * h / 4);
    image->data = reinterpret_cast<char*>(copy.data());
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x) XPutPixel(image, x, y, RgbPixel(picture.Pixel(x, y)));
    }
  }
  GC gc = XCreateGC(display_, pixmap_, 0, nullptr);
  XPutImage(display_, pixmap_, gc, image, 0, 0, 0, 0, w, h);
  XFreeGC(display_, gc);
  image->data = nullptr;  // the pixels belong to the bitmap or the copy
  XDestroyImage(image);

  source_ = XRenderCreatePicture(display_, pixmap_, picture_format_, 0, nullptr);
  std::vector<XRectangle> shown = ShownRuns(picture, width, height);
  if (shaped_) {
    XShapeCombineRectangles(display_, window_, ShapeBounding, 0, 0, shown.data(),
                            static_cast<int>(shown.size()), ShapeSet, YXBanded);
  }
  shown_part_ = XRenderCreatePicture(display_, window_, window_format_, 0, nullptr);
  XRenderSetPictureClipRectangles(display_, shown_part_, 0, 0, shown.data(),
                                  static_cast<int>(shown.size()));
}

void RenderTarget::Paint(int x, int y, int width, int height, bool erased) {
  if (!source_) return;
  const auto w = static_cast<unsigned>(width), h = static_cast<unsigned>(height);
  if (!erased) {
    XRenderFillRectangle(display_, PictOpSrc, whole_window_, &kBackground, x, y, w, h);
  } else if (alpha_) {
    const XRenderColor transparent{0, 0, 0, 0};
    XRenderFillRectangle(display_, PictOpSrc, whole_window_, &transparent, x, y, w, h);
  }
  XRenderComposite(display_, PictOpSrc, source_, None, shown_part_, x, y, 0, 0, x, y, w, h);
}
