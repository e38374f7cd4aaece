#pragma once

// What the desktop offers the window: the primary monitor, and whether the screen is composed.

#include "platform/WindowPolicy.h"

namespace yokudeki {

// The primary monitor's work area (the part the taskbar leaves free) and density.
struct PrimaryMonitor {
  ScreenRect work_area;
  double dpi = 96;
};
PrimaryMonitor ReadPrimaryMonitor();

// True where the desktop window manager composes the screen.
bool Composed();

}  // namespace yokudeki
