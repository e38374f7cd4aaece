/*
 * Opens the X connection in steps that each end in a message of their own on failure, and hands it
 * over only once the server has answered that it has RENDER.
 */
#include "platform/x11/Connection.h"

#include <X11/extensions/Xrender.h>

#include <cstdlib>

#include "base/Quote.h"
#include "base/Translation.h"
#include "platform/x11/XErrors.h"

namespace yokudeki {

Result<Display*> OpenDisplay() {
  const char* name = std::getenv("DISPLAY");
  if (!name || !*name) {
    return Failure{
        _("no display: DISPLAY is not set (use --output FILE.png to save the picture instead)")};
  }
  CatchXErrors();
  Display* display = XOpenDisplay(nullptr);
  if (!display) return Failure{Format(_("cannot open display %s"), Quoted(name).c_str())};
  int render_event, render_error;
  if (!XRenderQueryExtension(display, &render_event, &render_error)) {
    // The caller gets only a message on this path, so the connection must be closed here.
    XCloseDisplay(display);
    return Failure{_("the X server lacks the RENDER extension")};
  }
  return display;
}

}  // namespace yokudeki
