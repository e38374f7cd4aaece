#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xrandr.h>
#include <X11/extensions/Xrender.h>
#include <X11/keysym.h>
#include <poll.h>
#include <signal.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <vector>

#include "Window.h"

namespace {

// Xlib reports protocol errors through a callback; remember the last one and carry on.
int last_x_error = 0;
int RecordXError(Display*, XErrorEvent* event) {
  last_x_error = event->error_code;
  return 0;
}

// Xlib ends the process if this handler returns, and nothing can be drawn or closed any more.
int LostConnection(Display*) {
  static constexpr char kMessage[] = "yokudeki: lost the connection to the X server\n";
  [[maybe_unused]] auto written = write(STDERR_FILENO, kMessage, sizeof kMessage - 1);
  _exit(1);
}

struct Rect {
  int x, y, width, height;
};

// The primary monitor, or the whole screen when RandR names none.
Rect PrimaryMonitor(Display* display, int screen) {
  Rect whole{0, 0, DisplayWidth(display, screen), DisplayHeight(display, screen)};
  int event_base, error_base;
  if (!XRRQueryExtension(display, &event_base, &error_base)) return whole;
  int count = 0;
  XRRMonitorInfo* monitors = XRRGetMonitors(display, RootWindow(display, screen), True, &count);
  if (!monitors) return whole;
  Rect found = whole;
  for (int i = 0; i < count; ++i) {
    if (monitors[i].primary) {
      found = {monitors[i].x, monitors[i].y, monitors[i].width, monitors[i].height};
      break;
    }
  }
  XRRFreeMonitors(monitors);
  return found;
}

// A compositing manager owns the selection _NET_WM_CM_S<screen>.
bool CompositorRunning(Display* display, int screen) {
  const std::string name = "_NET_WM_CM_S" + std::to_string(screen);
  Atom selection = XInternAtom(display, name.c_str(), False);
  return XGetSelectionOwner(display, selection) != None;
}

// How one channel of an 8-bit-per-channel colour lands in a pixel of the visual.
struct Channel {
  int shift = 0, bits = 0;
  explicit Channel(unsigned long mask = 0)
      : shift(mask ? std::countr_zero(mask) : 0), bits(std::popcount(mask)) {}
  unsigned long Pack(unsigned value) const {
    return bits >= 8 ? static_cast<unsigned long>(value) << (shift + bits - 8)
                     : static_cast<unsigned long>(value >> (8 - bits)) << shift;
  }
};

// The drawable kind the window is made of: the screen's own visual, or a 32-bit one with alpha.
struct Surface {
  Visual* visual;
  int depth;
  Colormap colormap;
  bool alpha;
};

std::optional<Surface> ArgbSurface(Display* display, int screen) {
  XVisualInfo info;
  if (!XMatchVisualInfo(display, screen, 32, TrueColor, &info)) return std::nullopt;
  XRenderPictFormat* format = XRenderFindVisualFormat(display, info.visual);
  if (!format || format->type != PictTypeDirect || !format->direct.alphaMask) return std::nullopt;
  Colormap colormap = XCreateColormap(display, RootWindow(display, screen), info.visual, AllocNone);
  return Surface{info.visual, 32, colormap, true};
}

class PictureWindow {
 public:
  PictureWindow(Display* display, TForm5& form) : display_(display), form_(form) {}
  ~PictureWindow() {
    if (gc_) XFreeGC(display_, gc_);
    if (picture_) XFreePixmap(display_, picture_);
    if (mask_) XFreePixmap(display_, mask_);
    if (window_) XDestroyWindow(display_, window_);
    if (colormap_) XFreeColormap(display_, colormap_);
  }

  std::string Create(const Surface& surface, Rect where) {
    alpha_ = surface.alpha;
    if (surface.alpha) colormap_ = surface.colormap;
    const int screen = DefaultScreen(display_);
    XSetWindowAttributes attributes{};
    // No background: the server never paints the window, so whatever lay beneath stays
    // wherever the picture paints nothing.
    attributes.background_pixmap = None;
    attributes.border_pixel = 0;
    attributes.colormap = surface.colormap;
    attributes.event_mask = ExposureMask | ButtonPressMask | ButtonReleaseMask | KeyPressMask |
                            StructureNotifyMask;
    last_x_error = 0;
    window_ = XCreateWindow(display_, RootWindow(display_, screen), where.x, where.y,
                            static_cast<unsigned>(where.width), static_cast<unsigned>(where.height),
                            0, surface.depth, InputOutput, surface.visual,
                            CWBackPixmap | CWBorderPixel | CWColormap | CWEventMask, &attributes);
    XSync(display_, False);
    if (last_x_error) {
      window_ = 0;
      return "cannot create the window (X error " + std::to_string(last_x_error) + ")";
    }
    width_ = where.width;
    height_ = where.height;
    SetManagerHints(where);
    return {};
  }

