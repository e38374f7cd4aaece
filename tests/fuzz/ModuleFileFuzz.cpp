// Fuzzes the check a text engine module passes before the loader may map it: the ELF header,
// the segment table, the notes with the build identity and the checksum of every mapped byte,
// all read from a file of the fuzzer's bytes. None may be read outside the file or the buffers.
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "canvas/lettering/ModuleFile.h"

namespace yokudeki {

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const int file = memfd_create("module", MFD_CLOEXEC);
  if (file < 0 || ftruncate(file, 0) != 0 || pwrite(file, data, size, 0) != ssize_t(size)) {
    return 0;
  }
  // The identity and checksum of a module: the input's own, where it has one, never matches.
  static const unsigned char kIdentity[20] = {1, 2, 3};
  [[maybe_unused]] const Result<UniqueFd> opened =
      OpenModuleFile("/proc/self/fd/" + std::to_string(file), kIdentity, 0x12345678u);
  return 0;
}

}  // namespace yokudeki
