#pragma once

// UTF-8, the program's own encoding, and UTF-16, Windows' encoding, into each other. Malformed
// input comes out with U+FFFD in place of what could not be read.

#include <cstdint>
#include <string>
#include <string_view>

std::wstring ToUtf16(std::string_view text);
std::string ToUtf8(std::wstring_view text);

// The system's words for a Windows error code, on one line without its closing full stop.
std::string SystemMessage(std::uint32_t error);
