#pragma once

// A shaped window takes no clicks outside its shape, so an input-only window covers the square
// and is kept right above the picture's window in the stacking order: a click anywhere in the
// square, see-through parts included, reaches the program, and a window stacked above the
// picture still gets its own clicks.

#include <X11/Xlib.h>

#include "platform/WindowPolicy.h"
#include "platform/x11/Atoms.h"

namespace yokudeki {

class InputCatcher {
 public:
  // Makes the catcher over `where` for `picture`, not yet shown, and asks to hear of every
  // change among the top-level windows, which it must follow.
  InputCatcher(Display* display, int screen, const Atoms& atoms, Window picture, ScreenRect where);

  // Shows it on top, as the picture goes up, so that the first click counts however soon.
  void MapRaised() { XMapRaised(display_, catcher_); }
  void Unmap() { XUnmapWindow(display_, catcher_); }

  // Keeps the catcher over the picture's window after `event`, a change among the top-level
  // windows or of the picture's own: at its place on the screen, right above it (or above the
  // frame a window manager put it in), mapped while the picture's window is.
  void Follow(const XEvent& event);

 private:
  void FollowNow(const XEvent& event);

  Display* display_;
  Window picture_;
  Window catcher_ = 0;
};

}  // namespace yokudeki
