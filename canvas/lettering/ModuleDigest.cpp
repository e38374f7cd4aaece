/*
 * Reads an ELF file through its descriptor and checksums what its loadable segments take from it.
 * The layout comes first, header then segment table, and the digest walks that table. A failed or
 * short read gives nullopt, not a partial result.
 */
#include "canvas/lettering/ModuleDigest.h"

#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <utility>

#include "base/Crc32.h"

namespace yokudeki {

bool ReadAt(int file, std::size_t offset, void* into, std::size_t size) {
  // pread leaves the descriptor's own position alone, so calls may come in any order.
  return pread(file, into, size, static_cast<off_t>(offset)) == static_cast<ssize_t>(size);
}

std::optional<std::vector<ElfSegment>> ReadSegments(int file, const ElfHeader& header) {
  // The table is read straight into an array, so entries of another size would land misaligned.
  if (header.e_phentsize != sizeof(ElfSegment)) return std::nullopt;
  std::vector<ElfSegment> segments(header.e_phnum);
  if (!ReadAt(file, header.e_phoff, segments.data(), segments.size() * sizeof(ElfSegment))) {
    return std::nullopt;
  }
  return segments;
}

std::optional<ElfLayout> ReadElfLayout(int file) {
  ElfHeader header{};
  if (!ReadAt(file, 0, &header, sizeof header)) return std::nullopt;
  std::optional<std::vector<ElfSegment>> segments = ReadSegments(file, header);
  if (!segments) return std::nullopt;
  return ElfLayout{header, std::move(*segments)};
}

std::optional<std::uint32_t> MappedDigest(int file, const ElfLayout& layout) {
  ElfHeader header = layout.header;
  header.e_shoff = 0;
  header.e_shentsize = header.e_shnum = header.e_shstrndx = 0;
  std::uint32_t digest = 0;
  std::vector<unsigned char> bytes(64 * 1024);
  for (const ElfSegment& segment : layout.segments) {
    if (segment.p_type != PT_LOAD) continue;
    // Goes by the size in the file, so zero-filled memory past it is not counted. A 150000-byte
    // segment takes chunks of 65536, 65536 and 18928.
    for (std::size_t done = 0; done < segment.p_filesz;) {
      const std::size_t offset = segment.p_offset + done;
      const std::size_t size = std::min<std::size_t>(bytes.size(), segment.p_filesz - done);
      if (!ReadAt(file, offset, bytes.data(), size)) return std::nullopt;
      // The header as it was before any stripping, where the segment holds it.
      for (std::size_t at = offset; at < sizeof header && at < offset + size; ++at) {
        bytes[at - offset] = reinterpret_cast<const unsigned char*>(&header)[at];
      }
      // Passing the digest on chains the chunks, so the order of segments matters.
      digest = Crc32({reinterpret_cast<const char*>(bytes.data()), size}, digest);
      done += size;
    }
  }
  return digest;
}

}  // namespace yokudeki
