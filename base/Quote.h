#pragma once

#include <string>
#include <string_view>

// `text` in single quotes, fit to echo on a terminal: control characters, quotes, backslashes
// and bytes that are not UTF-8 are escaped as \xNN, and a text longer than 200 characters is
// cut, ending in "...".
std::string Quoted(std::string_view text);
