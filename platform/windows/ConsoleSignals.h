#pragma once

// Ctrl+C, Ctrl+Break or the console closing end the window the way SIGINT, SIGTERM and SIGHUP
// do on Linux: the window closes, and the program ends by that signal.

#include "base/windows/Win32.h"

namespace yokudeki {

// The thread message a console event becomes; its wParam is the signal number.
inline constexpr UINT kConsoleSignal = WM_APP + 1;

class ConsoleSignals {
 public:
  // Posts console events to the calling thread's message queue from now on.
  ConsoleSignals();
  ~ConsoleSignals();
  ConsoleSignals(const ConsoleSignals&) = delete;
  ConsoleSignals& operator=(const ConsoleSignals&) = delete;
};

}  // namespace yokudeki
