#pragma once

#include <string>
#include <string_view>

// `text` in single quotes, fit to echo on a terminal: control characters (C1 and the
// bidirectional controls too), quotes, backslashes (except on Windows, where they are part of
// every path) and bytes that are not characters are escaped as \xNN, byte by byte, and a text
// longer than 200 characters is cut, ending in "...". Characters are read as UTF-8, or, where
// messages go out in another multibyte encoding (a ja_JP.eucJP locale), in that encoding, as the
// user's terminal reads them.
std::string Quoted(std::string_view text);
