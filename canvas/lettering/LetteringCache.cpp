#include "LetteringCache.h"

#include <zlib.h>

#include <algorithm>
#include <charconv>
#include <cstdint>

#include "FontStamp.h"

namespace {

// The file: this header; the set-up block (its checksum on a line, then fontconfig's settings,
// the number of font folders and a line for each); then the records, each its checksum on a
// line, then its key, a line naming its font file and that file's stamp and its two counts of
// spans, and the spans, three 32-bit little-endian numbers each. A checksum is the CRC-32 of
// the bytes that follow its line, to the end of its block or record.
constexpr char kHeader[] = "yokudeki lettering 3";
constexpr std::size_t kMostRecords = 64;
constexpr std::size_t kMostFolders = 4096;
constexpr std::size_t kSpanBytes = 12;

std::string ChecksumOf(std::string_view bytes) {
  const uLong crc =
      crc32_z(crc32_z(0, nullptr, 0), reinterpret_cast<const Bytef*>(bytes.data()), bytes.size());
  return std::to_string(crc);
}

// Reads the cache file's parts in order; any part missing or malformed stops it for good.
class Reader {
 public:
  explicit Reader(std::string_view bytes) : rest_(bytes) {}

  bool Ok() const { return ok_; }
  bool AtEnd() const { return rest_.empty(); }
  // Where the reader is, to check a checksum from there later.
  const char* Mark() const { return rest_.data(); }
  // True when `checksum` is that of the bytes from `mark` to here.
  bool Checks(const char* mark, std::string_view checksum) const {
    return ok_ && ChecksumOf({mark, static_cast<std::size_t>(rest_.data() - mark)}) == checksum;
  }

  std::string_view Line() {
    const std::size_t end = rest_.find('\n');
    if (!ok_ || end == std::string_view::npos) return Fail();
    const std::string_view line = rest_.substr(0, end);
    rest_.remove_prefix(end + 1);
    return line;
  }

  std::vector<Span> Spans(std::size_t count, int width, int height) {
    std::vector<Span> spans;
    if (!ok_ || count > rest_.size() / kSpanBytes) {
      Fail();
      return spans;
    }
    spans.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
      const Span span{Int32(), Int32(), Int32()};
      // A span off the picture, or backwards, was never written by us.
      if (span.y < 0 || span.y >= height || span.left < 0 || span.left >= span.right ||
          span.right > width) {
        Fail();
        return {};
      }
      spans.push_back(span);
    }
    return spans;
  }

 private:
  std::string_view Fail() {
    ok_ = false;
    return {};
  }
  std::int32_t Int32() {
    std::uint32_t value = 0;
    for (int shift = 0; shift < 32; shift += 8) {
      value |= std::uint32_t{static_cast<unsigned char>(rest_.front())} << shift;
      rest_.remove_prefix(1);
    }
    return static_cast<std::int32_t>(value);
  }

  std::string_view rest_;
  bool ok_ = true;
};

void PutInt32(std::string& out, std::int32_t value) {
  const auto bits = static_cast<std::uint32_t>(value);
  for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<char>(bits >> shift));
}

std::vector<std::string_view> Fields(std::string_view line) {
  std::vector<std::string_view> fields;
  for (std::size_t start = 0;;) {
    const std::size_t tab = line.find('\t', start);
    fields.push_back(line.substr(start, tab - start));
    if (tab == std::string_view::npos) return fields;
    start = tab + 1;
  }
}

std::optional<std::size_t> Count(std::string_view text) {
  std::size_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || text.empty()) return std::nullopt;
  return value;
}

// The picture size a key names: its 17th and 18th fields.
bool SizeOfKey(std::string_view key, int& width, int& height) {
  const std::vector<std::string_view> fields = Fields(key);
  if (fields.size() < 20) return false;
  const auto w = Count(fields[16]), h = Count(fields[17]);
  if (!w || !h || *w > 1 << 20 || *h > 1 << 20) return false;
  width = static_cast<int>(*w);
  height = static_cast<int>(*h);
  return true;
}

// The set-up block, after its checksum line; empty where a folder's name would break its lines.
std::string SetUpBlock(const FontSetUp& set_up) {
  if (set_up.settings.find('\n') != std::string::npos) return {};
  std::string block = set_up.settings + '\n' + std::to_string(set_up.folders.size()) + '\n';
  for (const auto& [folder, stamp] : set_up.folders) {
    if (folder.find_first_of("\t\n") != std::string::npos) return {};
    block += stamp + '\t' + folder + '\n';
  }
  return block;
}

}  // namespace

