// The window on an X server, drawn with the RENDER extension: the picture goes to the server
// once, as it is, and every paint copies its non-white pixels onto the window.
//
// How the desktop shows through the white:
// - shaped (no compositing manager): the window's shape (X Shape extension) is the picture's
//   non-white pixels, so the server itself shows whatever is beneath the rest, as it changes;
// - alpha (a compositing manager runs): a 32-bit window whose white pixels are fully
//   transparent, shaped too, so that a compositor's shadow follows the figure;
// - keyed: an unshaped window with no background that paints only the non-white pixels; the
//   rest keeps what the window's pixels held before.
// A shaped window takes no clicks outside its shape, so an input-only window covers the square
// and is kept right above the picture's window in the stacking order: a click anywhere in the
// square, see-through parts included, reaches the program, and a window stacked above the
// picture still gets its own clicks.

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xinerama.h>
#include <X11/extensions/Xrandr.h>
#include <X11/extensions/Xrender.h>
#include <X11/extensions/shape.h>
#include <X11/keysym.h>
#include <poll.h>
#include <signal.h>
#include <sys/signalfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "Quote.h"
#include "Translation.h"
#include "Window.h"

namespace {

// Xlib reports protocol errors through a callback, which must not make requests of its own:
// remember the first one since the last look, with its text, and carry on. Requests that may
// fail without harm (following other clients' windows, which can change or vanish between a
// look and a request) are marked by their serial numbers, and their errors are let go.
int last_x_error = 0;
char last_x_error_text[128];
struct SerialRange {
  unsigned long first, last;
};
std::vector<SerialRange> harmless_requests;

int RecordXError(Display* display, XErrorEvent* event) {
  for (const SerialRange& range : harmless_requests) {
    if (event->serial >= range.first && event->serial <= range.last) return 0;
  }
  if (last_x_error) return 0;
  last_x_error = event->error_code;
  XGetErrorText(display, event->error_code, last_x_error_text, sizeof last_x_error_text);
  return 0;
}

// Xlib ends the process if this handler returns, so a connection lost inside an Xlib call
// ends it here, with the one line the program would print. The event loop notices a server
// that goes away while it waits before Xlib does, and reports it in the ordinary way.
// The line is made when the display opens, in the user's language.
std::string lost_connection_line;

int LostConnection(Display*) {
  [[maybe_unused]] auto written =
      write(STDERR_FILENO, lost_connection_line.data(), lost_connection_line.size());
  _exit(1);
}

// What the window paints where the program leaves the background to it: the usual face colour
// of dialogs and buttons.
constexpr XRenderColor kBackground{0xF0F0, 0xF0F0, 0xF0F0, 0xFFFF};

struct Rect {
  int x, y, width, height;
};

// Every atom the window uses, interned in one round trip.
struct Atoms {
  Atom net_wm_name, utf8_string, motif_wm_hints, wm_delete_window, net_wm_pid, wm_state,
      compton_shadow, net_wm_icon, net_startup_id, startup_info_begin, startup_info, compositor;

