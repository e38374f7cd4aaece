#pragma once

// The program's one window, as every platform offers it: frameless, centred on a monitor's work
// area, showing a picture whose white ground is not shown, until something ends it. The
// window knows pictures and events, nothing of what the program draws or why; the program
// answers its events through a WindowHandler.

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/Bitmap.h"
#include "base/Result.h"

namespace yokudeki {

// How the desktop is to show through the picture's white.
enum class Transparency {
  kAuto,    // alpha under a compositing manager, else shaped
  kShaped,  // the window takes the shape of the non-white pixels; the rest shows what is beneath
  kKeyed,   // paint only the non-white pixels; the window has no background of its own
  kAlpha,   // a window with an alpha channel, white fully transparent; needs a compositor
};

// What the user did to end the window, or what else ended it.
struct WindowEnd {
  enum class Reason {
    kClick,         // a click on the picture, anywhere in the window
    kEscape,        // the Esc key
    kCloseRequest,  // the window manager's close request (a close button, Alt+F4)
    kSignal,        // SIGINT, SIGTERM or SIGHUP
    kLostDisplay,   // the connection to the display went away
    kError,         // the window could not be made or kept
    kTimeout,       // the time given to Run ran out
  };
  Reason reason = Reason::kError;
  int signal = 0;     // with kSignal
  std::string error;  // with kError: why, in one line
};

// An open window, before it is shown.
struct OpenWindow {
  // What the user should know, a line each: the window will not look as asked.
  std::vector<std::string> warnings;
};

// The program's side of the window's events, called from inside PictureWindow::Run, on its
// thread.
class WindowHandler {
 public:
  virtual ~WindowHandler() = default;
  // The window was shown and became the focused window. Nothing of it is painted yet: the
  // handler presents the picture here.
  virtual void Activated() = 0;
  // The window is about to paint. True when its background counts as erased, so the window
  // paints none of its own beneath the picture.
  virtual bool EraseBackground() = 0;
  // A click, Esc or a close request. True when the window should close, which ends Run with
  // this reason.
  virtual bool CloseOn(WindowEnd::Reason reason) = 0;
};

class PictureWindow {
 public:
  virtual ~PictureWindow() = default;

  // Connects to the display and opens a hidden, frameless window with a client area of
  // width × height picture pixels, centred on the work area of the primary monitor; on X11,
  // where no monitor is primary, of the one under the pointer (no display is among the
  // errors). Each picture pixel shows as a block of scale × scale screen
  // pixels: the user's `scale`, else the one the desktop or the screen's density asks for,
  // made smaller where the window would not fit (see WindowPolicy.h).
  virtual Result<OpenWindow> Open(int width, int height, Transparency transparency,
                                  std::optional<int> scale = std::nullopt) = 0;
  // Gives the client area a new size; the window keeps its top-left corner.
  virtual void Resize(int width, int height) = 0;
  virtual void SetTitle(std::string_view title) = 0;
  // Shows `picture` from now on, without its white pixels, and repaints. The window keeps
  // what it needs of the picture; later changes to the bitmap need another Present.
  virtual void Present(const Bitmap& picture) = 0;
  // What a screen reader says of the window: its name and description, which its title need
  // not be. The description is made when it is first asked for, never before the first paint
  // (it comes from the message catalogue, which the picture need not wait for).
  virtual void SetAccessibleText(std::string_view name,
                                 std::function<std::string()> description) = 0;
  // The window's icons for task bars and window switchers, white transparent.
  virtual void SetIcons(const std::vector<Bitmap>& icons) = 0;
  // Runs `work` once, from inside Run, when the picture is on the screen and nothing else is to
  // be done: for what may wait until then (drawing the icons, writing files), so that it slows
  // neither the picture nor a quick click. Work the window ends before is not run.
  virtual void WhenIdle(std::function<void()> work) = 0;
  // Shows the window and runs it until the handler closes it or something else ends it; with
  // a `timeout`, until that much time has passed since it was shown, at the latest.
  virtual WindowEnd Run(WindowHandler& handler,
                        std::optional<std::chrono::milliseconds> timeout = std::nullopt) = 0;
};

// The window of the platform this program is built for, not yet open.
std::unique_ptr<PictureWindow> MakePictureWindow();

}  // namespace yokudeki
