/*
 * Packs the icons one after another into a single array and replaces the window's property with it
 * in one request.
 */
#include "platform/x11/IconProperty.h"

#include <X11/Xatom.h>

namespace yokudeki {

void SetIconProperty(Display* display, Window window, Atom net_wm_icon,
                     const std::vector<Bitmap>& icons) {
  std::vector<long> data;
  for (const Bitmap& icon : icons) {
    data.push_back(icon.Width());
    data.push_back(icon.Height());
    // A 16 by 16 icon takes 2 + 256 = 258 items in all.
    for (TColor color : icon.Pixels()) data.push_back(static_cast<long>(ShownArgb(color)));
  }
  XChangeProperty(display, window, net_wm_icon, XA_CARDINAL, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(data.data()),
                  static_cast<int>(data.size()));
}

}  // namespace yokudeki
