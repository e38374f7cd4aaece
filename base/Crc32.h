#pragma once

// CRC-32, the checksum of zlib, PNG and Ethernet, which tells a damaged cache file or module
// from a whole one. A few lines of our own rather than zlib's: the program would otherwise load
// zlib at every start for this alone.

#include <array>
#include <cstdint>
#include <string_view>

namespace yokudeki {

namespace crc32_table {

// The remainders of each byte value, with the reflected polynomial 0xEDB88320.
constexpr std::array<std::uint32_t, 256> Make() {
  std::array<std::uint32_t, 256> table{};
  for (std::uint32_t byte = 0; byte < 256; ++byte) {
    std::uint32_t remainder = byte;
    for (int bit = 0; bit < 8; ++bit) {
      remainder = remainder & 1 ? 0xEDB88320u ^ (remainder >> 1) : remainder >> 1;
    }
    table[byte] = remainder;
  }
  return table;
}
inline constexpr std::array<std::uint32_t, 256> kTable = Make();

}  // namespace crc32_table

// The CRC-32 of `bytes` following those that gave `crc` (0 before any), as zlib's crc32 gives it.
constexpr std::uint32_t Crc32(std::string_view bytes, std::uint32_t crc = 0) {
  crc = ~crc;
  for (const char c : bytes) {
    crc = crc32_table::kTable[(crc ^ static_cast<unsigned char>(c)) & 0xFF] ^ (crc >> 8);
  }
  return ~crc;
}

static_assert(Crc32("123456789") == 0xCBF43926u, "the standard check value");

}  // namespace yokudeki
