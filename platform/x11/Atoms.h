#pragma once

#include <X11/Xlib.h>

namespace yokudeki {

// Every atom the window uses, interned in one round trip.
struct Atoms {
  Atom net_wm_name, utf8_string, motif_wm_hints, wm_delete_window, net_wm_pid, wm_state,
      compton_shadow, net_wm_icon, net_startup_id, startup_info_begin, startup_info, net_workarea,
      net_current_desktop, gtk_frame_extents, compositor, window_manager;

  // `screen` names the compositing manager's selection, _NET_WM_CM_S<screen>, and the window
  // manager's, WM_S<screen>.
  static Atoms Intern(Display* display, int screen);
};

}  // namespace yokudeki
