// The window on an X server. How the desktop shows through the picture's white:
// - shaped (no compositing manager): the window's shape (X Shape extension) is the picture's
//   non-white pixels, so the server itself shows whatever is beneath the rest, as it changes;
//   an input catcher above it takes the clicks on the see-through parts;
// - alpha (a compositing manager runs, and always under XWayland): a 32-bit window whose white
//   pixels are fully transparent. It is not shaped: the alpha channel hides the white already,
//   and a Wayland compositor takes an X window's input region from its shape, so a shaped
//   window would let clicks on the white fall through to whatever is beneath;
// - keyed: an unshaped window with no background that paints only the non-white pixels; the
//   rest keeps what the window's pixels held before.
// The parts live beside this file: errors, the plan (monitors, placement, the way chosen), the
// render target, the input catcher, the window manager's hints, startup notification, the icon
// property and the signal descriptor.

#include <X11/Xlib.h>
#include <X11/extensions/Xrender.h>
#include <X11/keysym.h>
#include <poll.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "Atoms.h"
#include "IconProperty.h"
#include "InputCatcher.h"
#include "ManagerHints.h"
#include "PlaceKeeper.h"
#include "PosixFiles.h"
#include "Quote.h"
#include "RenderTarget.h"
#include "SignalFd.h"
#include "StartupNotification.h"
#include "Translation.h"
#include "Window.h"
#include "WindowPlan.h"
#include "WindowPolicy.h"
#include "XErrors.h"

namespace {

// After this long without an event the program is idle, and the icons are drawn.
constexpr std::chrono::milliseconds kIdle{100};

class X11Window final : public PictureWindow {
 public:
  // The window, its colormap, pictures and pixmap live on the server, which frees them all
  // when the connection closes; destroying them first would make the close wait while the
  // server repaints the desktop beneath the window.
  ~X11Window() override {
    if (!display_) return;
    target_.Release();
    XCloseDisplay(display_);
  }

  Result<OpenWindow> Open(int width, int height, Transparency transparency,
                          std::optional<int> scale) override {
    if (const Outcome connected = Connect(); !connected.Ok()) return Failure{connected.Error()};
    const int screen = DefaultScreen(display_);
    atoms_ = Atoms::Intern(display_, screen);
    const WindowPlan plan =
        PlanWindow(display_, screen, atoms_, width, height, transparency, scale);
    const Outcome made =
        Create(screen, plan.surface, plan.choice.mode == Transparency::kShaped, plan.place);
    if (!made.Ok()) return Failure{made.Error()};
    return OpenWindow{WarningsOf(plan.choice, plan.place)};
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
    SetWindowTitle(display_, window_, atoms_, std::string(title));
  }

  void Present(const Bitmap& picture) override {
    std::optional<Bitmap> scaled;
    if (scale_ > 1) scaled = picture.Scaled(scale_);
    const Bitmap& bitmap = scaled ? *scaled : picture;
    unsent_ = !target_.Upload(bitmap, std::min(bitmap.Width(), width_),
                              std::min(bitmap.Height(), height_));
    if (mapped_) PaintWhole();
  }

  void SetIcons(std::function<std::vector<Bitmap>()> draw) override { draw_icons_ = draw; }

