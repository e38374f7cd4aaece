#include "canvas/lettering/TextCache.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <map>

#include "base/linux/PosixFiles.h"

namespace yokudeki {

namespace {

// The fields of each kind of record, in their order: the one list that writing a record and
// reading it both go by. A lettering record's key takes the fields from kLetteringKey on
// (LetteringKey.h); its data are the cell spans, then the glyph spans, three 32-bit
// little-endian numbers each.
enum FaceField : std::size_t {
  kFaceKind,    // "face"
  kFaceName,    // the face name asked for
  kFacePath,    // the font file's path
  kFaceIndex,   // the face's number in the file
  kFaceFamily,  // its family
  kFaceStamp,   // the file's identity, size and time
  kFaceFields
};
enum LetteringField : std::size_t {
  kLetteringKind,   // "lettering"
  kLetteringFile,   // the font file's path
  kLetteringStamp,  // its identity, size and time
  kLetteringCells,  // the number of cell spans
  kLetteringKey
};
constexpr char kFaceRecord[] = "face";
constexpr char kLetteringRecord[] = "lettering";
constexpr std::size_t kMostFaces = 16;
constexpr std::size_t kMostDrawn = 64;
constexpr std::size_t kSpanBytes = 12;

// True when `path` is an ordinary file that begins like a TrueType, OpenType or collection
// file: never a device, a pipe or anything else a damaged cache might name.
bool LooksLikeFont(const std::string& path) {
  const UniqueFd file(open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  struct stat status {};
  unsigned char magic[4] = {};
  if (!file || fstat(file.Get(), &status) != 0 || !S_ISREG(status.st_mode) ||
      read(file.Get(), magic, sizeof magic) != sizeof magic) {
    return false;
  }
  static const unsigned char kMagics[][4] = {
      {0x00, 0x01, 0x00, 0x00}, {'O', 'T', 'T', 'O'}, {'t', 'r', 'u', 'e'}, {'t', 't', 'c', 'f'}};
  for (const auto& known : kMagics) {
    if (std::memcmp(magic, known, sizeof magic) == 0) return true;
  }
  return false;
}

void WriteSpans(std::string& out, const std::vector<Span>& spans) {
  for (const Span& span : spans) {
    for (const std::int32_t value : {span.y, span.left, span.right}) {
      const auto bits = static_cast<std::uint32_t>(value);
      for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<char>(bits >> shift));
    }
  }
}

// The spans in `data`, all within a `width` × `height` picture and none backwards; nullopt
// where any is not: such a span was never written by us.
std::optional<std::vector<Span>> ReadSpans(std::string_view data, int width, int height) {
  if (data.size() % kSpanBytes != 0) return std::nullopt;
  std::vector<Span> spans;
  spans.reserve(data.size() / kSpanBytes);
  auto next = [&data] {
    std::uint32_t value = 0;
    for (int shift = 0; shift < 32; shift += 8) {
      value |= std::uint32_t{static_cast<unsigned char>(data.front())} << shift;
      data.remove_prefix(1);
    }
    return static_cast<std::int32_t>(value);
  };
  while (!data.empty()) {
    const Span span{next(), next(), next()};
    if (span.y < 0 || span.y >= height || span.left < 0 || span.left >= span.right ||
        span.right > width) {
      return std::nullopt;
    }
    spans.push_back(span);
  }
  return spans;
}

template <typename Record, typename Same>
void Replace(std::vector<Record>& records, Record record, std::size_t most, Same same) {
  std::erase_if(records, same);
  if (records.size() >= most) records.erase(records.begin());
  records.push_back(std::move(record));
}

}  // namespace

TextCache::TextCache(std::optional<std::string> bytes) {
  if (!bytes || bytes->size() > kLargestFile) return;
  std::optional<CacheContents> contents = ReadCacheFile(*bytes, kMostFaces + kMostDrawn);
  if (!contents || !StillTheSame(contents->set_up)) return;
  set_up_ = std::move(contents->set_up);
  std::map<std::string, std::string> stamps_now;  // of the font files, by path
  for (const CacheRecord& record : contents->records) AddRecord(record, stamps_now);
}

void TextCache::AddRecord(const CacheRecord& record,
                          std::map<std::string, std::string>& stamps_now) {
  const std::vector<std::string>& fields = record.fields;
  if (fields.size() == kFaceFields && fields[kFaceKind] == kFaceRecord &&
      faces_.size() < kMostFaces) {
    const auto index = ParseCount(fields[kFaceIndex], 0xFFFF);
    const std::string& path = fields[kFacePath];
    if (!index || path.empty() || path.front() != '/') return;
    faces_.push_back({fields[kFaceName],
                      {path, static_cast<int>(*index), fields[kFaceFamily]},
                      fields[kFaceStamp]});
  } else if (fields.size() > kLetteringKey && fields[kLetteringKind] == kLetteringRecord &&
             drawn_.size() < kMostDrawn) {
    const std::optional<LetteringKey> key = KeyFromFields(std::span(fields).subspan(kLetteringKey));
    const auto cells = ParseCount(fields[kLetteringCells], record.data.size() / kSpanBytes);
    if (!key || !cells) return;
    // A record whose font file is not as it was is of no use: left out, the file being looked
    // at once for all the records it drew.
    const std::string& file = fields[kLetteringFile];
    auto [stamp, first] = stamps_now.try_emplace(file);
    if (first) stamp->second = StatStamp(file);
    if (file.empty() || stamp->second != fields[kLetteringStamp]) return;
    const std::string_view data = record.data;
    auto cell_spans = ReadSpans(data.substr(0, *cells * kSpanBytes), key->width, key->height);
    auto glyph_spans = ReadSpans(data.substr(*cells * kSpanBytes), key->width, key->height);
    if (!cell_spans || !glyph_spans) return;
    drawn_.push_back(
        {*key, file, fields[kLetteringStamp], {std::move(*cell_spans), std::move(*glyph_spans)}});
  }
}

std::optional<RememberedFace> TextCache::FindFace(const std::string& name) const {
  for (const Face& face : faces_) {
    if (face.name != name) continue;
    if (face.file_stamp != StatStamp(face.face.path) || !LooksLikeFont(face.face.path)) break;
    return face.face;
  }
  return std::nullopt;
}

void TextCache::RememberFace(const std::string& name, const RememberedFace& face) {
  Replace(faces_, {name, face, StatStamp(face.path)}, kMostFaces,
          [&name](const Face& known) { return known.name == name; });
  changed_ = true;
}

const Lettering* TextCache::FindLettering(const LetteringKey& key) const {
  for (const Drawn& drawn : drawn_) {
    if (drawn.key == key) return &drawn.lettering;
  }
  return nullptr;
}

void TextCache::RememberLettering(const LetteringKey& key, const std::string& face_file,
                                  const Lettering& lettering) {
  if (face_file.empty()) return;
  Replace(drawn_, {key, face_file, StatStamp(face_file), lettering}, kMostDrawn,
          [&key](const Drawn& known) { return known.key == key; });
  changed_ = true;
}

void TextCache::BeforeDrawing() {
  if (!set_up_) set_up_ = ReadFontSetUp();
}

std::optional<std::string> TextCache::TakeChanges() {
  // Nothing is remembered but after BeforeDrawing, which noted the set-up.
  if (!changed_ || !set_up_) return std::nullopt;
  changed_ = false;
  std::vector<CacheRecord> records;
  for (const Drawn& drawn : drawn_) {
    std::optional<std::vector<std::string>> key = KeyFields(drawn.key);
    if (!key) continue;
    CacheRecord record{std::vector<std::string>(kLetteringKey), {}};
    record.fields[kLetteringKind] = kLetteringRecord;
    record.fields[kLetteringFile] = drawn.face_file;
    record.fields[kLetteringStamp] = drawn.face_stamp;
    record.fields[kLetteringCells] = std::to_string(drawn.lettering.cells.size());
    record.fields.insert(record.fields.end(), key->begin(), key->end());
    WriteSpans(record.data, drawn.lettering.cells);
    WriteSpans(record.data, drawn.lettering.glyphs);
    records.push_back(std::move(record));
  }
  // The faces last, as the newest: the few bytes they take are always kept.
  for (const Face& face : faces_) {
    CacheRecord record{std::vector<std::string>(kFaceFields), {}};
    record.fields[kFaceKind] = kFaceRecord;
    record.fields[kFaceName] = face.name;
    record.fields[kFacePath] = face.face.path;
    record.fields[kFaceIndex] = std::to_string(face.face.index);
    record.fields[kFaceFamily] = face.face.family;
    record.fields[kFaceStamp] = face.file_stamp;
    records.push_back(std::move(record));
  }
  return WriteCacheFile(*set_up_, records, kLargestFile);
}

}  // namespace yokudeki
