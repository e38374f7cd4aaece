#include "base/Translation.h"

#include <clocale>
#include <cstdarg>
#include <cstdio>
#include <mutex>
#include <string>

#if __has_include(<libintl.h>)
#include <libintl.h>
#include <sys/stat.h>

#include "base/linux/PosixFiles.h"
#endif

namespace yokudeki {

namespace {

// Whether the user's language is wanted, and loaded: global as gettext's own locale and domain
// are, which belong to the process, not to any object of ours.
bool wanted = false;
std::once_flag loaded;

void LoadTranslation() {
#if __has_include(<libintl.h>)
  // Only what messages need: their language, and the character set to print them in. Numbers
  // and the rest keep the C conventions the program's own formats were written for.
  std::setlocale(LC_MESSAGES, "");
  std::setlocale(LC_CTYPE, "");
  const std::string beside = BesideProgram(YOKUDEKI_LOCALE_DIR_FROM_PROGRAM);
  struct stat status {};
  const bool found =
      !beside.empty() && stat(beside.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
  bindtextdomain("yokudeki", found ? beside.c_str() : YOKUDEKI_LOCALE_DIR);
  textdomain("yokudeki");
#endif
}

}  // namespace

void SetUpTranslation() { wanted = true; }

void PrepareMessages() {
  if (wanted) std::call_once(loaded, LoadTranslation);
}

#if !defined(_WIN32) && __has_include(<libintl.h>)
const char* Translate(const char* message) {
  PrepareMessages();
  return gettext(message);
}
#endif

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

}  // namespace yokudeki
