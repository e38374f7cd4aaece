/*
 * Writes whole buffers, finds paths beside the running program and turns errno values into
 * failures.
 */
#include "base/linux/PosixFiles.h"

#include <cerrno>
#include <cstring>

#include "base/Translation.h"

namespace yokudeki {

Outcome WriteAll(int descriptor, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = write(descriptor, bytes.data(), bytes.size());
    if (written < 0 && errno == EINTR) continue;
    // A write that takes nothing sets no errno; as EIO it ends a loop that might otherwise go on
    // forever.
    if (written <= 0) return SystemFailure(written < 0 ? errno : EIO);
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return {};
}

std::string BesideProgram(const char* relative) {
  char program[4096];
  const ssize_t length = readlink("/proc/self/exe", program, sizeof program - 1);
  if (length <= 0) return {};
  std::string path(program, static_cast<std::size_t>(length));
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return {};
  // The slash stays: /usr/bin/x leaves /usr/bin/.
  path.resize(slash + 1);
  return path + relative;
}

Failure SystemFailure(int error) {
  PrepareMessages();  // strerror speaks the user's language
  // A code of 0 would pass for success where a caller tests the code alone.
  if (!error) error = EIO;
  return Failure{std::strerror(error), error};
}

}  // namespace yokudeki
