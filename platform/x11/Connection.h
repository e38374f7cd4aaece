#pragma once

#include <X11/Xlib.h>

#include "base/Result.h"

namespace yokudeki {

// Connects to the display DISPLAY names, which must have the RENDER extension; X errors are
// caught from then on (platform/x11/XErrors.h). Why not, in the user's language, where it
// cannot.
Result<Display*> OpenDisplay();

}  // namespace yokudeki
