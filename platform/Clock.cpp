#include "Clock.h"

#include <ctime>

std::int64_t SystemClock::MillisecondsOfDay() const {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  // Unix time has no leap seconds, so every day is exactly 86,400 of its seconds long.
  const std::int64_t milliseconds = std::int64_t{now.tv_sec} * 1000 + now.tv_nsec / 1'000'000;
  return milliseconds % kMillisecondsPerDay;
}
