#pragma once

// What the window tells the window manager and compositors, and what it learns back from them.

#include <X11/Xlib.h>

#include <string>

#include "platform/WindowPolicy.h"
#include "platform/x11/Atoms.h"

namespace yokudeki {

// An ordinary managed top-level window at `where`, of fixed size, without decorations, with
// our class, process id and close protocol, and the launch's `startup_id` where there is one.
// Managed, it keeps focus, stacking, the task list and close requests, where an
// override-redirect window would lose them all.
void SetManagerHints(Display* display, Window window, const Atoms& atoms, ScreenRect where,
                     const std::string& startup_id);

// The window's title, for task lists and window switchers: WM_NAME and, in UTF-8,
// _NET_WM_NAME.
void SetWindowTitle(Display* display, Window window, const Atoms& atoms, const std::string& title);

// Compositors in the compton family draw the shadow of a shaped window as its whole rectangle,
// and mutter one round every edge of its shape; this asks them for none on `window`, so no dark
// square or halo surrounds the figure.
void AskForNoShadow(Display* display, const Atoms& atoms, Window window);

// The top-level window that holds `window`: itself, or the frame a window manager put it in;
// 0 where `window` is gone.
Window TopLevelOf(Display* display, Window window);

// Asks for no shadow on the frame a window manager puts the window in, once per frame: a
// compositor looks for the hint on the window it draws, which is then the frame.
class FrameHinter {
 public:
  FrameHinter(Display* display, const Atoms& atoms, Window window)
      : display_(display), atoms_(atoms), window_(window) {}
  // Called when the window has been reparented.
  void Check();

 private:
  Display* display_;
  const Atoms& atoms_;
  Window window_;
  Window hinted_ = 0;
};

// True while a window manager looks after `window`: it sets WM_STATE on the windows it
// manages, and unmaps them itself to minimise them.
bool Managed(Display* display, Window window, const Atoms& atoms);

}  // namespace yokudeki
