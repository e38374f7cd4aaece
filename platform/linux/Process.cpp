#include "platform/Process.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>

#include "base/linux/PosixFiles.h"

namespace yokudeki {

void PrepareProcess() {
  std::signal(SIGXFSZ, SIG_IGN);
  for (int descriptor = 0; descriptor <= 2; ++descriptor) {
    if (fcntl(descriptor, F_GETFD) != -1 || errno != EBADF) continue;
    // open() takes the lowest free number, which is this one. A descriptor opened only as a
    // path can neither be read nor written: writing the picture or a message there fails as it
    // would have on the closed descriptor, with "Bad file descriptor", and nothing reports
    // success for what went nowhere.
    const int opened = open("/dev/null", O_PATH);
    if (opened != descriptor && opened >= 0) close(opened);
  }
}

std::vector<std::string> ProgramArguments(int argc, char** argv) {
  return std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc);
}

Outcome WriteText(std::FILE* stream, std::string_view text) {
  errno = 0;
  if (std::fwrite(text.data(), 1, text.size(), stream) != text.size() || std::fflush(stream) != 0) {
    return SystemFailure(errno);
  }
  return {};
}

void WriteWarning(std::string_view text) {
  [[maybe_unused]] const Outcome written = WriteText(stderr, text);
}

bool IsTerminal(int descriptor) { return isatty(descriptor) == 1; }

Outcome WriteToDescriptor(int descriptor, std::string_view bytes) {
  // What the program wrote through stdio before goes first.
  std::fflush(stdout);
  return WriteAll(descriptor, bytes);
}

bool NamesTheConsole(std::string_view) { return false; }

CachePlace UserCachePlace() {
  const char* cache = std::getenv("XDG_CACHE_HOME");
  const char* home = std::getenv("HOME");
  CachePlace place;
  if (home && home[0] == '/') place.home = home;
  if (cache && cache[0] == '/') {
    place.folder = std::string(cache) + "/yokudeki";
  } else if (!place.home.empty()) {
    place.folder = place.home + "/.cache/yokudeki";
  }
  return place;
}

}  // namespace yokudeki
