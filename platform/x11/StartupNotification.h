#pragma once

// Startup notification: a launcher that shows a busy cursor until the program appears names
// the launch in DESKTOP_STARTUP_ID, and the program says when it has shown itself.

#include <X11/Xlib.h>

#include <string>

#include "platform/x11/Atoms.h"

namespace yokudeki {

// The launch's id, taken out of the environment: it is ours alone, not for programs we might
// start. Empty when there is none.
std::string TakeStartupId();

// Tells the launcher that the launch `id` has shown its window: the message "remove: ID=…" to
// the root window, in pieces of 20 bytes, the first of type _NET_STARTUP_INFO_BEGIN, the
// terminating NUL included.
void EndStartup(Display* display, Window window, const Atoms& atoms, const std::string& id);

}  // namespace yokudeki
