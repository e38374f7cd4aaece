#include "platform/Clock.h"

#include <chrono>

namespace yokudeki {

std::int64_t SystemClock::MillisecondsOfDay() const {
  // The system clock counts no leap seconds, so every day is exactly 86,400 of its seconds
  // long.
  const auto now = std::chrono::system_clock::now().time_since_epoch();
  const std::int64_t milliseconds =
      std::chrono::duration_cast<std::chrono::milliseconds>(now).count();
  return milliseconds % kMillisecondsPerDay;
}

}  // namespace yokudeki
