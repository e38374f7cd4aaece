#pragma once

#include <X11/Xlib.h>

#include <optional>
#include <utility>

#include "platform/WindowPolicy.h"

namespace yokudeki {

// Puts the window back where it was asked to be, once, after a window manager placed it. Window
// managers place a new window's frame at the asked position, which for a window without
// decorations is the window's own; one that keeps room for decorations it does not draw (i3)
// moves the picture off centre, and a move asked for now puts it back. Done once, so as not to
// fight anyone.
class PlaceKeeper {
 public:
  PlaceKeeper(Display* display, Window window, ScreenRect place)
      : display_(display), window_(window), place_(place) {}
  // Called as the window's structure changes; acts the first time the window is viewable.
  void Check();
  // True once the window has been placed and is where it was asked to be (a round trip).
  bool Settled();

 private:
  // Where the window is on the screen, if it is shown.
  std::optional<std::pair<int, int>> ShownAt();

  Display* display_;
  Window window_;
  ScreenRect place_;
  bool done_ = false;
};

}  // namespace yokudeki
