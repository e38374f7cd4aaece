#include "platform/x11/Atoms.h"

#include <string>

namespace yokudeki {

Atoms Atoms::Intern(Display* display, int screen) {
  const std::string compositor = "_NET_WM_CM_S" + std::to_string(screen);
  const std::string window_manager = "WM_S" + std::to_string(screen);
  Atoms atoms{};
  const struct {
    const char* name;
    Atom* member;
  } table[] = {
      {"_NET_WM_NAME", &atoms.net_wm_name},
      {"UTF8_STRING", &atoms.utf8_string},
      {"_MOTIF_WM_HINTS", &atoms.motif_wm_hints},
      {"WM_DELETE_WINDOW", &atoms.wm_delete_window},
      {"_NET_WM_PID", &atoms.net_wm_pid},
      {"WM_STATE", &atoms.wm_state},
      {"_COMPTON_SHADOW", &atoms.compton_shadow},
      {"_NET_WM_ICON", &atoms.net_wm_icon},
      {"_NET_STARTUP_ID", &atoms.net_startup_id},
      {"_NET_STARTUP_INFO_BEGIN", &atoms.startup_info_begin},
      {"_NET_STARTUP_INFO", &atoms.startup_info},
      {"_NET_WORKAREA", &atoms.net_workarea},
      {"_NET_CURRENT_DESKTOP", &atoms.net_current_desktop},
      {"_GTK_FRAME_EXTENTS", &atoms.gtk_frame_extents},
      {compositor.c_str(), &atoms.compositor},
      {window_manager.c_str(), &atoms.window_manager},
      // For Xlib, which asks for these itself when it sets the window manager's hints: asked for
      // here with the others, and so remembered, they cost no round trip of their own.
      {"WM_PROTOCOLS", nullptr},
      {"WM_LOCALE_NAME", nullptr},
  };
  constexpr int kCount = sizeof table / sizeof table[0];
  const char* names[kCount];
  for (int i = 0; i < kCount; ++i) names[i] = table[i].name;
  Atom interned[kCount];
  XInternAtoms(display, const_cast<char**>(names), kCount, False, interned);
  for (int i = 0; i < kCount; ++i) {
    if (table[i].member) *table[i].member = interned[i];
  }
  return atoms;
}

}  // namespace yokudeki
