#include "Translation.h"

#include <clocale>
#include <cstdarg>
#include <cstdio>
#include <filesystem>
#include <system_error>

void SetUpTranslation() {
#if __has_include(<libintl.h>)
  // Only what messages need: their language, and the character set to print them in. Numbers
  // and the rest keep the C conventions the program's own formats were written for.
  std::setlocale(LC_MESSAGES, "");
  std::setlocale(LC_CTYPE, "");
  namespace fs = std::filesystem;
  std::error_code error;
  const fs::path beside =
      fs::read_symlink("/proc/self/exe", error).parent_path() / YOKUDEKI_LOCALE_DIR_FROM_PROGRAM;
  const bool found = !error && fs::is_directory(beside, error);
  bindtextdomain("yokudeki", found ? beside.c_str() : YOKUDEKI_LOCALE_DIR);
  textdomain("yokudeki");
#endif
}

std::string Format(const char* format, ...) {
  std::va_list values;
  va_start(values, format);
  std::va_list again;
  va_copy(again, values);
  const int length = std::vsnprintf(nullptr, 0, format, values);
  va_end(values);
  std::string text(length > 0 ? length : 0, '\0');
  if (length > 0) std::vsnprintf(text.data(), text.size() + 1, format, again);
  va_end(again);
  return text;
}
