#pragma once

// The figures' arithmetic: 80-bit extended intermediates (long double on x86-64), rounding to
// the nearest integer with exact halves to the even neighbour. Integer division in C++
// truncates toward zero, which is what the figures want from div.

#include <cmath>

namespace yokudeki {

using Extended = long double;

// The extended value nearest to π.
inline constexpr Extended kPi = 0xc.90fdaa22168c235p-2L;

// Rounds to the nearest integer, exact halves to the even one: the default rounding mode,
// which the program never changes.
inline int Round(Extended value) { return static_cast<int>(std::lrint(value)); }

}  // namespace yokudeki
