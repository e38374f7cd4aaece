/*
 * Readies a POSIX process's standard descriptors, copies its arguments, writes text out and finds
 * the cache folder.
 */
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "Process.h"

void OpenStandardStreams() {
  for (int descriptor = 0; descriptor <= 2; ++descriptor) {
    if (fcntl(descriptor, F_GETFD) != -1 || errno != EBADF) continue;
    // open() takes the lowest free number, which is this one.
    const int opened = open("/dev/null", descriptor == 0 ? O_RDONLY : O_WRONLY);
    if (opened != descriptor && opened >= 0) close(opened);
  }
}

std::vector<std::string> ProgramArguments(int argc, char** argv) {
  // With argc 0 both ends are argv, an empty range; skipping a name there would start past the
  // end.
  return std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc);
}

bool WriteText(std::FILE* stream, std::string_view text) {
  // fwrite may only fill the buffer, so a full disk can first show at fflush.
  return std::fwrite(text.data(), 1, text.size(), stream) == text.size() &&
         std::fflush(stream) == 0;
}

bool StandardOutputIsTerminal() { return isatty(STDOUT_FILENO) == 1; }

std::string UserCacheFolder() {
  const char* cache = std::getenv("XDG_CACHE_HOME");
  // A relative or empty value is passed over: "cache" with HOME "/home/u" gives "/home/u/.cache".
  if (cache && cache[0] == '/') return cache;
  const char* home = std::getenv("HOME");
  if (home && home[0] == '/') return std::string(home) + "/.cache";
  return {};
}
