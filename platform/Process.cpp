/*
 * Fills closed standard descriptors with /dev/null, tells whether standard output is a terminal,
 * and derives the user's cache folder from the environment.
 */
#include "Process.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

void OpenStandardStreams() {
  for (int descriptor = 0; descriptor <= 2; ++descriptor) {
    // errno means something only once fcntl has failed; EBADF then says that the descriptor is
    // closed.
    if (fcntl(descriptor, F_GETFD) != -1 || errno != EBADF) continue;
    // open() takes the lowest free number, which is this one.
    const int opened = open("/dev/null", descriptor == 0 ? O_RDONLY : O_WRONLY);
    if (opened != descriptor && opened >= 0) close(opened);
  }
}

bool StandardOutputIsTerminal() { return isatty(STDOUT_FILENO) == 1; }

std::string UserCacheFolder() {
  const char* cache = std::getenv("XDG_CACHE_HOME");
  if (cache && cache[0] == '/') return cache;
  const char* home = std::getenv("HOME");
  if (home && home[0] == '/') return std::string(home) + "/.cache";
  return {};
}
