#pragma once

#include <cstdint>

namespace yokudeki {

inline constexpr std::int64_t kMillisecondsPerDay = 86'400'000;

// The time of day as the program sees it.
class Clock {
 public:
  virtual ~Clock() = default;
  // Milliseconds since midnight UTC: 0 .. 86,399,999.
  virtual std::int64_t MillisecondsOfDay() const = 0;
};

// The system's clock.
class SystemClock final : public Clock {
 public:
  std::int64_t MillisecondsOfDay() const override;
};

// A clock that always shows the same moment.
class FixedClock final : public Clock {
 public:
  explicit FixedClock(std::int64_t milliseconds_of_day) : milliseconds_(milliseconds_of_day) {}
  std::int64_t MillisecondsOfDay() const override { return milliseconds_; }

 private:
  std::int64_t milliseconds_;
};

}  // namespace yokudeki
