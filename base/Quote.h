#pragma once

#include <string>
#include <string_view>

namespace yokudeki {

// `text` in single quotes, fit to echo on a terminal: control characters (C1, the
// bidirectional controls, the line and paragraph separators and the byte-order mark too), quotes,
// backslashes (except on Windows, where they are part of every path) and bytes that are not
// characters are escaped as \xNN, byte by byte, and a text longer than 200 characters is cut,
// ending in "...". Characters are read as UTF-8, or, where messages go out in another multibyte
// encoding (a ja_JP.eucJP locale), in that encoding, as the user's terminal reads them.
std::string Quoted(std::string_view text);

// The same text escaped as Quoted escapes it, without the quotes: for a message that sets a name
// off in its own way ("%s", 「%s」), such as a font's family name.
std::string Escaped(std::string_view text);

}  // namespace yokudeki
