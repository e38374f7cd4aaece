#pragma once

// How the window's loop waits once it has handled every event it had: for the X connection, a
// stop signal, the accessibility bus or the end of its time, and, while idle work is pending, for a
// moment without any of them.

#include <poll.h>

#include <chrono>
#include <optional>

namespace yokudeki {

struct Woken {
  enum class Why {
    kReady,    // the connection or the signal descriptor has something, as below
    kIdle,     // idle work was pending, and nothing came for a moment
    kTimeout,  // the deadline has passed
  };
  Why why = Why::kReady;
  short connection = 0;  // the connection's poll events
  bool signal = false;   // the signal descriptor is readable
  short bus = 0;         // the bus descriptor's poll events
};

// Waits on the descriptors `connection` and `signals`, and on `bus` for its events (its
// descriptor -1 for none), until one is ready, `deadline` (if any) has passed, or, with
// `idle_work`, 100 ms have gone by without any.
Woken WaitForEvents(int connection, int signals, pollfd bus,
                    std::optional<std::chrono::steady_clock::time_point> deadline, bool idle_work);

}  // namespace yokudeki
