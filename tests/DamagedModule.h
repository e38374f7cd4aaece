#pragma once

// Copies of the text engine module spoilt as a disk, a bad copy or another build would spoil
// them, for the tests of what the program does with such a module.

#include <elf.h>
#include <gtest/gtest.h>
#include <link.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

namespace yokudeki {

// The module with one byte changed in the middle of its first segment of the type `type` that
// has the flags `flags`: its build identity intact.
inline std::string Damaged(std::string module, std::uint32_t type, std::uint32_t flags = 0) {
  ElfW(Ehdr) header;
  std::memcpy(&header, module.data(), sizeof header);
  for (int i = 0; i < header.e_phnum; ++i) {
    ElfW(Phdr) segment;
    std::memcpy(&segment, module.data() + header.e_phoff + i * sizeof segment, sizeof segment);
    if (segment.p_type != type || (segment.p_flags & flags) != flags) continue;
    module[segment.p_offset + segment.p_filesz / 2] ^= 0x55;
    return module;
  }
  ADD_FAILURE() << "no such segment";
  return module;
}

// The module marked as built for another machine.
inline std::string ForAnotherMachine(std::string module) {
  const std::uint16_t machine = EM_AARCH64;
  std::memcpy(module.data() + offsetof(ElfW(Ehdr), e_machine), &machine, sizeof machine);
  return module;
}

}  // namespace yokudeki
