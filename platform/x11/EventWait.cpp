#include "platform/x11/EventWait.h"

#include <poll.h>

#include <algorithm>

namespace yokudeki {

namespace {

// After this long without an event the program is idle.
constexpr std::chrono::milliseconds kIdle{100};

}  // namespace

Woken WaitForEvents(int connection, int signals, pollfd bus,
                    std::optional<std::chrono::steady_clock::time_point> deadline, bool idle_work) {
  for (;;) {
    int wait = -1;  // milliseconds; forever without a deadline
    if (deadline) {
      const auto left = std::chrono::ceil<std::chrono::milliseconds>(
          *deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0) return {Woken::Why::kTimeout};
      wait = static_cast<int>(std::min<std::chrono::milliseconds::rep>(left.count(), 1'000'000));
    }
    // Where the deadline comes first, waiting out to it is not being idle.
    const bool until_idle = idle_work && (wait < 0 || wait >= kIdle.count());
    if (until_idle) wait = static_cast<int>(kIdle.count());
    pollfd waiting[] = {{connection, POLLIN, 0}, {signals, POLLIN, 0}, {bus.fd, bus.events, 0}};
    const int ready = poll(waiting, 3, wait);
    if (ready < 0) continue;  // a signal outside the signal descriptor's set: wait again
    if (ready == 0) {
      if (until_idle) return {Woken::Why::kIdle};
      continue;  // the deadline, checked above
    }
    return {Woken::Why::kReady, waiting[0].revents, (waiting[1].revents & POLLIN) != 0,
            waiting[2].revents};
  }
}

}  // namespace yokudeki
