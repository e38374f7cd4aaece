#pragma once

#include <X11/Xlib.h>

#include <vector>

#include "base/Bitmap.h"

namespace yokudeki {

// Gives `window` the icons task bars and window switchers show (_NET_WM_ICON): for each icon
// its width, its height and its pixels as ARGB, white transparent, each in a long as Xlib
// passes 32-bit items.
void SetIconProperty(Display* display, Window window, Atom net_wm_icon,
                     const std::vector<Bitmap>& icons);

}  // namespace yokudeki
