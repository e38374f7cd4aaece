#include "platform/windows/ConsoleSignals.h"

#include <csignal>

namespace yokudeki {

namespace {

// The thread the window runs on: global, since Windows calls the console handler on a thread
// of its own with nothing of ours to hand it.
DWORD main_thread = 0;

BOOL WINAPI ConsoleSignal(DWORD event) {
  const int signal = event == CTRL_C_EVENT       ? SIGINT
                     : event == CTRL_BREAK_EVENT ? SIGBREAK
                                                 : SIGTERM;
  return PostThreadMessageW(main_thread, kConsoleSignal, signal, 0);
}

}  // namespace

ConsoleSignals::ConsoleSignals() {
  main_thread = GetCurrentThreadId();
  SetConsoleCtrlHandler(ConsoleSignal, TRUE);
}

ConsoleSignals::~ConsoleSignals() { SetConsoleCtrlHandler(ConsoleSignal, FALSE); }

}  // namespace yokudeki
