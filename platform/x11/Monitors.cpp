/*
 * Works out which rectangle a window should be centred on, how much of it is free, and how dense
 * the fonts are. ReadMonitors gathers rectangles from RandR, lets Xinerama replace them where it
 * reports more heads, and leaves the pick to Chosen; the result can then go to WorkArea as its
 * `monitor`. Where the server or a property tells nothing, a usable answer still comes back: the
 * whole screen, the monitor as given, or 96.
 */
#include "platform/x11/Monitors.h"

#include <X11/Xatom.h>
#include <X11/extensions/Xinerama.h>
#include <X11/extensions/Xrandr.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace yokudeki {

namespace {

// The right and bottom edges lie outside, so with two 1920-wide monitors side by side, x = 1920
// belongs to the second alone.
bool Contains(const ScreenRect& rect, int x, int y) {
  return x >= rect.x && x < rect.x + rect.width && y >= rect.y && y < rect.y + rect.height;
}

// A window property of 32-bit items, as Xlib hands them over: each in a long.
std::vector<long> CardinalProperty(Display* display, Window window, Atom property) {
  Atom type;
  int format;
  unsigned long items, after;
  unsigned char* data = nullptr;
  std::vector<long> values;
  // Reads at most 1024 items, enough for the four-value areas of 256 desktops. A property that
  // does not exist also returns Success, with type None, hence the checks before the data is read
  // as longs.
  if (XGetWindowProperty(display, window, property, 0, 1024, False, XA_CARDINAL, &type, &format,
                         &items, &after, &data) == Success &&
      type == XA_CARDINAL && format == 32 && data) {
    const long* longs = reinterpret_cast<const long*>(data);
    values.assign(longs, longs + items);
  }
  if (data) XFree(data);
  return values;
}

// True when a monitor's name says the server is XWayland.
bool NamedByXWayland(Display* display, const XRRMonitorInfo* monitors, int count) {
  std::vector<Atom> atoms;
  for (int i = 0; i < count; ++i) atoms.push_back(monitors[i].name);
  std::vector<char*> names(atoms.size());
  if (atoms.empty() ||
      !XGetAtomNames(display, atoms.data(), static_cast<int>(atoms.size()), names.data())) {
    return false;
  }
  bool xwayland = false;
  for (char* name : names) {
    // No early exit on a match, since every name still has to be freed.
    xwayland |= std::string_view(name).starts_with("XWAYLAND");
    XFree(name);
  }
  return xwayland;
}

// The monitor to centre on, of `monitors` (see Monitors::chosen).
ScreenRect Chosen(Display* display, int screen, std::vector<ScreenRect> monitors, int primary) {
  const ScreenRect whole{0, 0, DisplayWidth(display, screen), DisplayHeight(display, screen)};
  // `primary` must be -1 or an index into this very list.
  if (primary >= 0) return monitors[static_cast<std::size_t>(primary)];
  if (monitors.empty()) return whole;
  if (monitors.size() == 1) return monitors.front();
  Window root, child;
  int pointer_x, pointer_y, window_x, window_y;
  unsigned int buttons;
  // False where the pointer is on another X screen; then, as when it lies in a gap between
  // monitors, the first monitor is taken.
  if (XQueryPointer(display, RootWindow(display, screen), &root, &child, &pointer_x, &pointer_y,
                    &window_x, &window_y, &buttons)) {
    for (const ScreenRect& monitor : monitors) {
      if (Contains(monitor, pointer_x, pointer_y)) return monitor;
    }
  }
  return monitors.front();
}

}  // namespace

Monitors ReadMonitors(Display* display, int screen) {
  Monitors result;
  std::vector<ScreenRect> monitors;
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
      result.xwayland = NamedByXWayland(display, found, count);
      XRRFreeMonitors(found);
    }
  }
  // Xinerama only where RandR does not tell the monitors apart: an older server, or screens
  // joined by Xinerama itself.
  if (monitors.size() < 2 && XineramaQueryExtension(display, &event_base, &error_base) &&
      XineramaIsActive(display)) {
    int count = 0;
    if (XineramaScreenInfo* heads = XineramaQueryScreens(display, &count)) {
      // Only a longer list replaces RandR's, so on a tie RandR's primary monitor is kept. Once
      // replaced, `primary` is reset because it indexed the old list.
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
  result.chosen = Chosen(display, screen, std::move(monitors), primary);
  return result;
}

ScreenRect WorkArea(Display* display, int screen, const Atoms& atoms, ScreenRect monitor) {
  const Window root = RootWindow(display, screen);
  const std::vector<long> areas = CardinalProperty(display, root, atoms.net_workarea);
  if (areas.size() < 4) return monitor;
  const std::vector<long> current = CardinalProperty(display, root, atoms.net_current_desktop);
  // Each desktop has four values, so desktop 2 starts at index 8; where the list is too short for
  // that, the first area serves.
  std::size_t at = current.empty() ? 0 : static_cast<std::size_t>(current[0]) * 4;
  if (at + 4 > areas.size()) at = 0;
  // The work area spans every monitor; the part of it on ours is what is free there.
  const long left = std::max<long>(monitor.x, areas[at]);
  const long top = std::max<long>(monitor.y, areas[at + 1]);
  // For a monitor of 1920 × 1080 at (1920, 0) and an area of 3840 × 1050 at (0, 30), this leaves
  // 1920 × 1050 at (1920, 30).
  const long right = std::min<long>(monitor.x + monitor.width, areas[at] + areas[at + 2]);
  const long bottom = std::min<long>(monitor.y + monitor.height, areas[at + 1] + areas[at + 3]);
  if (right <= left || bottom <= top) return monitor;
  return {static_cast<int>(left), static_cast<int>(top), static_cast<int>(right - left),
          static_cast<int>(bottom - top)};
}

double ScreenDpi(Display* display) {
  constexpr double kUsual = 96;
  // The string belongs to Xlib and must not be freed.
  const char* resources = XResourceManagerString(display);
  if (!resources) return kUsual;
  const std::string text = resources;
  const std::size_t at = text.find("Xft.dpi:");
  if (at == std::string::npos || (at > 0 && text[at - 1] != '\n')) return kUsual;
  // Skips the 8 characters of the key; strtod passes over blanks and gives 0 where no number
  // follows, which ends as 96.
  const double dpi = std::strtod(text.c_str() + at + 8, nullptr);
  return dpi > 0 ? dpi : kUsual;
}

}  // namespace yokudeki
