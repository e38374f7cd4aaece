#pragma once

// UTF-8, the program's own encoding, and UTF-16, Windows' encoding, into each other. Malformed
// input comes out with U+FFFD in place of what could not be read.

#include <string>
#include <string_view>

std::wstring ToUtf16(std::string_view text);
std::string ToUtf8(std::wstring_view text);