  WindowEnd Run(WindowHandler& handler, std::optional<std::chrono::milliseconds> timeout) override {
    handler_ = &handler;
    Show();
    bool icons_pending = static_cast<bool>(draw_icons_);
    const auto deadline =
        std::chrono::steady_clock::now() + timeout.value_or(std::chrono::milliseconds::zero());
    XEvent event;
    for (;;) {
      while (XPending(display_)) {
        XNextEvent(display_, &event);
        if (std::optional<WindowEnd> end = Handle(event)) return *end;
      }
      // A request the server refused, such as sending the picture, or a picture that could
      // not be sent at all, leaves the window without it: better to say so than to wait for a
      // click on nothing.
      if (std::optional<std::string> error = RememberedXError()) {
        return {WindowEnd::Reason::kError, 0,
                Format(_("the X server refused a request: %s"), error->c_str())};
      }
      if (unsent_) {
        return {WindowEnd::Reason::kError, 0,
                Format(_("cannot show the picture: %s"), SystemFailure(ENOMEM).why.c_str())};
      }
      int wait = -1;  // milliseconds; forever without a timeout
      if (timeout) {
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) return {WindowEnd::Reason::kTimeout, 0, {}};
        wait = static_cast<int>(std::min<std::chrono::milliseconds::rep>(left.count(), 1'000'000));
      }
      const bool idle_work = icons_pending || target_.Hidden();
      if (idle_work && (wait < 0 || wait > kIdle.count())) wait = kIdle.count();
      pollfd waiting[] = {{ConnectionNumber(display_), POLLIN, 0},
                          {signals_->Descriptor(), POLLIN, 0}};
      const int ready = poll(waiting, 2, wait);
      if (ready < 0) continue;
      if (ready == 0 && target_.Hidden()) {
        // The window manager has left the window where it is, wherever that is.
        target_.Reveal();
        continue;
      }
      if (ready == 0 && icons_pending) {
        icons_pending = false;
        SetIconProperty(display_, window_, atoms_.net_wm_icon, draw_icons_());
        continue;
      }
      if (waiting[1].revents & POLLIN) {
        if (std::optional<int> signal = signals_->Take()) {
          return {WindowEnd::Reason::kSignal, *signal, {}};
        }
      }
      if (ConnectionClosed(display_, waiting[0].revents)) {
        return {WindowEnd::Reason::kLostDisplay, 0, _("lost the connection to the X server")};
      }
    }
  }

 private:
  // Connects to the display named by DISPLAY, which must have RENDER; the stop signals are
  // read from then on.
  Outcome Connect() {
    const char* name = std::getenv("DISPLAY");
    if (!name || !*name) {
      return Failure{
          _("no display: DISPLAY is not set (use --output FILE.png to save the picture instead)")};
    }
    CatchXErrors();
    display_ = XOpenDisplay(nullptr);
    if (!display_) return Failure{Format(_("cannot open display %s"), Quoted(name).c_str())};
    startup_id_ = TakeStartupId();
    signals_.emplace();
    int render_event, render_error;
    if (!XRenderQueryExtension(display_, &render_event, &render_error)) {
      return Failure{_("the X server lacks the RENDER extension")};
    }
    return {};
  }

  // Makes the window of `surface` at `place`, with what goes with it: the hints for the window
  // manager, the input catcher over a `shaped` one, the render target.
  Outcome Create(int screen, const Surface& surface, bool shaped, const WindowPlace& place) {
    const Result<Window> made = CreateSurfaceWindow(display_, screen, surface, place.window);
    if (!made.Ok()) return Failure{made.Error()};
    window_ = *made;
    scale_ = place.scale;
    width_ = place.window.width;
    height_ = place.window.height;
    keeper_.emplace(display_, window_, place.window);
    frame_hinter_.emplace(display_, atoms_, window_);
    SetManagerHints(display_, window_, atoms_, place.window, startup_id_);
    if (shaped) catcher_.emplace(display_, screen, atoms_, window_, place.window);
    // A window manager may put the window elsewhere first, and the keeper moves it back: a keyed
    // window takes the screen's pixels where it ends up, hidden until then.
    const bool keyed = !shaped && !surface.alpha;
    const bool managed = keyed && XGetSelectionOwner(display_, atoms_.window_manager) != None;
    if (!target_.Prepare(display_, window_, surface, shaped, managed)) {
      return Failure{_("the X server cannot draw on this visual")};
    }
    return {};
  }

  // Showing the window activates it: the handler presents the picture before anything is
  // painted. Then the window is mapped and painted at once: where the server maps it straight
  // away the picture is there without waiting for the Expose, which then asks for nothing more;
  // where a window manager maps it later, the Expose paints it again.
  void Show() {
    handler_->Activated();
    XMapRaised(display_, window_);
    // The catcher goes up with the picture, on top as the picture is, so that the first click
    // counts however soon it comes; it follows the picture's window from then on.
    if (catcher_) catcher_->MapRaised();
    mapped_ = true;
    PaintWhole();
    // Telling the launcher that started us (its busy cursor) that the program has shown itself
    // waits until the picture is on its way; the icons wait until nothing else is to be done,
    // so that drawing them slows neither the picture nor a quick click.
    XFlush(display_);
    if (!startup_id_.empty()) EndStartup(display_, window_, atoms_, startup_id_);
  }

