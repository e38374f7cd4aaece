#pragma once

#include <string>

#include "Options.h"
#include "Unit5.h"

// How showing the form ended.
struct WindowResult {
  std::string error;  // why the window could not be shown or kept; empty if it closed
  int signal = 0;     // the signal (SIGINT, SIGTERM, SIGHUP) that ended it, or 0
};

// Shows the form in a window of its own until the form closes: a click on the picture, Esc,
// or the window manager's close request. The window has no frame and no title bar, is
// centred on the primary monitor, and shows the picture without its white ground, so the
// desktop stays visible there. The form is activated once, as the window is first shown and
// before its first paint; its Caption becomes the window's title.
// A lost connection to the X server ends the program at once with exit status 1.
WindowResult ShowForm(TForm5& form, Transparency transparency);
