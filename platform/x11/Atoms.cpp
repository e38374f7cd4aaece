#include "Atoms.h"

#include <string>

Atoms Atoms::Intern(Display* display, int screen) {
  const std::string compositor = "_NET_WM_CM_S" + std::to_string(screen);
  const std::string window_manager = "WM_S" + std::to_string(screen);
  // The last two are for Xlib, which asks for them itself when it sets the window manager's
  // hints: asked for here with the others, and so remembered, they cost no round trip of their
  // own.
  const char* names[] = {"_NET_WM_NAME",         "UTF8_STRING",
                         "_MOTIF_WM_HINTS",      "WM_DELETE_WINDOW",
                         "_NET_WM_PID",          "WM_STATE",
                         "_COMPTON_SHADOW",      "_NET_WM_ICON",
                         "_NET_STARTUP_ID",      "_NET_STARTUP_INFO_BEGIN",
                         "_NET_STARTUP_INFO",    "_NET_WORKAREA",
                         "_NET_CURRENT_DESKTOP", "_GTK_FRAME_EXTENTS",
                         compositor.c_str(),     window_manager.c_str(),
                         "WM_PROTOCOLS",         "WM_LOCALE_NAME"};
  constexpr int kCount = sizeof names / sizeof names[0];
  Atom atoms[kCount];
  XInternAtoms(display, const_cast<char**>(names), kCount, False, atoms);
  return {atoms[0], atoms[1], atoms[2],  atoms[3],  atoms[4],  atoms[5],  atoms[6],  atoms[7],
          atoms[8], atoms[9], atoms[10], atoms[11], atoms[12], atoms[13], atoms[14], atoms[15]};
}
