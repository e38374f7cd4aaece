#include "canvas/lettering/CacheFile.h"

#include <algorithm>
#include <cstdint>

#include "base/Crc32.h"
#include "base/WholeNumber.h"

namespace yokudeki {

namespace {

// The file: this header; the set-up's checksum on a line, then the set-up: fontconfig's
// settings on a line, the number of font folders and a line for each, its stamp and its path;
// then the records, each its checksum and its size on a line and as many bytes: its fields on a
// line, then its data. Fields are separated by tabs, with any tab, line break or backslash in
// them escaped. A checksum is the CRC-32 of the bytes that follow its line, to the end
// of its part.
constexpr char kHeader[] = "yokudeki text cache 2";
constexpr std::size_t kMostFolders = 4096;

std::string ChecksumOf(std::string_view bytes) { return std::to_string(Crc32(bytes)); }

// A field as a line holds it: backslash, tab and line break as \\, \t and \n, so that any name
// (a font folder called "a<tab>b", say) is kept as it is.
std::string Escaped(std::string_view text) {
  std::string escaped;
  escaped.reserve(text.size());
  for (const char c : text) {
    if (c == '\\' || c == '\t' || c == '\n') {
      escaped += '\\';
      escaped += c == '\t' ? 't' : c == '\n' ? 'n' : '\\';
    } else {
      escaped += c;
    }
  }
  return escaped;
}

// The field an escaped one holds; nullopt for an escape we never write.
std::optional<std::string> Unescaped(std::string_view text) {
  std::string field;
  field.reserve(text.size());
  for (std::size_t at = 0; at < text.size(); ++at) {
    if (text[at] != '\\') {
      field += text[at];
      continue;
    }
    if (++at == text.size()) return std::nullopt;
    const char c = text[at];
    if (c != '\\' && c != 't' && c != 'n') return std::nullopt;
    field += c == 't' ? '\t' : c == 'n' ? '\n' : '\\';
  }
  return field;
}

// The fields of a line; nullopt where one holds an escape we never write.
std::optional<std::vector<std::string>> Split(std::string_view line) {
  std::vector<std::string> fields;
  for (std::size_t start = 0;;) {
    const std::size_t tab = line.find('\t', start);
    std::optional<std::string> field = Unescaped(line.substr(start, tab - start));
    if (!field) return std::nullopt;
    fields.push_back(std::move(*field));
    if (tab == std::string_view::npos) return fields;
    start = tab + 1;
  }
}

std::string Join(const std::vector<std::string>& fields) {
  std::string line;
  for (std::size_t i = 0; i < fields.size(); ++i) {
    if (i > 0) line += '\t';
    line += Escaped(fields[i]);
  }
  return line;
}

// Takes the next line off `rest`; nullopt where there is none.
std::optional<std::string_view> TakeLine(std::string_view& rest) {
  const std::size_t end = rest.find('\n');
  if (end == std::string_view::npos) return std::nullopt;
  const std::string_view line = rest.substr(0, end);
  rest.remove_prefix(end + 1);
  return line;
}

std::optional<FontSetUp> SetUpOf(std::string_view block) {
  const auto line = TakeLine(block);
  const auto settings = line ? Unescaped(*line) : std::nullopt;
  const auto count = settings ? TakeLine(block) : std::nullopt;
  const auto folders = count ? ParseCount(*count, kMostFolders) : std::nullopt;
  if (!folders) return std::nullopt;
  FontSetUp set_up{std::move(*settings), {}};
  for (std::size_t i = 0; i < *folders; ++i) {
    const auto folder_line = TakeLine(block);
    const auto fields = folder_line ? Split(*folder_line) : std::nullopt;
    if (!fields || fields->size() != 2) return std::nullopt;
    set_up.folders.emplace_back((*fields)[1], (*fields)[0]);
  }
  if (!block.empty()) return std::nullopt;
  return set_up;
}

std::string SetUpBlock(const FontSetUp& set_up) {
  std::string block =
      Escaped(set_up.settings) + '\n' + std::to_string(set_up.folders.size()) + '\n';
  for (const auto& [folder, stamp] : set_up.folders) block += Join({stamp, folder}) + '\n';
  return block;
}

// A part of the file: its checksum and size on a line, then its bytes, which must check out.
std::optional<std::string_view> TakePart(std::string_view& rest) {
  const auto line = TakeLine(rest);
  const auto head = line ? Split(*line) : std::nullopt;
  const auto size = head && head->size() == 2 ? ParseCount((*head)[1], rest.size()) : std::nullopt;
  if (!size) return std::nullopt;
  const std::string_view part = rest.substr(0, *size);
  if (ChecksumOf(part) != (*head)[0]) return std::nullopt;
  rest.remove_prefix(*size);
  return part;
}

std::string Part(std::string_view bytes) {
  return ChecksumOf(bytes) + '\t' + std::to_string(bytes.size()) + '\n' + std::string(bytes);
}

}  // namespace

std::optional<std::size_t> ParseCount(std::string_view field, std::size_t largest) {
  const std::optional<std::size_t> value = WholeNumber<std::size_t>(field);
  if (!value || *value > largest) return std::nullopt;
  return value;
}

std::optional<CacheContents> ReadCacheFile(std::string_view bytes, std::size_t most_records) {
  if (TakeLine(bytes) != kHeader) return std::nullopt;
  const auto block = TakePart(bytes);
  std::optional<FontSetUp> set_up = block ? SetUpOf(*block) : std::nullopt;
  if (!set_up) return std::nullopt;
  CacheContents contents{std::move(*set_up), {}};
  while (!bytes.empty() && contents.records.size() < most_records) {
    std::optional<std::string_view> part = TakePart(bytes);
    const auto line = part ? TakeLine(*part) : std::nullopt;
    auto fields = line ? Split(*line) : std::nullopt;
    if (!fields) break;
    contents.records.push_back({std::move(*fields), std::string(*part)});
  }
  return contents;
}

std::string WriteCacheFile(const FontSetUp& set_up, const std::vector<CacheRecord>& records,
                           std::size_t largest) {
  std::string bytes = std::string(kHeader) + '\n' + Part(SetUpBlock(set_up));
  std::vector<std::string> kept;
  std::size_t size = bytes.size();
  for (auto record = records.rbegin(); record != records.rend(); ++record) {
    std::string part = Part(Join(record->fields) + '\n' + record->data);
    if (size + part.size() > largest) continue;
    size += part.size();
    kept.push_back(std::move(part));
  }
  for (auto part = kept.rbegin(); part != kept.rend(); ++part) bytes += *part;
  return bytes;
}

}  // namespace yokudeki
