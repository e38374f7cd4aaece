#pragma once

// Messages in the user's language. Every text a user may read goes through _() where it is
// used, or is marked with N_() where it is only listed and goes through _() later; xgettext
// collects both into po/yokudeki.pot. Without gettext (on Windows) the program speaks English.

#include <string>

#if __has_include(<libintl.h>)
#include <libintl.h>
#define _(text) gettext(text)
#else
#define _(text) (text)
#endif
#define N_(text) text

// Takes the language from the environment (LANGUAGE, LC_ALL, LC_MESSAGES, LANG) and finds our
// translations: in ../share/locale beside the program, so a build tree and a relocated install
// speak the same, else where the install put them.
void SetUpTranslation();

// printf into a string. A translation may reorder the values: "%2$s … %1$s".
std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
