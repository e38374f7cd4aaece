// Translations on Windows: the GNU message catalogue (.mo) that msgfmt compiles from po/ja.po,
// built into the program as the resource YOKUDEKI_JA, looked up as gettext would.

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "base/Translation.h"
#include "base/windows/Unicode.h"
#include "base/windows/Win32.h"

namespace yokudeki {

namespace {

// The catalogue's bytes, or empty: the program's own resource, or none (a test program).
std::string_view JapaneseCatalogue() {
  const HMODULE program = GetModuleHandleW(nullptr);
  const HRSRC found = FindResourceW(program, L"YOKUDEKI_JA", MAKEINTRESOURCEW(10));  // RT_RCDATA
  if (!found) return {};
  const HGLOBAL loaded = LoadResource(program, found);
  const void* bytes = loaded ? LockResource(loaded) : nullptr;
  if (!bytes) return {};
  return {static_cast<const char*>(bytes), SizeofResource(program, found)};
}

// True when standard output or error goes to a file or a pipe, which takes text in the
// console's code page, and that code page cannot hold the Japanese messages: 437, 850 or 1252,
// say, where they would come out as question marks. A console takes any text, and so does a box.
bool OutputCannotCarryJapanese() {
  // Characters of every kind the Japanese messages use: kana, kanji, their punctuation.
  constexpr std::string_view kSample = "よくできました、漢字「」（）。ー";
  for (const DWORD which : {STD_OUTPUT_HANDLE, STD_ERROR_HANDLE}) {
    const HANDLE handle = GetStdHandle(which);
    DWORD mode = 0;
    if (handle == nullptr || handle == INVALID_HANDLE_VALUE || GetConsoleMode(handle, &mode)) {
      continue;
    }
    const DWORD type = GetFileType(handle);
    if ((type == FILE_TYPE_DISK || type == FILE_TYPE_PIPE) &&
        !CodePageHolds(OutputCodePage(), kSample)) {
      return true;
    }
  }
  return false;
}

// True when the user is to read Japanese, and can where the messages go.
bool Japanese() {
  bool chosen = PRIMARYLANGID(GetUserDefaultUILanguage()) == LANG_JAPANESE;
  if (const char* language = std::getenv("LANGUAGE"); language && *language) {
    chosen = std::string_view(language).starts_with("ja");
  }
  return chosen && !OutputCannotCarryJapanese();
}

// A .mo file: a magic number, the number of messages, and two tables of (length, offset), of
// the original texts (sorted) and of their translations.
class Catalogue {
 public:
  explicit Catalogue(std::string_view file) : file_(file) {
    if (file_.size() < 28 || Word(0) != 0x950412de) file_ = {};
  }

  const char* Find(const char* message) const {
    if (file_.empty()) return message;
    const std::uint32_t count = Word(8), originals = Word(12), translations = Word(16);
    std::uint32_t low = 0, high = count;
    while (low < high) {
      const std::uint32_t middle = low + (high - low) / 2;
      const char* original = String(originals + 8 * middle);
      if (!original) return message;
      const int order = std::strcmp(message, original);
      if (order == 0) {
        const char* translation = String(translations + 8 * middle);
        return translation && *translation ? translation : message;
      }
      if (order < 0) {
        high = middle;
      } else {
        low = middle + 1;
      }
    }
    return message;
  }

 private:
  std::uint32_t Word(std::size_t at) const {
    if (at + 4 > file_.size()) return 0;
    std::uint32_t word;
    std::memcpy(&word, file_.data() + at, 4);
    return word;
  }
  // The string a (length, offset) entry at `at` names, if it lies within the file.
  const char* String(std::size_t at) const {
    const std::uint32_t length = Word(at), offset = Word(at + 4);
    if (std::size_t{offset} + length >= file_.size()) return nullptr;
    return file_.data() + offset;
  }

  std::string_view file_;
};

}  // namespace

bool MessagesInJapanese() {
  // Decided once: every message of the run speaks one language.
  static const bool japanese = Japanese();
  return japanese;
}

const char* Translate(const char* message) {
  static const Catalogue catalogue(MessagesInJapanese() ? JapaneseCatalogue() : std::string_view{});
  return catalogue.Find(message);
}

}  // namespace yokudeki
