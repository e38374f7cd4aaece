#pragma once

#include <cstdint>

#include "platform/Clock.h"

namespace yokudeki {

// The program's pseudo-random generator: one state, re-seeded from the clock.
class Random {
 public:
  // The next value below n (n >= 1): 0 .. n-1, each equally likely. 0 for n < 1.
  int DrawBelow(int n);
  void Seed(std::uint64_t seed) { state_ = seed; }
  // Seeds with the clock's milliseconds of the day, so that the same moment of any day gives
  // the same draws.
  void SeedFrom(const Clock& clock) { Seed(static_cast<std::uint64_t>(clock.MillisecondsOfDay())); }

 private:
  std::uint64_t Next();

  std::uint64_t state_ = 0;
};

}  // namespace yokudeki
