#include "base/Quote.h"

#include <algorithm>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <cwctype>

#if __has_include(<langinfo.h>)
#include <langinfo.h>
#endif

#include "base/Translation.h"

namespace yokudeki {

namespace {

constexpr std::size_t kLongest = 200;  // characters shown before the cut

void Escape(std::string& quoted, unsigned char byte) {
  char escaped[5];
  std::snprintf(escaped, sizeof escaped, "\\x%02X", byte);
  quoted += escaped;
}

// A byte that shows as itself: printable ASCII but the quote and, except on Windows, where
// it separates the folders of every path, the backslash.
bool Plain(unsigned char byte) {
#ifdef _WIN32
  constexpr bool kBackslashPlain = true;
#else
  constexpr bool kBackslashPlain = false;
#endif
  return byte >= 0x20 && byte < 0x7F && byte != '\'' && (byte != '\\' || kBackslashPlain);
}

// The length of a well-formed UTF-8 sequence starting at `at`, or 0.
std::size_t Utf8Length(std::string_view text, std::size_t at) {
  const auto byte = static_cast<unsigned char>(text[at]);
  std::size_t length = byte < 0x80                   ? 1
                       : byte >= 0xC2 && byte < 0xE0 ? 2
                       : byte >= 0xE0 && byte < 0xF0 ? 3
                       : byte >= 0xF0 && byte < 0xF5 ? 4
                                                     : 0;
  if (length > 1 &&
      (at + length > text.size() || !std::all_of(text.begin() + at + 1, text.begin() + at + length,
                                                 [](char c) { return (c & 0xC0) == 0x80; }))) {
    length = 0;
  }
  return length;
}

// True for a character of the UTF-8 `sequence` that changes how the rest of a line reads
// without showing itself: a C1 control such as U+0085 (a line break to some terminals), or one
// of the bidirectional controls (U+061C, U+200E, U+200F, U+202A to U+202E, U+2066 to U+2069),
// which can make a name read backwards or pull the words after it into it; the line and
// paragraph separators (U+2028, U+2029), which break a line where a reader expects none; and
// the byte-order mark (U+FEFF), which shows as nothing.
bool Hidden(std::string_view sequence) {
  const auto byte = [&](std::size_t at) { return static_cast<unsigned char>(sequence[at]); };
  char32_t code = 0;
  if (sequence.size() == 2) code = (byte(0) & 0x1Fu) << 6 | (byte(1) & 0x3Fu);
  if (sequence.size() == 3)
    code = (byte(0) & 0x0Fu) << 12 | (byte(1) & 0x3Fu) << 6 | (byte(2) & 0x3Fu);
  return (code >= 0x80 && code <= 0x9F) || code == 0x061C || code == 0x200E || code == 0x200F ||
         (code >= 0x202A && code <= 0x202E) || (code >= 0x2066 && code <= 0x2069) ||
         code == 0x2028 || code == 0x2029 || code == 0xFEFF;
}

// True when messages go out in another multibyte encoding than UTF-8 (EUC-JP, say), in which
// a name is shown as the user's terminal reads it. UTF-8 and the C locale's ASCII take names
// as UTF-8, the encoding of file names almost everywhere.
bool LocaleEncoding() {
#if __has_include(<langinfo.h>)
  const char* codeset = nl_langinfo(CODESET);
  return MB_CUR_MAX > 1 && std::strcmp(codeset, "UTF-8") != 0;
#else
  return false;
#endif
}

// The length of a printable character of the locale's encoding starting at `at`, or 0.
std::size_t LocaleLength(std::string_view text, std::size_t at) {
  std::mbstate_t state{};
  wchar_t character = 0;
  const std::size_t length = std::mbrtowc(&character, text.data() + at, text.size() - at, &state);
  if (length == 0 || length > text.size() - at || !std::iswprint(static_cast<wint_t>(character))) {
    return 0;
  }
  return length;
}

}  // namespace

std::string Quoted(std::string_view text) {
  std::string quoted(1, '\'');
  quoted += Escaped(text);
  quoted += '\'';
  return quoted;
}

std::string Escaped(std::string_view text) {
  PrepareMessages();
  const bool locale = LocaleEncoding();
  std::string quoted;
  std::size_t shown = 0;
  for (std::size_t at = 0; at < text.size(); ++shown) {
    if (shown == kLongest) {
      quoted += "...";
      break;
    }
    const auto byte = static_cast<unsigned char>(text[at]);
    const std::size_t length = locale ? LocaleLength(text, at) : Utf8Length(text, at);
    const std::string_view character = text.substr(at, std::max<std::size_t>(length, 1));
    at += character.size();
    if (length > 1 && (locale || !Hidden(character))) {
      quoted.append(character);
    } else if (length <= 1 && Plain(byte)) {
      quoted += static_cast<char>(byte);
    } else {
      for (const char escaped : character) Escape(quoted, static_cast<unsigned char>(escaped));
    }
  }
  return quoted;
}

}  // namespace yokudeki
