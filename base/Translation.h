#pragma once

// Messages in the user's language. Every text a user may read goes through _() where it is
// used; xgettext collects them into po/yokudeki.pot. On Linux gettext finds the translations;
// on Windows the same catalogues, compiled from po/ at build time, are resources of the
// program.

#include <string>

namespace yokudeki {

#if defined(_WIN32)
// `message` in the user's language: Japanese where LANGUAGE begins with "ja" or, without
// LANGUAGE, where Windows speaks Japanese to the user; else `message` itself.
const char* Translate(const char* message);
#define _(text) ::yokudeki::Translate(text)
#elif __has_include(<libintl.h>)
// `message` in the user's language, through gettext, once SetUpTranslation has been called.
const char* Translate(const char* message);
#define _(text) ::yokudeki::Translate(text)
#else
#define _(text) (text)
#endif
// Marks `text` for translation where it is written down, as in a table; _() translates it
// where it is shown.
#define N_(text) text

// Messages are to be in the user's language, taken from the environment (LANGUAGE, LC_ALL,
// LC_MESSAGES, LANG), with our translations found in ../share/locale beside the program, so a
// build tree and a relocated install speak the same, else where the install put them. The
// locale is loaded when the first message is made (PrepareMessages), so a run that has nothing
// to say never loads it. Without this call messages stay as they are written.
void SetUpTranslation();

// Loads the user's locale now, if SetUpTranslation asked for it and it is not loaded yet:
// called before making any text for the user that the locale decides, such as the system's
// words for an error or a name quoted in the locale's encoding. _() calls it itself.
void PrepareMessages();

// printf into a string. A translation may reorder the values: "%2$s … %1$s".
std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace yokudeki
