/*
 * Walks the text of /proc/buddyinfo line by line, steps past the zone's name and takes each
 * count's position as its order, stopping at the first that suffices.
 */
#include "base/linux/LargePages.h"

#include <algorithm>
#include <charconv>
#include <system_error>

namespace yokudeki {

bool HasFreeBlock(std::string_view buddyinfo, int order) {
  // Lines such as "Node 0, zone   Normal   8259  11710 ...": the free blocks of each order,
  // from order 0.
  while (!buddyinfo.empty()) {
    const std::size_t end = buddyinfo.find('\n');
    std::string_view line = buddyinfo.substr(0, end);
    buddyinfo.remove_prefix(end == std::string_view::npos ? buddyinfo.size() : end + 1);
    const std::size_t zone = line.find("zone");
    if (zone == std::string_view::npos) continue;
    line.remove_prefix(zone + 4);
    // Where nothing is found, find gives npos; min turns that into the line's length, so that
    // remove_prefix stays within it.
    line.remove_prefix(std::min(line.find_first_not_of(' '), line.size()));
    const std::size_t name_end = std::min(line.find(' '), line.size());
    // Only the exact name: DMA32 still counts.
    const bool dma = line.substr(0, name_end) == "DMA";
    line.remove_prefix(name_end);
    for (int at = 0; !line.empty(); ++at) {
      line.remove_prefix(std::min(line.find_first_not_of(' '), line.size()));
      if (line.empty()) break;
      unsigned long count = 0;
      const auto [next, error] = std::from_chars(line.data(), line.data() + line.size(), count);
      if (error != std::errc()) break;
      line.remove_prefix(static_cast<std::size_t>(next - line.data()));
      // With order 9, the counts at 0 to 8 are passed over, and a nonzero one from 9 on is enough.
      if (!dma && at >= order && count > 0) return true;
    }
  }
  return false;
}

}  // namespace yokudeki
