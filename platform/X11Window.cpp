// The form's window on an X server, drawn with the RENDER extension: the picture goes to the
// server once, as it is, and every paint copies its non-white pixels onto the window. On an
// ordinary window the rest is left as it was; a 32-bit window under a compositing manager gets
// fully transparent pixels there, so the desktop shows through.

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
#include <cstdint>
#include <cstdlib>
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

// Every atom the window uses, interned in one round trip.
struct Atoms {
  Atom net_wm_name, utf8_string, motif_wm_hints, wm_delete_window, net_wm_pid, compositor;

  static Atoms Intern(Display* display, int screen) {
    const std::string compositor = "_NET_WM_CM_S" + std::to_string(screen);
    char* names[] = {const_cast<char*>("_NET_WM_NAME"),    const_cast<char*>("UTF8_STRING"),
                     const_cast<char*>("_MOTIF_WM_HINTS"), const_cast<char*>("WM_DELETE_WINDOW"),
                     const_cast<char*>("_NET_WM_PID"),     const_cast<char*>(compositor.c_str())};
    Atom atoms[6];
    XInternAtoms(display, names, 6, False, atoms);
    return {atoms[0], atoms[1], atoms[2], atoms[3], atoms[4], atoms[5]};
  }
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

// The kind of window: the screen's own visual, or a 32-bit one with alpha for a compositor.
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
  PictureWindow(Display* display, const Atoms& atoms, TForm5& form)
      : display_(display), atoms_(atoms), form_(form) {}
  // The window, its colormap, pictures and pixmap live on the server, which frees them all
  // when the connection closes; destroying them first would make the close wait while the
  // server repaints the desktop beneath the window.

  std::string Create(const Surface& surface, Rect where) {
    alpha_ = surface.alpha;
    visual_ = surface.visual;
    const int screen = DefaultScreen(display_);
    XSetWindowAttributes attributes{};
    // No background: the server never paints the window, so whatever lay beneath stays
    // wherever the picture paints nothing.
    attributes.background_pixmap = None;
    attributes.border_pixel = 0;
    attributes.colormap = surface.colormap;
    attributes.event_mask =
        ExposureMask | ButtonPressMask | ButtonReleaseMask | KeyPressMask | StructureNotifyMask;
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

  void Resize(int width, int height) {
    if (width == width_ && height == height_) return;
    width_ = width;
    height_ = height;
    XResizeWindow(display_, window_, static_cast<unsigned>(width), static_cast<unsigned>(height));
  }

  void SetTitle(const std::string& title) {
    XStoreName(display_, window_, title.c_str());
    XChangeProperty(display_, window_, atoms_.net_wm_name, atoms_.utf8_string, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(title.data()),
                    static_cast<int>(title.size()));
  }

  // Learns RENDER's formats, which takes a round trip, before the picture exists.
  std::string PrepareFormats() {
    window_format_ = XRenderFindVisualFormat(display_, visual_);
    // The picture's own pixel layout, $00BBGGRR, is a format RENDER knows (x8b8g8r8), so the
    // picture goes to the server as it is. Servers without it get a copy in their own layout.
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
    picture_format_ = XRenderFindFormat(display_, kLayout, &wanted, 0);
    if (!picture_format_) picture_format_ = XRenderFindStandardFormat(display_, PictStandardRGB24);
    if (!window_format_ || !picture_format_) return "the X server cannot draw on this visual";
    return {};
  }

  // Sends the picture to the server once, and notes which pixels are not white.
  void Upload(const Bitmap& bitmap) {
    const int width = std::min(bitmap.Width(), width_), height = std::min(bitmap.Height(), height_);
    picture_ = XCreatePixmap(display_, window_, static_cast<unsigned>(width),
                             static_cast<unsigned>(height), 24);
    XImage* image =
        XCreateImage(display_, DefaultVisual(display_, DefaultScreen(display_)), 24, ZPixmap, 0,
                     nullptr, static_cast<unsigned>(width), static_cast<unsigned>(height), 32, 0);
    const bool as_it_is =
        picture_format_->direct.red == 0 && image->bits_per_pixel == 32 &&
        image->bytes_per_line == bitmap.Width() * 4 &&
        image->byte_order == (std::endian::native == std::endian::little ? LSBFirst : MSBFirst);
    std::vector<std::uint32_t> copy;
    if (as_it_is) {
      image->data = reinterpret_cast<char*>(const_cast<TColor*>(bitmap.Pixels().data()));
    } else {
      copy.resize(static_cast<std::size_t>(image->bytes_per_line) * height / 4);
      image->data = reinterpret_cast<char*>(copy.data());
      for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
          const TColor color = bitmap.Pixel(x, y);
          XPutPixel(
              image, x, y,
              static_cast<unsigned long>(RedOf(color)) << 16 | GreenOf(color) << 8 | BlueOf(color));
        }
      }
    }
    GC gc = XCreateGC(display_, picture_, 0, nullptr);
    XPutImage(display_, picture_, gc, image, 0, 0, 0, 0, static_cast<unsigned>(width),
              static_cast<unsigned>(height));
    XFreeGC(display_, gc);
    image->data = nullptr;  // the pixels belong to the bitmap or the copy
    XDestroyImage(image);

