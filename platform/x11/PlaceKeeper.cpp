/*
 * Corrects the window's position at most once: Check waits until ShownAt finds it viewable, then
 * compares and moves.
 */
#include "platform/x11/PlaceKeeper.h"

namespace yokudeki {

std::optional<std::pair<int, int>> PlaceKeeper::ShownAt() {
  XWindowAttributes attributes;
  if (!XGetWindowAttributes(display_, window_, &attributes) || attributes.map_state != IsViewable) {
    return std::nullopt;
  }
  int x = 0, y = 0;
  Window child;
  // A reparented window's own x and y are relative to its frame, so the origin is translated to
  // the root.
  XTranslateCoordinates(display_, window_, RootWindow(display_, DefaultScreen(display_)), 0, 0, &x,
                        &y, &child);
  return std::pair(x, y);
}

void PlaceKeeper::Check() {
  if (done_) return;
  const std::optional<std::pair<int, int>> at = ShownAt();
  if (!at) return;
  // Set even where no move is needed, so later moves are left alone.
  done_ = true;
  if (*at != std::pair(place_.x, place_.y)) XMoveWindow(display_, window_, place_.x, place_.y);
}

bool PlaceKeeper::Settled() { return done_ && ShownAt() == std::pair(place_.x, place_.y); }

}  // namespace yokudeki
