#pragma once

// Text as a message bus carries it: UTF-8, well formed. libdbus ends the program on a string
// that is not, so nothing goes onto the bus without passing here.

#include <string>
#include <string_view>

namespace yokudeki {

// `text` with every byte that does not begin a well-formed UTF-8 character (an overlong form,
// a surrogate, past U+10FFFF, cut short) replaced by U+FFFD.
std::string WellFormed(std::string_view text);

// `text` in the messages' encoding, the locale's (EUC-JP, say), in UTF-8.
std::string FromMessages(std::string_view text);

}  // namespace yokudeki
