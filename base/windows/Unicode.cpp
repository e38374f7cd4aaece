#include "base/windows/Unicode.h"

#include "base/windows/Win32.h"

namespace yokudeki {

std::wstring ToUtf16(std::string_view text) {
  if (text.empty()) return {};
  const int size = static_cast<int>(text.size());
  const int length = MultiByteToWideChar(CP_UTF8, 0, text.data(), size, nullptr, 0);
  std::wstring wide(length, L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.data(), size, wide.data(), length);
  return wide;
}

std::string ToUtf8(std::wstring_view text) {
  if (text.empty()) return {};
  const int size = static_cast<int>(text.size());
  const int length =
      WideCharToMultiByte(CP_UTF8, 0, text.data(), size, nullptr, 0, nullptr, nullptr);
  std::string narrow(length, '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), size, narrow.data(), length, nullptr, nullptr);
  return narrow;
}

std::string ToCodePage(std::string_view text, unsigned code_page) {
  if (code_page == CP_UTF8 || text.empty()) return std::string(text);
  const std::wstring wide = ToUtf16(text);
  const int size = static_cast<int>(wide.size());
  const int length =
      WideCharToMultiByte(code_page, 0, wide.data(), size, nullptr, 0, nullptr, nullptr);
  if (length <= 0) return std::string(text);  // a code page this system lacks
  std::string bytes(length, '\0');
  WideCharToMultiByte(code_page, 0, wide.data(), size, bytes.data(), length, nullptr, nullptr);
  return bytes;
}

unsigned OutputCodePage() {
  const UINT console = GetConsoleOutputCP();
  return console ? console : GetOEMCP();
}

bool CodePageHolds(unsigned code_page, std::string_view text) {
  // UTF-8 and GB18030 hold everything (and take no question of what they could not).
  if (code_page == CP_UTF8 || code_page == 54936 || text.empty()) return true;
  const std::wstring wide = ToUtf16(text);
  BOOL lost = FALSE;
  const int length = WideCharToMultiByte(code_page, WC_NO_BEST_FIT_CHARS, wide.data(),
                                         static_cast<int>(wide.size()), nullptr, 0, nullptr, &lost);
  return length > 0 && !lost;
}

std::string SystemMessage(std::uint32_t error) {
  // In the language of the message it goes into: English where the messages are English, even
  // on a Japanese Windows whose output's code page cannot carry Japanese; where Windows has no
  // English words for it, its own.
  constexpr DWORD kFlags =
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS;
  const DWORD language = MessagesInJapanese() ? 0 : MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US);
  wchar_t* text = nullptr;
  DWORD length = FormatMessageW(kFlags, nullptr, error, language, reinterpret_cast<wchar_t*>(&text),
                                0, nullptr);
  if (!length && language) {
    length =
        FormatMessageW(kFlags, nullptr, error, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  }
  std::wstring words = length ? std::wstring(text, length) : L"";
  LocalFree(text);
  // Without the closing full stop, Western or Japanese, the words read well inside a sentence.
  while (!words.empty() &&
         (words.back() == L'\n' || words.back() == L'\r' || words.back() == L'.' ||
          words.back() == L'\u3002' || words.back() == L' ')) {
    words.pop_back();
  }
  return words.empty() ? "error " + std::to_string(error) : ToUtf8(words);
}

}  // namespace yokudeki