  void SetTitle(const std::string& title) {
    XStoreName(display_, window_, title.c_str());
    XChangeProperty(display_, window_, XInternAtom(display_, "_NET_WM_NAME", False),
                    XInternAtom(display_, "UTF8_STRING", False), 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(title.data()),
                    static_cast<int>(title.size()));
  }

  // Uploads the picture once; every Expose then copies from the server's copy.
  void Upload(const Bitmap& bitmap, Visual* visual, int depth) {
    const int width = bitmap.Width(), height = bitmap.Height();
    picture_ = XCreatePixmap(display_, window_, static_cast<unsigned>(width),
                             static_cast<unsigned>(height), static_cast<unsigned>(depth));
    gc_ = XCreateGC(display_, picture_, 0, nullptr);
    XImage* image = XCreateImage(display_, visual, static_cast<unsigned>(depth), ZPixmap, 0,
                                 nullptr, static_cast<unsigned>(width),
                                 static_cast<unsigned>(height), 32, 0);
    image->data = static_cast<char*>(std::malloc(static_cast<std::size_t>(image->bytes_per_line) * height));
    const Channel red(visual->red_mask), green(visual->green_mask), blue(visual->blue_mask);
    // In the 32-bit visual the bits no colour channel uses are alpha, premultiplied: white
    // becomes fully transparent (all zero), everything else opaque.
    const unsigned long alpha_bits =
        alpha_ ? ~(visual->red_mask | visual->green_mask | visual->blue_mask) & 0xFFFFFFFFul : 0;
    std::vector<unsigned char> mask(static_cast<std::size_t>((width + 7) / 8) * height);
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x) {
        const TColor color = bitmap.Pixel(x, y);
        const bool shown = color != clWhite;
        unsigned long pixel = 0;
        if (shown || !alpha_) {
          pixel = red.Pack(RedOf(color)) | green.Pack(GreenOf(color)) | blue.Pack(BlueOf(color)) |
                  alpha_bits;
        }
        XPutPixel(image, x, y, pixel);
        if (shown) mask[static_cast<std::size_t>(y) * ((width + 7) / 8) + x / 8] |= 1 << (x % 8);
      }
    }
    XPutImage(display_, picture_, gc_, image, 0, 0, 0, 0, static_cast<unsigned>(width),
              static_cast<unsigned>(height));
    XDestroyImage(image);
    if (!alpha_) {
      // Without a compositor the white pixels are simply never painted.
      mask_ = XCreateBitmapFromData(display_, window_, reinterpret_cast<const char*>(mask.data()),
                                    static_cast<unsigned>(width), static_cast<unsigned>(height));
      XSetClipMask(display_, gc_, mask_);
    }
  }

  void Show() { XMapRaised(display_, window_); }

  void Paint(int x, int y, int width, int height) {
    TMessage message{WM_ERASEBKGND, 0};
    form_.FormEraseBackground(message);
    // A zero result would ask for the background to be painted; the window has none to paint.
    XCopyArea(display_, picture_, window_, gc_, x, y, static_cast<unsigned>(width),
              static_cast<unsigned>(height), x, y);
  }

  // Returns once the form has closed.
  void Handle(const XEvent& event) {
    switch (event.type) {
      case Expose:
        Paint(event.xexpose.x, event.xexpose.y, event.xexpose.width, event.xexpose.height);
        break;
      case ButtonPress:
        if (event.xbutton.button == Button1) pressed_ = true;
        break;
      case ButtonRelease:
        // A click is a press and a release of the primary button inside the window, acted
        // on at the release, which the press's implicit grab brings here too.
        if (event.xbutton.button == Button1 && pressed_) {
          pressed_ = false;
          if (event.xbutton.x >= 0 && event.xbutton.y >= 0 && event.xbutton.x < width_ &&
              event.xbutton.y < height_) {
            form_.Image1Click(nullptr);
          }
        }
        break;
      case KeyPress:
        if (XLookupKeysym(const_cast<XKeyEvent*>(&event.xkey), 0) == XK_Escape) form_.Close();
        break;
      case ClientMessage:
        if (static_cast<Atom>(event.xclient.data.l[0]) ==
            XInternAtom(display_, "WM_DELETE_WINDOW", False)) {
          form_.Close();
        }
        break;
      default:
        break;
    }
  }

 private:
  void SetManagerHints(Rect where) {
    // An ordinary managed top-level window, asked to go without decorations: it keeps focus,
    // stacking, the task list and close requests, where an override-redirect window would lose
    // them all.
    struct {
      unsigned long flags, functions, decorations;
      long input_mode;
      unsigned long status;
    } motif_hints{1ul << 1, 0, 0, 0, 0};  // decorations: none
    Atom motif = XInternAtom(display_, "_MOTIF_WM_HINTS", False);
    XChangeProperty(display_, window_, motif, motif, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(&motif_hints), 5);

    // The position is the program's own choice, and the size is fixed.
    XSizeHints* size = XAllocSizeHints();
    size->flags = USPosition | PPosition | PSize | PMinSize | PMaxSize | PWinGravity;
    size->x = where.x;
    size->y = where.y;
    size->width = size->min_width = size->max_width = where.width;
    size->height = size->min_height = size->max_height = where.height;
    size->win_gravity = NorthWestGravity;
    XWMHints* wm = XAllocWMHints();
    wm->flags = InputHint | StateHint;
    wm->input = True;
    wm->initial_state = NormalState;
    XClassHint* class_hint = XAllocClassHint();
    char name[] = "yokudeki", class_name[] = "Yokudeki";
    class_hint->res_name = name;
    class_hint->res_class = class_name;
    XSetWMProperties(display_, window_, nullptr, nullptr, nullptr, 0, size, wm, class_hint);
    XFree(size);
    XFree(wm);
    XFree(class_hint);

    Atom delete_window = XInternAtom(display_, "WM_DELETE_WINDOW", False);
    XSetWMProtocols(display_, window_, &delete_window, 1);
    const long pid = getpid();
    XChangeProperty(display_, window_, XInternAtom(display_, "_NET_WM_PID", False), XA_CARDINAL,
                    32, PropModeReplace, reinterpret_cast<const unsigned char*>(&pid), 1);
  }

  Display* display_;
  TForm5& form_;
  Window window_ = 0;
  Pixmap picture_ = 0;
  Pixmap mask_ = 0;
  GC gc_ = nullptr;
  Colormap colormap_ = 0;
  bool alpha_ = false;
  bool pressed_ = false;
  int width_ = 0, height_ = 0;
};

