#pragma once

// The text cache's file, read and written here alone. It begins with what fontconfig's answers
// depended on when it was written (canvas/lettering/FontSetUp.h), then holds records, each a
// few fields of plain text and bytes of data. The set-up and every record carry a checksum
// (CRC-32) of all they hold: a part that does not check out is damaged, and so may be all that
// follows it, and is not read.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "canvas/lettering/FontSetUp.h"

namespace yokudeki {

struct CacheRecord {
  std::vector<std::string> fields;  // any text: tabs and line breaks are escaped in the file
  std::string data;
  bool operator==(const CacheRecord&) const = default;
};

struct CacheContents {
  FontSetUp set_up;
  std::vector<CacheRecord> records;
};

// What the file's bytes hold: the set-up and the whole records before the first damaged one,
// `most_records` at most. Nullopt where the file is not ours or its set-up is damaged.
std::optional<CacheContents> ReadCacheFile(std::string_view bytes, std::size_t most_records);

// The number a field holds, when it is one (digits only) and no larger than `largest`.
std::optional<std::size_t> ParseCount(std::string_view field, std::size_t largest);

// The file's bytes: `set_up`, then as many of `records` as fit in `largest` bytes, the newest
// (the last) first, written in their order.
std::string WriteCacheFile(const FontSetUp& set_up, const std::vector<CacheRecord>& records,
                           std::size_t largest);

}  // namespace yokudeki