std::string LetteringKey(const LogFont& record, std::string_view text, int x, int y, int width,
                         int height, bool cells) {
  const std::string face = record.Face();
  for (std::string_view part : {std::string_view(face), text}) {
    if (part.find_first_of(std::string_view("\t\n\0", 3)) != std::string_view::npos) return "";
  }
  std::string key = face;
  for (long value :
       {long{record.Height}, long{record.Width}, long{record.Escapement}, long{record.Orientation},
        long{record.Weight}, long{record.Italic}, long{record.Underline}, long{record.StrikeOut},
        long{record.CharSet}, long{record.OutPrecision}, long{record.ClipPrecision},
        long{record.Quality}, long{record.PitchAndFamily}, long{x}, long{y}, long{width},
        long{height}, long{cells}}) {
    key += '\t';
    key += std::to_string(value);
  }
  key += '\t';
  key += text;
  return key;
}

LetteringCache::LetteringCache(std::optional<std::string> bytes) {
  if (bytes && bytes->size() <= kLargestFile) Read(*bytes);
}

void LetteringCache::Read(std::string_view bytes) {
  Reader in(bytes);
  if (in.Line() != kHeader) return;
  // What fontconfig's answers depended on when the file was written.
  const std::string_view set_up_checksum = in.Line();
  const char* set_up_start = in.Mark();
  FontSetUp written{std::string(in.Line()), {}};
  const std::optional<std::size_t> folders = Count(in.Line());
  if (!in.Ok() || !folders || *folders > kMostFolders) return;
  for (std::size_t i = 0; i < *folders; ++i) {
    const std::vector<std::string_view> fields = Fields(in.Line());
    if (!in.Ok() || fields.size() != 2) return;
    written.folders.emplace_back(fields[1], fields[0]);
  }
  if (!in.Checks(set_up_start, set_up_checksum) || !StillTheSame(written)) return;
  set_up_ = std::move(written);
  while (in.Ok() && !in.AtEnd() && records_.size() < kMostRecords) {
    const std::string_view checksum = in.Line();
    const char* start = in.Mark();
    Record record;
    record.key = in.Line();
    const std::vector<std::string_view> about = Fields(in.Line());
    int width = 0, height = 0;
    if (!in.Ok() || about.size() != 4 || !SizeOfKey(record.key, width, height)) return;
    const auto cells = Count(about[2]), glyphs = Count(about[3]);
    if (!cells || !glyphs) return;
    record.face_file = about[0];
    record.face_stamp = about[1];
    record.lettering.cells = in.Spans(*cells, width, height);
    record.lettering.glyphs = in.Spans(*glyphs, width, height);
    // A record that does not check out is damaged, and so may be all that follows it.
    if (!in.Checks(start, checksum)) return;
    records_.push_back(std::move(record));
  }
}

const Lettering* LetteringCache::Find(const std::string& key) {
  if (key.empty()) return nullptr;
  for (const Record& record : records_) {
    if (record.key != key) continue;
    if (record.face_file.empty() || StatStamp(record.face_file) != record.face_stamp) {
      return nullptr;
    }
    return &record.lettering;
  }
  return nullptr;
}

void LetteringCache::Remember(const std::string& key, const std::string& face_file,
                              const Lettering& lettering) {
  if (key.empty() || face_file.empty() || face_file.find_first_of("\t\n") != std::string::npos) {
    return;
  }
  std::erase_if(records_, [&key](const Record& record) { return record.key == key; });
  if (records_.size() >= kMostRecords) records_.erase(records_.begin());
  records_.push_back({key, face_file, StatStamp(face_file), lettering});
  changed_ = true;
}

std::optional<std::string> LetteringCache::Changed() {
  if (!changed_) return std::nullopt;
  changed_ = false;
  // Written under the set-up that holds now: read again if the file's was not.
  if (!set_up_) set_up_ = ReadFontSetUp();
  const std::string set_up = SetUpBlock(*set_up_);
  if (set_up.empty()) return std::nullopt;
  std::string bytes = std::string(kHeader) + '\n' + ChecksumOf(set_up) + '\n' + set_up;
  // The newest records first, as many as fit; written oldest first, as they came.
  std::vector<std::string> kept;
  std::size_t size = bytes.size();
  for (auto record = records_.rbegin(); record != records_.rend(); ++record) {
    std::string body = record->key + '\n' + record->face_file + '\t' + record->face_stamp + '\t' +
                       std::to_string(record->lettering.cells.size()) + '\t' +
                       std::to_string(record->lettering.glyphs.size()) + '\n';
    for (const std::vector<Span>* spans : {&record->lettering.cells, &record->lettering.glyphs}) {
      for (const Span& span : *spans) {
        PutInt32(body, span.y);
        PutInt32(body, span.left);
        PutInt32(body, span.right);
      }
    }
    std::string whole = ChecksumOf(body) + '\n' + body;
    if (size + whole.size() > kLargestFile) continue;
    size += whole.size();
    kept.push_back(std::move(whole));
  }
  for (auto record = kept.rbegin(); record != kept.rend(); ++record) bytes += *record;
  return bytes;
}