  // Paints the whole window, and remembers from which request on it is painted.
  void PaintWhole() {
    painted_from_ = NextRequest(display_);
    Paint(0, 0, width_, height_);
  }

  void Paint(int x, int y, int width, int height) {
    // Where the program counts the background as erased, the window has none to paint.
    target_.Paint(x, y, width, height, handler_->EraseBackground());
  }

  std::optional<WindowEnd> Handle(const XEvent& event) {
    switch (event.type) {
      case Expose:
        // The server made this Expose before it painted the whole window for us: the part it
        // asks for is painted already.
        if (event.xexpose.serial < painted_from_) return std::nullopt;
        Paint(event.xexpose.x, event.xexpose.y, event.xexpose.width, event.xexpose.height);
        return std::nullopt;
      case ButtonPress:
        clicks_.Press(event.xbutton.button == Button1);
        return std::nullopt;
      case ButtonRelease:
        return OnButtonRelease(event.xbutton);
      case ConfigureNotify:
      case MapNotify:
      case ReparentNotify:
      case CirculateNotify:
        OnStructureChange(event);
        return std::nullopt;
      case DestroyNotify:
        return OnDestroy(event.xdestroywindow);
      case UnmapNotify:
        OnUnmap(event.xunmap);
        return std::nullopt;
      case KeyPress:
        if (XLookupKeysym(const_cast<XKeyEvent*>(&event.xkey), 0) == XK_Escape) {
          return Ask(WindowEnd::Reason::kEscape);
        }
        return std::nullopt;
      case ClientMessage:
        if (static_cast<Atom>(event.xclient.data.l[0]) == atoms_.wm_delete_window) {
          return Ask(WindowEnd::Reason::kCloseRequest);
        }
        return std::nullopt;
      default:
        return std::nullopt;
    }
  }

  // The release comes here wherever it happens: the press's implicit grab brings it.
  std::optional<WindowEnd> OnButtonRelease(const XButtonEvent& release) {
    if (!clicks_.Release(release.button == Button1, release.x, release.y, width_, height_)) {
      return std::nullopt;
    }
    return Ask(WindowEnd::Reason::kClick);
  }

  void OnStructureChange(const XEvent& event) {
    keeper_->Check();
    if (target_.Hidden() && keeper_->Settled()) target_.Reveal();
    // A window manager's frame appears when it reparents the window, and only then.
    if (event.type == ReparentNotify && event.xreparent.window == window_) frame_hinter_->Check();
    if (catcher_) catcher_->Follow(event);
  }

  std::optional<WindowEnd> OnDestroy(const XDestroyWindowEvent& destroyed) {
    if (destroyed.window != window_) return std::nullopt;
    return WindowEnd{WindowEnd::Reason::kError, 0, _("another program destroyed the window")};
  }

  void OnUnmap(const XUnmapEvent& unmapped) {
    if (unmapped.window != window_ || unmapped.event != window_) return;
    if (catcher_) catcher_->Unmap();
    // Without a window manager nobody can bring the window back, and it would wait unseen for
    // a click: show it again.
    if (!Managed(display_, window_, atoms_)) XMapRaised(display_, window_);
  }

  std::optional<WindowEnd> Ask(WindowEnd::Reason reason) {
    if (!handler_->CloseOn(reason)) return std::nullopt;
    return WindowEnd{reason, 0, {}};
  }

  Display* display_ = nullptr;
  std::optional<SignalFd> signals_;
  Atoms atoms_{};
  Window window_ = 0;
  RenderTarget target_;
  std::optional<InputCatcher> catcher_;  // over a shaped picture only
  std::optional<PlaceKeeper> keeper_;
  std::optional<FrameHinter> frame_hinter_;
  int scale_ = 1;  // screen pixels per picture pixel, each way
  int width_ = 0, height_ = 0;
  std::function<std::vector<Bitmap>()> draw_icons_;
  std::string startup_id_;  // from DESKTOP_STARTUP_ID
  bool mapped_ = false;
  unsigned long painted_from_ = 0;  // the first request of the last whole-window paint
  bool unsent_ = false;             // the last picture could not be sent
  ClickRule clicks_;
  WindowHandler* handler_ = nullptr;
};

}  // namespace

std::unique_ptr<PictureWindow> MakePictureWindow() { return std::make_unique<X11Window>(); }
