#pragma once

// What every platform's window decides the same way, from facts each platform reads off its
// display: how many screen pixels a picture pixel takes, where the window goes, and how the
// desktop shows through the picture's white. No display is needed to ask.

#include <optional>
#include <string>
#include <vector>

#include "platform/Window.h"

namespace yokudeki {

// A rectangle on the screen, in screen pixels.
struct ScreenRect {
  int x = 0, y = 0, width = 0, height = 0;
  bool operator==(const ScreenRect&) const = default;
};

// The largest scale there is: a picture pixel as a 4 × 4 block.
inline constexpr int kLargestScale = 4;

// The scale a screen of `dpi` dots per inch asks for: 1 below 144 dpi, else dpi / 96 rounded
// to the nearest whole number, at most kLargestScale (2 for 192 dpi, 3 for 288).
int ScaleForDpi(double dpi);

// The desktop's own scale setting as its variable holds it (GDK_SCALE): 1 to kLargestScale
// after the leading digits are read as a number; nullopt when unset, empty or out of range.
std::optional<int> DesktopScale(const char* setting);

// What the scale is to follow.
struct ScaleRequest {
  std::optional<int> user;     // the user's own choice (--scale): kept even where it cannot fit
  std::optional<int> desktop;  // the desktop's setting, which wins over the screen's density
  double dpi = 96;             // the screen's density
};

// The scale asked for, before any fitting: the user's, else the desktop's, else the screen's.
int AskedScale(const ScaleRequest& request);

// Where the window goes and how large its pixels are.
struct WindowPlace {
  int scale = 1;
  ScreenRect window;    // the window's client area on the screen
  std::string warning;  // why the window is not as the user asked; empty when it is
};

// The place of a `width` × `height` picture on a monitor whose work area (the part that no
// panel or dock covers) is `area`. The asked scale is reduced until the window fits the area,
// never below 1; the user's own scale is kept even so. A window that does not fit, at the
// user's scale or at 1, is warned of. The window is centred in the area; one larger than the
// area starts at the area's top-left corner, which stays on the screen.
WindowPlace PlaceWindow(int width, int height, const ScaleRequest& request, ScreenRect area);

// What a keyed window's white shows under a compositing manager.
enum class KeyedWhite {
  kAsDocumented,  // what lay beneath when the window appeared, as without one (Windows)
  kSnapshot,      // a snapshot of the desktop where a live one was to be had (X11 compositors)
  kBlack,         // black (a Wayland compositor, through XWayland)
};

// What a platform knows of its display that decides the transparency.
struct DisplayFacts {
  bool composited = false;    // a compositing manager draws the screen
  bool alpha_windows = true;  // windows with an alpha channel can be made
  bool shapes = true;         // a window can take the shape of the picture's non-white pixels
  KeyedWhite keyed_white = KeyedWhite::kSnapshot;  // under the compositing manager
};

struct TransparencyChoice {
  Transparency mode = Transparency::kShaped;  // never kAuto
  std::string warning;  // what the user should know: the picture will not look as asked
};

// How to show the picture's white for the mode the user `asked` for:
// - auto: alpha where a compositing manager runs (and alpha windows can be made), else shaped
//   where windows take shapes, else keyed;
// - shaped: shaped, or as auto where windows take no shapes;
// - alpha: alpha, warned of without a compositing manager; shaped (else keyed), warned of,
//   where no alpha window can be made;
// - keyed: keyed, warned of where a compositing manager shows its white otherwise than the user
//   may have expected: as a snapshot, where alpha would have shown the desktop live, or black.
TransparencyChoice ChooseTransparency(Transparency asked, const DisplayFacts& display);

// The warnings the user should have before the window shows, a line each: that the picture will
// not look as asked (`choice`), or not fit the screen (`place`).
std::vector<std::string> WarningsOf(const TransparencyChoice& choice, const WindowPlace& place);

// Which click ends the window: a press and a release of the primary button, acted on at the
// release, when that is inside the window's client area. Other buttons neither count nor get in
// the way, and a release outside (after dragging out) ends nothing.
class ClickRule {
 public:
  void Press(bool primary) { pressed_ = pressed_ || primary; }
  // True when this release completes a click on a `width` × `height` window, at (x, y) in the
  // window's own pixels.
  bool Release(bool primary, int x, int y, int width, int height);

 private:
  bool pressed_ = false;
};

}  // namespace yokudeki
