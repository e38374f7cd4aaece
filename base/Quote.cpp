#include "Quote.h"

#include <algorithm>
#include <cstdio>

std::string Quoted(std::string_view text) {
  constexpr std::size_t kLongest = 200;  // characters shown before the cut
  std::string quoted = "'";
  std::size_t shown = 0;
  for (std::size_t at = 0; at < text.size(); ++shown) {
    if (shown == kLongest) {
      quoted += "...";
      break;
    }
    const auto byte = static_cast<unsigned char>(text[at]);
    // The length of a well-formed UTF-8 sequence starting here, or 0.
    std::size_t length = byte < 0x80                   ? 1
                         : byte >= 0xC2 && byte < 0xE0 ? 2
                         : byte >= 0xE0 && byte < 0xF0 ? 3
                         : byte >= 0xF0 && byte < 0xF5 ? 4
                                                       : 0;
    if (length > 1 && (at + length > text.size() ||
                       !std::all_of(text.begin() + at + 1, text.begin() + at + length,
                                    [](char c) { return (c & 0xC0) == 0x80; }))) {
      length = 0;
    }
    if (length > 1) {
      quoted.append(text.substr(at, length));
      at += length;
    } else if (byte < 0x20 || byte == 0x7F || byte >= 0x80 || byte == '\'' || byte == '\\') {
      char escaped[5];
      std::snprintf(escaped, sizeof escaped, "\\x%02X", byte);
      quoted += escaped;
      ++at;
    } else {
      quoted += static_cast<char>(byte);
      ++at;
    }
  }
  return quoted + "'";
}
