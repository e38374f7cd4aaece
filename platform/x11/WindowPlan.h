#pragma once

// How and where the window is to be shown, as the display tells it: the way its white lets the
// desktop through, its place and scale on the monitor it belongs on, and the visual it is made
// with. Only asks the server; makes nothing there but, for a 32-bit window, its colormap.

#include <X11/Xlib.h>

#include <optional>

#include "platform/WindowPolicy.h"
#include "platform/x11/Atoms.h"
#include "platform/x11/RenderTarget.h"

namespace yokudeki {

struct WindowPlan {
  TransparencyChoice choice;
  WindowPlace place;
  Surface surface;
};

// The plan for a window of `width` × `height` picture pixels, with the transparency and scale
// the user asked for (`scale` unset: the screen's).
WindowPlan PlanWindow(Display* display, int screen, const Atoms& atoms, int width, int height,
                      Transparency transparency, std::optional<int> scale);

}  // namespace yokudeki
