#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "base/Quote.h"
#include "base/Result.h"
#include "platform/Window.h"

namespace yokudeki {

struct Options {
  bool help = false;
  bool version = false;
  std::optional<std::string> output;  // --output FILE.png: draw once, save, no window; "-": stdout
  std::optional<std::int64_t> seed;   // --seed MS: this millisecond of the day, not the clock's
  std::optional<int> figure;          // --figure N: draw figure N
  Transparency transparency = Transparency::kAuto;
  std::optional<std::chrono::milliseconds> timeout;  // --timeout SECONDS: close by itself
  std::optional<int> scale;                          // --scale N: N × N screen pixels a pixel
};

// Reads the arguments after the program name the GNU way: long options may be abbreviated
// while the abbreviation is unambiguous and take their value after "=" or as the next
// argument; short ones take it joined or next; "--" ends the options. There are no operands.
// Fails with the one-line reason the command line is wrong.
Result<Options> ParseOptions(std::span<const std::string_view> arguments);

}  // namespace yokudeki
