#pragma once

// The signals that ask the program to stop, and the one rule every part that catches them
// follows.

#include <array>
#include <csignal>

namespace yokudeki {

// Ctrl+C, a polite kill, and the terminal going away.
inline constexpr std::array<int, 3> kStopSignals = {SIGINT, SIGTERM, SIGHUP};

// True when `signal` is ignored now, as it is for the whole run when the program was started
// with it ignored (nohup, a script's background job). Such a signal stays ignored: catching
// it, or blocking it to read it from a signalfd, would make it end the program after all.
bool IgnoredSignal(int signal);

}  // namespace yokudeki
