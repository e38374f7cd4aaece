#include "platform/x11/WindowPlan.h"

#include <X11/extensions/shape.h>

#include <cstdlib>

#include "platform/x11/Monitors.h"

namespace yokudeki {

namespace {

// What the display tells about how its windows can show the desktop through them.
DisplayFacts FactsOf(Display* display, const Atoms& atoms, const Monitors& monitors,
                     Visual* argb_visual) {
  int shape_event, shape_error;
  return {
      // A compositing manager owns that selection while it runs; a Wayland compositor
      // composites every window, owner or not.
      .composited = monitors.xwayland || XGetSelectionOwner(display, atoms.compositor) != None,
      .alpha_windows = argb_visual != nullptr,
      // Under XWayland the white of a shaped window shows black, not the desktop.
      .shapes = !monitors.xwayland && XShapeQueryExtension(display, &shape_event, &shape_error),
      .keyed_white = monitors.xwayland ? KeyedWhite::kBlack : KeyedWhite::kSnapshot,
  };
}

}  // namespace

WindowPlan PlanWindow(Display* display, int screen, const Atoms& atoms, int width, int height,
                      Transparency transparency, std::optional<int> scale) {
  Visual* argb_visual = FindArgbVisual(display, screen);
  const Monitors monitors = ReadMonitors(display, screen);
  const TransparencyChoice choice =
      ChooseTransparency(transparency, FactsOf(display, atoms, monitors, argb_visual));
  const ScreenRect area = WorkArea(display, screen, atoms, monitors.chosen);
  const WindowPlace place = PlaceWindow(
      width, height, {scale, DesktopScale(std::getenv("GDK_SCALE")), ScreenDpi(display)}, area);
  const Surface surface =
      SurfaceFor(display, screen, choice.mode == Transparency::kAlpha ? argb_visual : nullptr);
  return {choice, place, surface};
}

}  // namespace yokudeki
