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

#include <X11/Xlib.h>
#include <X11/keysym.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/Translation.h"
#include "platform/Window.h"
#include "platform/WindowPolicy.h"
#include "platform/x11/AccessibleWindow.h"
#include "platform/x11/Atoms.h"
#include "platform/x11/Connection.h"
#include "platform/x11/EventWait.h"
#include "platform/x11/IconProperty.h"
#include "platform/x11/InputCatcher.h"
#include "platform/x11/ManagerHints.h"
#include "platform/x11/PlaceKeeper.h"
#include "platform/x11/RenderTarget.h"
#include "platform/x11/SignalFd.h"
#include "platform/x11/StartupNotification.h"
#include "platform/x11/WindowPlan.h"
#include "platform/x11/XErrors.h"

namespace yokudeki {

namespace {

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
    const Result<Display*> opened = OpenDisplay();
    if (!opened.Ok()) return opened.Why();
    display_ = *opened;
    startup_id_ = TakeStartupId();
    signals_.emplace();  // the stop signals are read from now on
    const int screen = DefaultScreen(display_);
    atoms_ = Atoms::Intern(display_, screen);
    const WindowPlan plan =
        PlanWindow(display_, screen, atoms_, width, height, transparency, scale);
    const Outcome made =
        Create(screen, plan.surface, plan.choice.mode == Transparency::kShaped, plan.place);
    if (!made.Ok()) return made.Why();
    return OpenWindow{WarningsOf(plan.choice, plan.place)};
  }

  void Resize(int width, int height) override {
    if (width * scale_ == width_ && height * scale_ == height_) return;
    width_ = width * scale_;
    height_ = height * scale_;
    XResizeWindow(display_, window_, static_cast<unsigned>(width_), static_cast<unsigned>(height_));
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

  void SetIcons(const std::vector<Bitmap>& icons) override {
    SetIconProperty(display_, window_, atoms_.net_wm_icon, icons);
  }

  void SetAccessibleText(std::string_view name, std::function<std::string()> description) override {
    accessible_.SetText(std::string(name), std::move(description));
  }

  void WhenIdle(std::function<void()> work) override { idle_work_ = std::move(work); }

  WindowEnd Run(WindowHandler& handler, std::optional<std::chrono::milliseconds> timeout) override {
    handler_ = &handler;
    Show();
    std::optional<std::chrono::steady_clock::time_point> deadline;
    if (timeout) deadline = std::chrono::steady_clock::now() + *timeout;
    XEvent event;
    for (;;) {
      while (XPending(display_)) {
        XNextEvent(display_, &event);
        if (std::optional<WindowEnd> end = Handle(event)) return *end;
      }
      if (std::optional<std::string> failed = WindowFailure(unsent_)) {
        return {WindowEnd::Reason::kError, 0, *failed};
      }
      const Woken woken =
          WaitForEvents(ConnectionNumber(display_), signals_->Descriptor(),
                        {accessible_.Descriptor(), accessible_.Events(), 0}, deadline,
                        idle_work_ || target_.Hidden() || !accessible_.Started());
      if (woken.why == Woken::Why::kTimeout) return {WindowEnd::Reason::kTimeout, 0, {}};
      if (woken.why == Woken::Why::kIdle) {
        OnIdle();
        continue;
      }
      if (woken.bus) accessible_.Service(woken.bus);
      if (std::optional<int> signal = woken.signal ? signals_->ReadSignal() : std::nullopt) {
        return {WindowEnd::Reason::kSignal, *signal, {}};
      }
      if (ConnectionClosed(display_, woken.connection)) {
        return {WindowEnd::Reason::kLostDisplay, 0, _("lost the connection to the X server")};
      }
    }
  }

 private:
  // Makes the window of `surface` at `place`, with what goes with it: the hints for the window
  // manager, the input catcher over a `shaped` one, the render target.
  Outcome Create(int screen, const Surface& surface, bool shaped, const WindowPlace& place) {
    const Result<Window> made = CreateSurfaceWindow(display_, screen, surface, place.window);
    if (!made.Ok()) return made.Why();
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
    // waits until the picture is on its way.
    XFlush(display_);
    if (!startup_id_.empty()) EndStartup(display_, window_, atoms_, startup_id_);
  }

  void OnIdle() {
    if (target_.Hidden()) {
      // The window manager has left the window where it is, wherever that is.
      target_.Reveal();
    } else if (idle_work_) {
      std::exchange(idle_work_, nullptr)();
    } else {
      accessible_.Start(display_);  // after the picture and the idle work: nothing waits for it
    }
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
      case FocusIn:
      case FocusOut:
        accessible_.OnFocus(event.xfocus);
        return std::nullopt;
      case KeyPress:
        if (XLookupKeysym(const_cast<XKeyEvent*>(&event.xkey), 0) == XK_Escape) {
          return EndIfAgreed(WindowEnd::Reason::kEscape);
        }
        return std::nullopt;
      case ClientMessage:
        if (static_cast<Atom>(event.xclient.data.l[0]) == atoms_.wm_delete_window) {
          return EndIfAgreed(WindowEnd::Reason::kCloseRequest);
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
    return EndIfAgreed(WindowEnd::Reason::kClick);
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

  std::optional<WindowEnd> EndIfAgreed(WindowEnd::Reason reason) {
    return handler_->CloseOn(reason) ? std::optional(WindowEnd{reason, 0, {}}) : std::nullopt;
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
  std::function<void()> idle_work_;  // WhenIdle's, until it has run
  AccessibleWindow accessible_;
  std::string startup_id_;  // from DESKTOP_STARTUP_ID
  bool mapped_ = false;
  unsigned long painted_from_ = 0;  // the first request of the last whole-window paint
  bool unsent_ = false;             // the last picture could not be sent
  ClickRule clicks_;
  WindowHandler* handler_ = nullptr;
};

}  // namespace

std::unique_ptr<PictureWindow> MakePictureWindow() { return std::make_unique<X11Window>(); }

}  // namespace yokudeki