    source_ = XRenderCreatePicture(display_, picture_, picture_format_, 0, nullptr);
    // The pixels to paint: one rectangle for each run of non-white pixels in a row, rows from
    // the top and runs from the left, the order the server takes fastest. They clip one
    // picture of the window, sent once; a second, unclipped one clears a 32-bit window.
    std::vector<XRectangle> shown;
    for (int y = 0; y < height; ++y) {
      const TColor* row = bitmap.Pixels().data() + static_cast<std::ptrdiff_t>(y) * bitmap.Width();
      for (int x = 0; x < width;) {
        if (row[x] == clWhite) {
          ++x;
          continue;
        }
        const int start = x;
        while (x < width && row[x] != clWhite) ++x;
        shown.push_back({static_cast<short>(start), static_cast<short>(y),
                         static_cast<unsigned short>(x - start), 1});
      }
    }
    shown_part_ = XRenderCreatePicture(display_, window_, window_format_, 0, nullptr);
    XRenderSetPictureClipRectangles(display_, shown_part_, 0, 0, shown.data(),
                                    static_cast<int>(shown.size()));
    if (alpha_) whole_window_ = XRenderCreatePicture(display_, window_, window_format_, 0, nullptr);
  }

  // Maps the window and paints it at once: where the server maps it straight away the picture
  // is there without waiting for the Expose; where a window manager maps it later, the
  // Expose paints it again.
  void Show() {
    XMapRaised(display_, window_);
    Paint(0, 0, width_, height_);
  }

  void Paint(int x, int y, int width, int height) {
    TMessage message{WM_ERASEBKGND, 0};
    form_.FormEraseBackground(message);
    // The background counts as erased, and the window has none to paint anyway. Only the
    // picture's non-white pixels are painted: over an ordinary window the rest keeps what lay
    // beneath. A 32-bit window has pixels of its own there, which become fully transparent so
    // that the compositor shows the desktop through them.
    if (alpha_) {
      const XRenderColor transparent{0, 0, 0, 0};
      XRenderFillRectangle(display_, PictOpSrc, whole_window_, &transparent, x, y,
                           static_cast<unsigned>(width), static_cast<unsigned>(height));
    }
    XRenderComposite(display_, PictOpSrc, source_, None, shown_part_, x, y, 0, 0, x, y,
                     static_cast<unsigned>(width), static_cast<unsigned>(height));
  }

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
        if (static_cast<Atom>(event.xclient.data.l[0]) == atoms_.wm_delete_window) form_.Close();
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
    XChangeProperty(display_, window_, atoms_.motif_wm_hints, atoms_.motif_wm_hints, 32,
                    PropModeReplace, reinterpret_cast<unsigned char*>(&motif_hints), 5);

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

    Atom delete_window = atoms_.wm_delete_window;
    XSetWMProtocols(display_, window_, &delete_window, 1);
    const long pid = getpid();
    XChangeProperty(display_, window_, atoms_.net_wm_pid, XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&pid), 1);
  }

  Display* display_;
  const Atoms atoms_;
  TForm5& form_;
  Window window_ = 0;
  Visual* visual_ = nullptr;
  bool alpha_ = false;
  int width_ = 0, height_ = 0;
  Pixmap picture_ = 0;
  XRenderPictFormat* picture_format_ = nullptr;
  XRenderPictFormat* window_format_ = nullptr;
  Picture source_ = 0, shown_part_ = 0, whole_window_ = 0;
  bool pressed_ = false;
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

// Shows the window and runs it; the display is open, the handlers in place.
WindowResult Run(Display* display, TForm5& form, Transparency transparency, int signals) {
  const int screen = DefaultScreen(display);
  int render_event, render_error;
  if (!XRenderQueryExtension(display, &render_event, &render_error)) {
    return {"the X server lacks the RENDER extension"};
  }
  const Atoms atoms = Atoms::Intern(display, screen);
  std::optional<Surface> surface;
  if (transparency == Transparency::kAlpha ||
      (transparency == Transparency::kAuto &&
       XGetSelectionOwner(display, atoms.compositor) != None)) {
    surface = ArgbSurface(display, screen);  // a compositing manager owns that selection
  }
  if (!surface) {
    surface = Surface{DefaultVisual(display, screen), DefaultDepth(display, screen),
                      DefaultColormap(display, screen), false};
  }

  // Centred on the primary monitor at the size the form has when it is first shown.
  const Rect monitor = PrimaryMonitor(display, screen);
  const int left = monitor.x + std::max((monitor.width - form.ClientWidth()) / 2, 0);
  const int top = monitor.y + std::max((monitor.height - form.ClientHeight()) / 2, 0);
  PictureWindow window(display, atoms, form);
  if (std::string error =
          window.Create(*surface, {left, top, form.ClientWidth(), form.ClientHeight()});
      !error.empty()) {
    return {error};
  }
  if (std::string error = window.PrepareFormats(); !error.empty()) return {error};
  // Showing the window activates the form, before anything is painted. The activation fixes
  // the client size; the window keeps its top-left corner if that changes it.
  form.FormActivate(nullptr);
  window.Resize(form.ClientWidth(), form.ClientHeight());
  window.SetTitle(form.Caption);
  window.Upload(*form.Image1.Picture());
  window.Show();
  return {"", RunEvents(display, window, form, signals)};
}

}  // namespace

WindowResult ShowForm(TForm5& form, Transparency transparency) {
  const char* name = std::getenv("DISPLAY");
  if (!name || !*name) {
    return {"no display: DISPLAY is not set (use --output FILE.png to save the picture instead)"};
  }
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

  const WindowResult result = Run(display, form, transparency, signals);
  XCloseDisplay(display);
  close(signals);
  sigprocmask(SIG_SETMASK, &previous, nullptr);
  return result;
}
