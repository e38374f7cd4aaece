// Fuzzes what reads the text cache's file, the only bytes from outside that can change a
// picture: the file's parts and checksums, then, under the font set-up of this machine, every
// record as the cache takes it in (faces, lettering keys, spans). Nothing it reads may read out
// of bounds or overflow, and no lettering it hands back may lie outside its picture.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "canvas/lettering/CacheFile.h"
#include "canvas/lettering/TextCache.h"

namespace yokudeki {

namespace {

// Stops the run, as a sanitizer would, where lettering lies outside the picture of its key.
void CheckWithin(const Lettering& lettering, const LetteringKey& key) {
  for (const auto* spans : {&lettering.cells, &lettering.glyphs}) {
    for (const Span& span : *spans) {
      if (span.y < 0 || span.y >= key.height || span.left < 0 || span.left >= span.right ||
          span.right > key.width) {
        __builtin_trap();
      }
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  // The file as it is: a set-up that is not this machine's is as far as most inputs get.
  [[maybe_unused]] const TextCache as_read(bytes);
  // Its records again, under the set-up that holds here, so that each is taken in.
  static const FontSetUp kHere = ReadFontSetUp();
  const std::optional<CacheContents> contents = ReadCacheFile(bytes, 1000);
  if (!contents) return 0;
  const TextCache cache(WriteCacheFile(kHere, contents->records, TextCache::kLargestFile));
  for (const CacheRecord& record : contents->records) {
    if (record.fields.size() > 1) [[maybe_unused]]
      auto face = cache.FindFace(record.fields[1]);
    if (record.fields.size() < 5) continue;
    const std::optional<LetteringKey> key = KeyFromFields(std::span(record.fields).subspan(4));
    if (!key) continue;
    if (const Lettering* lettering = cache.FindLettering(*key)) CheckWithin(*lettering, *key);
  }
  return 0;
}

}  // namespace yokudeki
