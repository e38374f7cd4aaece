#pragma once

// UTF-8, the program's own encoding, and UTF-16, Windows' encoding, into each other. Malformed
// input comes out with U+FFFD in place of what could not be read.

#include <cstdint>
#include <string>
#include <string_view>

namespace yokudeki {

std::wstring ToUtf16(std::string_view text);
std::string ToUtf8(std::wstring_view text);

// UTF-8 `text` in the code page `code_page` (the console's, for a file or a pipe a console
// program writes into). A character the code page cannot hold becomes the look-alike Windows
// maps it to where there is one (× as x), else a question mark: the text reads on, nothing
// vanishes.
std::string ToCodePage(std::string_view text, unsigned code_page);

// The code page a console program writes files and pipes in: its console's, or where it has
// none, the one a console of this system starts with.
unsigned OutputCodePage();

// True when the code page `code_page` holds every character of UTF-8 `text` as itself.
bool CodePageHolds(unsigned code_page, std::string_view text);

// The system's words for a Windows error code, on one line without its closing full stop, in
// the language the program's messages are in.
std::string SystemMessage(std::uint32_t error);

// True when the program's messages are in Japanese for this run: the user reads Japanese and
// can where the messages go (base/windows/Catalogue.cpp).
bool MessagesInJapanese();

}  // namespace yokudeki
