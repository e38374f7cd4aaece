#pragma once

#include <string>

#include "Options.h"
#include "Unit5.h"

// Shows the form in a window of its own until it is closed: centred on the primary monitor,
// without frame or title bar, its picture's white ground left out so the desktop shows
// through. Activates the form before the first paint. Returns an empty string when the form
// was closed, else the reason the window could not be shown or kept.
std::string ShowForm(TForm5& form, Transparency transparency);
