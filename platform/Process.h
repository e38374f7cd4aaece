#pragma once

// What the program needs of its process before it does anything else.

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "base/Result.h"

namespace yokudeki {

// Makes sure descriptors 0, 1 and 2 are open, on /dev/null where they were closed, so that no
// file or connection opened later takes one of their numbers and gets the program's messages
// or output written into it; reading or writing one that was closed still fails with "Bad file
// descriptor", as it would have. On Windows a program with a window of its own starts without a
// console: it writes to the console of the command line that started it, if there is one.
// Standard output and error take bytes as they are on every platform (no newline translation).
// On Linux a write past the file-size limit (ulimit -f) fails with "File too large" instead of
// ending the program, so that it can say so and take away what it had begun to write.
void PrepareProcess();

// The command-line arguments after the program's name, in UTF-8. Windows hands them over in
// UTF-16, so that any file name comes through.
std::vector<std::string> ProgramArguments(int argc, char** argv);

// Writes UTF-8 `text` to `stream` (standard output or error) and flushes it; fails, with the
// system's words, when it cannot be written. On Windows a console is given the text in UTF-16,
// whatever its code page; a file or a pipe gets it in the console's output code page (without a
// console, the system's OEM one), as every console program writes it and type, more and
// findstr read it. A program started with neither (from Explorer, a shortcut or the Run box)
// shows standard output in an information box with its icon, and standard error in an error
// box.
[[nodiscard]] Outcome WriteText(std::FILE* stream, std::string_view text);

// Writes a warning, UTF-8, to standard error as WriteText does; but a Windows program started
// without a console or a redirection sends it to the system's debug output instead of a box, so
// that nothing holds the picture back for what is only a warning.
void WriteWarning(std::string_view text);

// True when `descriptor` (0, 1 or 2 on Windows) is a terminal or console.
bool IsTerminal(int descriptor);

// True when `path` names the console itself (on Windows CON, CONOUT$ or CONIN$, in any case
// and with any extension); a terminal's name on Linux is an ordinary path.
bool NamesTheConsole(std::string_view path);

// Writes all of `bytes` to the open `descriptor` as it is, where it stands (no newline
// translation); fails with the system's words.
[[nodiscard]] Outcome WriteToDescriptor(int descriptor, std::string_view bytes);

// Where the program keeps what it keeps between runs: its own `folder` in the user's cache folder
// ($XDG_CACHE_HOME, or ~/.cache), and the user's `home` ($HOME), from which on every folder
// above it is checked (see PrivateFolder.h). Empty where neither names an absolute path.
struct CachePlace {
  std::string folder;
  std::string home;
};
CachePlace UserCachePlace();

}  // namespace yokudeki
