#pragma once

// Numbers read from text the program was given (an option's value, a field of a file it keeps).

#include <charconv>
#include <concepts>
#include <optional>
#include <string_view>
#include <system_error>

namespace yokudeki {

// The number `text` is, when all of it is one: decimal digits, a minus sign first for a signed
// type, within the type's range; nullopt for anything else (empty, spaces, a plus sign, more
// after the digits, too large).
template <std::integral Number>
std::optional<Number> WholeNumber(std::string_view text) {
  Number value{};
  const char* end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, value);
  if (text.empty() || error != std::errc{} || stop != end) return std::nullopt;
  return value;
}

}  // namespace yokudeki
