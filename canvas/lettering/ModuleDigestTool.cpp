// Prints the checksum of what the loader maps of the module named on the command line, for the
// build to stamp into the program (ModuleDigest.h).

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

#include "canvas/lettering/ModuleDigest.h"

namespace yokudeki {}  // namespace yokudeki

int main(int argc, char** argv) {
  using namespace yokudeki;
  if (argc != 2) {
    std::fprintf(stderr, "usage: module_digest MODULE\n");
    return 2;
  }
  const int file = open(argv[1], O_RDONLY | O_CLOEXEC);
  const std::optional<ElfLayout> layout = file >= 0 ? ReadElfLayout(file) : std::nullopt;
  const std::optional<std::uint32_t> digest = layout ? MappedDigest(file, *layout) : std::nullopt;
  if (!digest) {
    std::fprintf(stderr, "module_digest: cannot read %s as a shared object\n", argv[1]);
    return 1;
  }
  std::printf("%u\n", static_cast<unsigned>(*digest));
  return 0;
}
