#pragma once

// What the loader takes of an ELF shared object, read without loading it: its header and
// segments, and a checksum of every byte it maps. The program checks the text engine module by
// these before loading it, and the build stamps the checksum of the module it built.

#include <elf.h>
#include <link.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace yokudeki {

// This program's own kind of ELF file, and its parts.
using ElfHeader = ElfW(Ehdr);
using ElfSegment = ElfW(Phdr);

// True when `size` bytes at `offset` of the file open as `file` were read into `into`.
bool ReadAt(int file, std::size_t offset, void* into, std::size_t size);

// The segment table that `header` describes, when it is there to be read and has this
// program's layout; nullopt otherwise.
std::optional<std::vector<ElfSegment>> ReadSegments(int file, const ElfHeader& header);

// The header and segment table of the file open as `file`, when both can be read so.
struct ElfLayout {
  ElfHeader header;
  std::vector<ElfSegment> segments;
};
std::optional<ElfLayout> ReadElfLayout(int file);

// The CRC-32 of the bytes of every loadable segment of the file, in order, with the header's
// fields of the section table taken as zero: stripping a module (as a package build does)
// changes those, and nothing else the loader maps. Nullopt where a segment cannot be read.
std::optional<std::uint32_t> MappedDigest(int file, const ElfLayout& layout);

}  // namespace yokudeki
