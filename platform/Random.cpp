#include "platform/Random.h"

namespace yokudeki {

// SplitMix64: one 64-bit word of state, and every seed, even 0 or 1, gives well-mixed output
// from its first draw, which matters here since each seed is used for only one or two draws.
std::uint64_t Random::Next() {
  state_ += 0x9E3779B97F4A7C15u;
  std::uint64_t z = state_;
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9u;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBu;
  return z ^ (z >> 31);
}

int Random::DrawBelow(int n) {
  if (n < 1) return 0;
  const auto range = static_cast<std::uint64_t>(n);
  // Draws below this bound would make the low values a little more likely; draw again.
  const std::uint64_t bound = -range % range;
  std::uint64_t value;
  do {
    value = Next();
  } while (value < bound);
  return static_cast<int>(value % range);
}

}  // namespace yokudeki
