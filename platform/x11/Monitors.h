#pragma once

// What the screen tells about where the window may go and how dense its pixels are.

#include <X11/Xlib.h>

#include "platform/WindowPolicy.h"
#include "platform/x11/Atoms.h"

namespace yokudeki {

struct Monitors {
  // The monitor to centre on: the primary one, where RandR names one; else the one under the
  // pointer, which is where the user is looking; else the whole screen. RandR knows the
  // monitors of most servers; where Xinerama reports more heads than RandR (nested servers
  // such as Xephyr), its heads are the monitors.
  ScreenRect chosen;
  // The server is XWayland, a Wayland compositor's X server, whose monitors are named
  // XWAYLAND0 and on: its top-level windows are the compositor's surfaces, composited, which
  // take their input region from a window's shape.
  bool xwayland = false;
};
Monitors ReadMonitors(Display* display, int screen);

// The part of `monitor` that no panel or dock covers: the window manager's work area of the
// current desktop (_NET_WORKAREA) within the monitor; the whole monitor without one.
ScreenRect WorkArea(Display* display, int screen, const Atoms& atoms, ScreenRect monitor);

// The density the desktop set for its fonts (Xft.dpi in the resource database), or 96, the
// density X assumes, where it set none.
double ScreenDpi(Display* display);

}  // namespace yokudeki