// Runs the event loop until the form closes or a signal arrives; returns the signal or 0.
int RunEvents(Display* display, PictureWindow& window, TForm5& form, int signals) {
  XEvent event;
  for (;;) {
    while (XPending(display)) {
      XNextEvent(display, &event);
      window.Handle(event);
      if (form.Closed()) return 0;
    }
    pollfd waiting[] = {{ConnectionNumber(display), POLLIN, 0}, {signals, POLLIN, 0}};
    if (poll(waiting, 2, -1) < 0) continue;
    if (waiting[1].revents & POLLIN) {
      signalfd_siginfo info{};
      if (read(signals, &info, sizeof info) == sizeof info) return static_cast<int>(info.ssi_signo);
    }
  }
}

}  // namespace

WindowResult ShowForm(TForm5& form, Transparency transparency) {
  const char* name = std::getenv("DISPLAY");
  if (!name || !*name) return {"no display: DISPLAY is not set (use --output FILE.png to save the picture instead)"};
  Display* display = XOpenDisplay(nullptr);
  if (!display) return {std::string("cannot open display \"") + name + "\""};
  XSetErrorHandler(RecordXError);
  XSetIOErrorHandler(LostConnection);

  // Signals arrive as readable data beside the X connection, so the loop ends cleanly.
  sigset_t handled, previous;
  sigemptyset(&handled);
  for (int signal : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&handled, signal);
  sigprocmask(SIG_BLOCK, &handled, &previous);
  const int signals = signalfd(-1, &handled, SFD_CLOEXEC);

  const int screen = DefaultScreen(display);
  std::optional<Surface> surface;
  if (transparency == Transparency::kAlpha ||
      (transparency == Transparency::kAuto && CompositorRunning(display, screen))) {
    surface = ArgbSurface(display, screen);
  }
  if (!surface) {
    surface = Surface{DefaultVisual(display, screen), DefaultDepth(display, screen),
                      DefaultColormap(display, screen), false};
  }

  WindowResult result;
  if (surface->visual->c_class != TrueColor && surface->visual->c_class != DirectColor) {
    result.error = "the display has no true-colour visual";
  } else {
    // Centred on the primary monitor at the size the form has when it is first shown.
    const Rect monitor = PrimaryMonitor(display, screen);
    const int left = monitor.x + std::max((monitor.width - form.ClientWidth()) / 2, 0);
    const int top = monitor.y + std::max((monitor.height - form.ClientHeight()) / 2, 0);
    // Showing the window activates the form, before anything is painted.
    form.FormActivate(nullptr);
    PictureWindow window(display, form);
    result.error = window.Create(*surface, {left, top, form.ClientWidth(), form.ClientHeight()});
    if (result.error.empty()) {
      window.SetTitle(form.Caption);
      window.Upload(*form.Image1.Picture(), surface->visual, surface->depth);
      window.Show();
      result.signal = RunEvents(display, window, form, signals);
    }
  }
  XCloseDisplay(display);
  close(signals);
  sigprocmask(SIG_SETMASK, &previous, nullptr);
  return result;
}