  static Atoms Intern(Display* display, int screen) {
    const std::string compositor = "_NET_WM_CM_S" + std::to_string(screen);
    const char* names[] = {"_NET_WM_NAME",      "UTF8_STRING",
                           "_MOTIF_WM_HINTS",   "WM_DELETE_WINDOW",
                           "_NET_WM_PID",       "WM_STATE",
                           "_COMPTON_SHADOW",   "_NET_WM_ICON",
                           "_NET_STARTUP_ID",   "_NET_STARTUP_INFO_BEGIN",
                           "_NET_STARTUP_INFO", compositor.c_str()};
    constexpr int kCount = sizeof names / sizeof names[0];
    Atom atoms[kCount];
    XInternAtoms(display, const_cast<char**>(names), kCount, False, atoms);
    return {atoms[0], atoms[1], atoms[2], atoms[3], atoms[4],  atoms[5],
            atoms[6], atoms[7], atoms[8], atoms[9], atoms[10], atoms[11]};
  }
};

// The monitor to centre on: the primary one, where RandR names one; else the one under the
// pointer, which is where the user is looking; else the whole screen. RandR knows the monitors
// of most servers; where Xinerama reports more heads than RandR (nested servers such as
// Xephyr), its heads are the monitors.
Rect ChosenMonitor(Display* display, int screen) {
  const Rect whole{0, 0, DisplayWidth(display, screen), DisplayHeight(display, screen)};
  std::vector<Rect> monitors;
  int primary = -1;
  int event_base, error_base;
  if (XRRQueryExtension(display, &event_base, &error_base)) {
    int count = 0;
    if (XRRMonitorInfo* found =
            XRRGetMonitors(display, RootWindow(display, screen), True, &count)) {
      for (int i = 0; i < count; ++i) {
        monitors.push_back({found[i].x, found[i].y, found[i].width, found[i].height});
        if (found[i].primary && primary < 0) primary = i;
      }
      XRRFreeMonitors(found);
    }
  }
  if (XineramaQueryExtension(display, &event_base, &error_base) && XineramaIsActive(display)) {
    int count = 0;
    if (XineramaScreenInfo* heads = XineramaQueryScreens(display, &count)) {
      if (count > static_cast<int>(monitors.size())) {
        monitors.clear();
        primary = -1;
        for (int i = 0; i < count; ++i) {
          monitors.push_back({heads[i].x_org, heads[i].y_org, heads[i].width, heads[i].height});
        }
      }
      XFree(heads);
    }
  }
  if (primary >= 0) return monitors[static_cast<std::size_t>(primary)];
  if (monitors.empty()) return whole;
  Window root, child;
  int pointer_x, pointer_y, window_x, window_y;
  unsigned int buttons;
  if (XQueryPointer(display, RootWindow(display, screen), &root, &child, &pointer_x, &pointer_y,
                    &window_x, &window_y, &buttons)) {
    for (const Rect& monitor : monitors) {
      if (pointer_x >= monitor.x && pointer_x < monitor.x + monitor.width &&
          pointer_y >= monitor.y && pointer_y < monitor.y + monitor.height) {
        return monitor;
      }
    }
  }
  return monitors.front();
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

// One rectangle for each run of non-white pixels in a row, rows from the top and runs from the
// left, the order the server takes fastest.
std::vector<XRectangle> NonWhiteRuns(const Bitmap& bitmap, int width, int height) {
  std::vector<XRectangle> runs;
  for (int y = 0; y < height; ++y) {
    const TColor* row = bitmap.Pixels().data() + static_cast<std::ptrdiff_t>(y) * bitmap.Width();
    for (int x = 0; x < width;) {
      if (row[x] == clWhite) {
        ++x;
        continue;
      }
      const int start = x;
      while (x < width && row[x] != clWhite) ++x;
      runs.push_back({static_cast<short>(start), static_cast<short>(y),
                      static_cast<unsigned short>(x - start), 1});
    }
  }
  return runs;
}

// The scale a high-density screen asks for: GDK_SCALE where it is set (1 to 4), else from
// Xft.dpi in the resource database, as desktops set it: 2 for 192 dpi, at least 2 from 144.
int ScreenScale(Display* display) {
  if (const char* gdk = std::getenv("GDK_SCALE"); gdk && *gdk) {
    const int scale = std::atoi(gdk);
    if (scale >= 1 && scale <= 4) return scale;
  }
  const char* resources = XResourceManagerString(display);
  if (!resources) return 1;
  const std::string text = resources;
  const std::size_t at = text.find("Xft.dpi:");
  if (at == std::string::npos || (at > 0 && text[at - 1] != '\n')) return 1;
  const double dpi = std::strtod(text.c_str() + at + 8, nullptr);
  if (!(dpi >= 144)) return 1;
  return static_cast<int>(std::clamp(std::lround(dpi / 96), 2L, 4L));
}

class X11Window final : public PictureWindow {
 public:
  X11Window() = default;
  // The window, its colormap, pictures and pixmap live on the server, which frees them all
  // when the connection closes; destroying them first would make the close wait while the
  // server repaints the desktop beneath the window.
  ~X11Window() override {
    if (display_) XCloseDisplay(display_);
    if (signals_ >= 0) {
      close(signals_);
      sigprocmask(SIG_SETMASK, &previous_mask_, nullptr);
    }
  }

  WindowOpening Open(int width, int height, Transparency transparency, int scale) override {
    WindowOpening opening;
    auto fail = [&opening](std::string error) {
      opening.error = std::move(error);
      return opening;
    };
    const char* name = std::getenv("DISPLAY");
    if (!name || !*name) {
      return fail(
          _("no display: DISPLAY is not set (use --output FILE.png to save the picture instead)"));
    }
    display_ = XOpenDisplay(nullptr);
    if (!display_) return fail(Format(_("cannot open display %s"), Quoted(name).c_str()));
    // A launcher that shows a busy cursor until the program appears names the launch; the
    // name is ours alone, not for programs we might start.
    if (const char* startup = std::getenv("DESKTOP_STARTUP_ID"); startup && *startup) {
      startup_id_ = startup;
      unsetenv("DESKTOP_STARTUP_ID");
    }
    XSetErrorHandler(RecordXError);
    lost_connection_line =
        std::string("yokudeki: ") + _("lost the connection to the X server") + "\n";
    XSetIOErrorHandler(LostConnection);
    CatchSignals();
    scale_ = scale > 0 ? scale : ScreenScale(display_);
    width *= scale_;
    height *= scale_;

    const int screen = DefaultScreen(display_);
    int render_event, render_error;
    if (!XRenderQueryExtension(display_, &render_event, &render_error)) {
      return fail(_("the X server lacks the RENDER extension"));
    }
    atoms_ = Atoms::Intern(display_, screen);
    // A compositing manager owns that selection while it runs.
    const bool compositor = XGetSelectionOwner(display_, atoms_.compositor) != None;
    if (transparency == Transparency::kAuto) {
      transparency = compositor ? Transparency::kAlpha : Transparency::kShaped;
    }
    std::optional<Surface> surface;
    if (transparency == Transparency::kAlpha) surface = ArgbSurface(display_, screen);
    if (transparency == Transparency::kAlpha && !surface) {
      opening.warning =
          _("--transparency=alpha: this display has no 32-bit visual; showing the picture shaped "
            "instead (--transparency=auto chooses by itself)");
      transparency = Transparency::kShaped;
    } else if (transparency == Transparency::kAlpha && !compositor) {
      opening.warning =
          _("--transparency=alpha without a compositing manager: the white of the picture will "
            "show as black (--transparency=auto avoids this)");
    } else if (transparency == Transparency::kKeyed && compositor) {
      opening.warning =
          _("--transparency=keyed under a compositing manager: the white of the picture will "
            "show as black (--transparency=auto avoids this)");
    }
    if (!surface) {
      surface = Surface{DefaultVisual(display_, screen), DefaultDepth(display_, screen),
                        DefaultColormap(display_, screen), false};
    }
    int shape_event, shape_error;
    shaped_ = transparency != Transparency::kKeyed &&
              XShapeQueryExtension(display_, &shape_event, &shape_error);
    alpha_ = surface->alpha;

    // Centred on the primary monitor at the size the window has when it is first shown.
    const Rect monitor = ChosenMonitor(display_, screen);
    const Rect where{monitor.x + std::max((monitor.width - width) / 2, 0),
                     monitor.y + std::max((monitor.height - height) / 2, 0), width, height};
    XSetWindowAttributes attributes{};
    // No background: the server never paints the window, so whatever lay beneath stays
    // wherever the picture paints nothing.
    attributes.background_pixmap = None;
    attributes.border_pixel = 0;
    attributes.colormap = surface->colormap;
    attributes.event_mask =
        ExposureMask | ButtonPressMask | ButtonReleaseMask | KeyPressMask | StructureNotifyMask;
    last_x_error = 0;
    window_ = XCreateWindow(display_, RootWindow(display_, screen), where.x, where.y,
                            static_cast<unsigned>(width), static_cast<unsigned>(height), 0,
                            surface->depth, InputOutput, surface->visual,
                            CWBackPixmap | CWBorderPixel | CWColormap | CWEventMask, &attributes);
    XSync(display_, False);
    if (last_x_error) {
      window_ = 0;
      return fail(Format(_("cannot create the window: %s"), last_x_error_text));
    }
    width_ = width;
    height_ = height;
    place_ = where;
    SetManagerHints(where);
    if (shaped_) {
      // Shaped to nothing until there is a picture.
      XShapeCombineRectangles(display_, window_, ShapeBounding, 0, 0, nullptr, 0, ShapeSet,
                              YXBanded);
      XSetWindowAttributes catcher{};
      catcher.override_redirect = True;
      // Keys too: without a window manager the keyboard follows the pointer, onto the catcher.
      catcher.event_mask = ButtonPressMask | ButtonReleaseMask | KeyPressMask;
      catcher_ =
          XCreateWindow(display_, RootWindow(display_, screen), where.x, where.y,
                        static_cast<unsigned>(width), static_cast<unsigned>(height), 0, 0,
                        InputOnly, CopyFromParent, CWOverrideRedirect | CWEventMask, &catcher);
      // Compositors of the compton family would draw a square shadow under it, too.
      const long no_shadow = 0;
      XChangeProperty(display_, catcher_, atoms_.compton_shadow, XA_CARDINAL, 32, PropModeReplace,
                      reinterpret_cast<const unsigned char*>(&no_shadow), 1);
      // Every change of the top-level windows' stacking or places comes here.
      XSelectInput(display_, RootWindow(display_, screen), SubstructureNotifyMask);
    }

    // RENDER's formats take a round trip; learn them before there is a picture to send.
    window_format_ = XRenderFindVisualFormat(display_, surface->visual);
    picture_format_ = PictureFormat(display_);
    if (!window_format_ || !picture_format_) {
      return fail(_("the X server cannot draw on this visual"));
    }
    whole_window_ = XRenderCreatePicture(display_, window_, window_format_, 0, nullptr);
    return opening;
  }

  void Resize(int width, int height) override {
    width *= scale_;
    height *= scale_;
    if (width == width_ && height == height_) return;
    width_ = width;
    height_ = height;
    XResizeWindow(display_, window_, static_cast<unsigned>(width), static_cast<unsigned>(height));
  }

  void SetTitle(std::string_view title) override {
    const std::string text(title);
    XStoreName(display_, window_, text.c_str());
    XChangeProperty(display_, window_, atoms_.net_wm_name, atoms_.utf8_string, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(text.data()),
                    static_cast<int>(text.size()));
  }

  // Sends the picture to the server once, and notes which pixels are not white: they clip a
  // picture of the window of their own, sent once with the picture.
  void Present(const Bitmap& picture) override {
    std::optional<Bitmap> scaled;
    if (scale_ > 1) scaled = picture.Scaled(scale_);
    const Bitmap& bitmap = scaled ? *scaled : picture;
    if (source_) {  // a picture shown before gives way to this one
      XRenderFreePicture(display_, source_);
      XRenderFreePicture(display_, shown_part_);
      XFreePixmap(display_, pixmap_);
    }
    const int width = std::min(bitmap.Width(), width_), height = std::min(bitmap.Height(), height_);
    pixmap_ = XCreatePixmap(display_, window_, static_cast<unsigned>(width),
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
    GC gc = XCreateGC(display_, pixmap_, 0, nullptr);
    XPutImage(display_, pixmap_, gc, image, 0, 0, 0, 0, static_cast<unsigned>(width),
              static_cast<unsigned>(height));
    XFreeGC(display_, gc);
    image->data = nullptr;  // the pixels belong to the bitmap or the copy
    XDestroyImage(image);

    source_ = XRenderCreatePicture(display_, pixmap_, picture_format_, 0, nullptr);
    std::vector<XRectangle> shown = NonWhiteRuns(bitmap, width, height);
    if (shaped_) {
      XShapeCombineRectangles(display_, window_, ShapeBounding, 0, 0, shown.data(),
                              static_cast<int>(shown.size()), ShapeSet, YXBanded);
    }
    shown_part_ = XRenderCreatePicture(display_, window_, window_format_, 0, nullptr);
    XRenderSetPictureClipRectangles(display_, shown_part_, 0, 0, shown.data(),
                                    static_cast<int>(shown.size()));
    if (mapped_) Paint(0, 0, width_, height_);
  }

  void SetIcons(std::function<std::vector<Bitmap>()> draw) override { draw_icons_ = draw; }

  WindowEnd Run(WindowHandler& handler, std::optional<std::chrono::milliseconds> timeout) override {
    handler_ = &handler;
    // Showing the window activates it: the handler presents the picture before anything is
    // painted. Then the window is mapped and painted at once: where the server maps it
    // straight away the picture is there without waiting for the Expose; where a window
    // manager maps it later, the Expose paints it again.
    handler.Activated();
    XMapRaised(display_, window_);
    // The catcher goes up with the picture, on top as the picture is, so that the first click
    // counts however soon it comes; it follows the picture's window from then on.
    if (catcher_) XMapRaised(display_, catcher_);
    mapped_ = true;
    Paint(0, 0, width_, height_);
    // Telling the launcher that started us (its busy cursor) that the program has shown itself
    // waits until the picture is on its way; the icons wait until nothing else is to be done
    // (see below), so that drawing them slows neither the picture nor a quick click.
    XFlush(display_);
    if (!startup_id_.empty()) EndStartup();
    bool icons_pending = static_cast<bool>(draw_icons_);
    const auto deadline =
        std::chrono::steady_clock::now() + timeout.value_or(std::chrono::milliseconds::zero());

    XEvent event;
    for (;;) {
      while (XPending(display_)) {
        XNextEvent(display_, &event);
        if (std::optional<WindowEnd> end = Handle(event)) return *end;
      }
      // A request the server refused, such as sending the picture, leaves the window without
      // it: better to say so than to wait for a click on nothing.
      if (last_x_error) {
        return {WindowEnd::Reason::kError, 0,
                Format(_("the X server refused a request: %s"), last_x_error_text)};
      }
      pollfd waiting[] = {{ConnectionNumber(display_), POLLIN, 0}, {signals_, POLLIN, 0}};
      int wait = -1;  // milliseconds; forever without a timeout
      if (timeout) {
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) return {WindowEnd::Reason::kTimeout, 0, {}};
        wait = static_cast<int>(std::min<std::chrono::milliseconds::rep>(left.count(), 1'000'000));
      }
      // After this long without an event the program is idle, and the icons are drawn.
      constexpr int kIdle = 100;  // milliseconds
      if (icons_pending && (wait < 0 || wait > kIdle)) wait = kIdle;
      const int ready = poll(waiting, 2, wait);
      if (ready < 0) continue;
      if (ready == 0 && icons_pending) {
        icons_pending = false;
        SetIconProperty(draw_icons_());
        continue;
      }
      if (waiting[1].revents & POLLIN) {
        signalfd_siginfo info{};
        if (read(signals_, &info, sizeof info) == sizeof info) {
          return {WindowEnd::Reason::kSignal, static_cast<int>(info.ssi_signo), {}};
        }
      }
      if (ServerGone(waiting[0].revents)) {
        return {WindowEnd::Reason::kLostDisplay, 0, _("lost the connection to the X server")};
      }
    }
  }

 private:
  // Signals arrive as readable data beside the X connection, so the loop ends cleanly. A signal
  // the program was started with ignored (nohup, a script's background job) stays ignored:
  // blocking it for the signalfd would make it pending and so deliver it after all.
  void CatchSignals() {
    sigset_t handled;
    sigemptyset(&handled);
    for (int signal : {SIGINT, SIGTERM, SIGHUP}) {
      struct sigaction action {};
      if (sigaction(signal, nullptr, &action) == 0 && action.sa_handler == SIG_IGN) continue;
      sigaddset(&handled, signal);
    }
    sigprocmask(SIG_BLOCK, &handled, &previous_mask_);
    signals_ = signalfd(-1, &handled, SFD_CLOEXEC);
  }

  // The server closed the connection: the socket reports a hang-up, or reads as ended. Looked
  // at before Xlib reads it, since Xlib would end the process.
  bool ServerGone(short revents) const {
    if (revents & (POLLHUP | POLLERR)) return true;
    if (!(revents & POLLIN)) return false;
    char byte;
    return recv(ConnectionNumber(display_), &byte, 1, MSG_PEEK | MSG_DONTWAIT) == 0;
  }

  void Paint(int x, int y, int width, int height) {
    if (!source_) return;
    const auto w = static_cast<unsigned>(width), h = static_cast<unsigned>(height);
    // Where the program counts the background as erased, the window has none to paint: only
    // the picture's non-white pixels are painted, and over an ordinary window the rest keeps
    // what lay beneath. A 32-bit window has pixels of its own there, which become fully
    // transparent so that the compositor shows the desktop through them.
    if (!handler_->EraseBackground()) {
      XRenderFillRectangle(display_, PictOpSrc, whole_window_, &kBackground, x, y, w, h);
    } else if (alpha_) {
      const XRenderColor transparent{0, 0, 0, 0};
      XRenderFillRectangle(display_, PictOpSrc, whole_window_, &transparent, x, y, w, h);
    }
    XRenderComposite(display_, PictOpSrc, source_, None, shown_part_, x, y, 0, 0, x, y, w, h);
  }

  std::optional<WindowEnd> Handle(const XEvent& event) {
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
            return Ask(WindowEnd::Reason::kClick);
          }
        }
        break;
      case ConfigureNotify:
      case MapNotify:
      case ReparentNotify:
      case CirculateNotify:
        if (!placed_) KeepPlace();
        if (catcher_) FollowPicture(event);
        break;
      case DestroyNotify:
        if (event.xdestroywindow.window == window_) {
          return WindowEnd{WindowEnd::Reason::kError, 0, _("another program destroyed the window")};
        }
        break;
      case UnmapNotify:
        if (event.xunmap.window != window_ || event.xunmap.event != window_) break;
        if (catcher_) XUnmapWindow(display_, catcher_);
        if (!Managed()) {
          // Without a window manager nobody can bring the window back, and it would wait
          // unseen for a click: show it again.
          XMapRaised(display_, window_);
        }
        break;
      case KeyPress:
        if (XLookupKeysym(const_cast<XKeyEvent*>(&event.xkey), 0) == XK_Escape) {
          return Ask(WindowEnd::Reason::kEscape);
        }
        break;
      case ClientMessage:
        if (static_cast<Atom>(event.xclient.data.l[0]) == atoms_.wm_delete_window) {
          return Ask(WindowEnd::Reason::kCloseRequest);
        }
        break;
      default:
        break;
    }
    return std::nullopt;
  }

  // Puts the picture where it was asked to be, once it is on the screen. Window managers place
  // a new window's frame at the asked position, which for a window without decorations is the
  // window's own; one that keeps room for decorations it does not draw (i3) moves the picture
  // off centre, and a move asked for now puts it back. Done once, so as not to fight anyone.
  void KeepPlace() {
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(display_, window_, &attributes) ||
        attributes.map_state != IsViewable) {
      return;
    }
    placed_ = true;
    int x = 0, y = 0;
    Window child;
    XTranslateCoordinates(display_, window_, RootWindow(display_, DefaultScreen(display_)), 0, 0,
                          &x, &y, &child);
    if (x != place_.x || y != place_.y) XMoveWindow(display_, window_, place_.x, place_.y);
  }

  // _NET_WM_ICON: for each icon its width, its height and its pixels as ARGB, white transparent,
  // each in a long as Xlib passes 32-bit items.
  void SetIconProperty(const std::vector<Bitmap>& icons) {
    std::vector<long> data;
    for (const Bitmap& icon : icons) {
      data.push_back(icon.Width());
      data.push_back(icon.Height());
      for (TColor color : icon.Pixels()) {
        data.push_back(color == clWhite ? 0
                                        : static_cast<long>(0xFF000000ul | RedOf(color) << 16 |
                                                            GreenOf(color) << 8 | BlueOf(color)));
      }
    }
    XChangeProperty(display_, window_, atoms_.net_wm_icon, XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(data.data()),
                    static_cast<int>(data.size()));
  }

  // Startup notification: the message "remove: ID=…" to the root window, in pieces of 20
  // bytes, the first of type _NET_STARTUP_INFO_BEGIN, the terminating NUL included.
  void EndStartup() {
    std::string message = "remove: ID=\"";
    for (char c : startup_id_) {
      if (c == '"' || c == '\\') message += '\\';
      message += c;
    }
    message += '"';
    message += '\0';
    const Window root = RootWindow(display_, DefaultScreen(display_));
    for (std::size_t at = 0; at < message.size(); at += 20) {
      XEvent event{};
      event.xclient.type = ClientMessage;
      event.xclient.window = window_;
      event.xclient.message_type = at == 0 ? atoms_.startup_info_begin : atoms_.startup_info;
      event.xclient.format = 8;
      message.copy(event.xclient.data.b, std::min<std::size_t>(20, message.size() - at), at);
      XSendEvent(display_, root, False, PropertyChangeMask, &event);
    }
    XFlush(display_);
  }

  // Keeps the input catcher over the picture's window: at its place on the screen, and right
  // above it (or above the frame a window manager put it in) in the stacking order; mapped
  // while the picture's window is. Called for changes among the top-level windows and of the
  // picture's own window.
  void FollowPicture(const XEvent& event) {
    const unsigned long first = NextRequest(display_);
    FollowPictureNow(event);
    // Keep the ranges of the last few rounds: their errors come back later.
    if (harmless_requests.size() == 16) harmless_requests.erase(harmless_requests.begin());
    harmless_requests.push_back({first, NextRequest(display_) - 1});
  }

  void FollowPictureNow(const XEvent& event) {
    const Window changed = event.type == ConfigureNotify  ? event.xconfigure.window
                           : event.type == MapNotify      ? event.xmap.window
                           : event.type == ReparentNotify ? event.xreparent.window
                                                          : event.xcirculate.window;
    if (changed == catcher_) return;  // our own restacking, reported back
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(display_, window_, &attributes)) return;
    if (attributes.map_state != IsViewable) return;
    // The picture's top-level ancestor: itself, or a window manager's frame.
    const Window root = RootWindow(display_, DefaultScreen(display_));
    Window top = window_;
    for (;;) {
      Window root_return, parent;
      Window* children = nullptr;
      unsigned count = 0;
      if (!XQueryTree(display_, top, &root_return, &parent, &children, &count)) return;
      if (children) XFree(children);
      if (parent == root || parent == None) break;
      top = parent;
    }
    if (top != window_ && top != hinted_frame_) {
      // A compositor looks for the no-shadow hint on the window it draws, which is now the
      // window manager's frame; it may have looked before the frame held the picture.
      const long no_shadow = 0;
      XChangeProperty(display_, top, atoms_.compton_shadow, XA_CARDINAL, 32, PropModeReplace,
                      reinterpret_cast<const unsigned char*>(&no_shadow), 1);
      hinted_frame_ = top;
    }
    int x = 0, y = 0;
    Window child;
    XTranslateCoordinates(display_, window_, root, 0, 0, &x, &y, &child);
    XWindowChanges changes{};
    changes.x = x;
    changes.y = y;
    changes.sibling = top;
    changes.stack_mode = Above;
    XConfigureWindow(display_, catcher_, CWX | CWY | CWSibling | CWStackMode, &changes);
    XMapWindow(display_, catcher_);
  }

  // True while a window manager looks after the window: it sets WM_STATE on the windows it
  // manages, and unmaps them itself to minimise them.
  bool Managed() const {
    Atom type;
    int format;
    unsigned long items, after;
    unsigned char* data = nullptr;
    const bool found =
        XGetWindowProperty(display_, window_, atoms_.wm_state, 0, 2, False, AnyPropertyType, &type,
                           &format, &items, &after, &data) == Success &&
        type != None;
    if (data) XFree(data);
    return found;
  }

  std::optional<WindowEnd> Ask(WindowEnd::Reason reason) {
    if (!handler_->CloseOn(reason)) return std::nullopt;
    return WindowEnd{reason, 0, {}};
  }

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
    if (!startup_id_.empty()) {
      XChangeProperty(display_, window_, atoms_.net_startup_id, atoms_.utf8_string, 8,
                      PropModeReplace, reinterpret_cast<const unsigned char*>(startup_id_.data()),
                      static_cast<int>(startup_id_.size()));
    }
    // Compositors in the compton family draw the shadow of a shaped window as its whole
    // rectangle; this asks them for none, so no dark square surrounds the figure.
    const long no_shadow = 0;
    XChangeProperty(display_, window_, atoms_.compton_shadow, XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&no_shadow), 1);
    const long pid = getpid();
    XChangeProperty(display_, window_, atoms_.net_wm_pid, XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&pid), 1);
  }

  Display* display_ = nullptr;
  int signals_ = -1;
  sigset_t previous_mask_{};
  Atoms atoms_{};
  Window window_ = 0;
  Window catcher_ = 0;  // the input-only window over a shaped picture, or 0
  Rect place_{};        // where the window is to be
  Window hinted_frame_ = 0;
  int scale_ = 1;  // screen pixels per picture pixel, each way
  std::function<std::vector<Bitmap>()> draw_icons_;
  std::string startup_id_;  // from DESKTOP_STARTUP_ID
  bool placed_ = false;
  bool shaped_ = false;
  bool alpha_ = false;
  bool mapped_ = false;
  int width_ = 0, height_ = 0;
  XRenderPictFormat* picture_format_ = nullptr;
  XRenderPictFormat* window_format_ = nullptr;
  Pixmap pixmap_ = 0;
  Picture source_ = 0, shown_part_ = 0, whole_window_ = 0;
  WindowHandler* handler_ = nullptr;
  bool pressed_ = false;
};

}  // namespace

std::unique_ptr<PictureWindow> MakePictureWindow() { return std::make_unique<X11Window>(); }
