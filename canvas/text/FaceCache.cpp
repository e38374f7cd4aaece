/*
 * Keeps a small text table from family names to font files, read afresh on every call and not held
 * in memory in between. Two stamps guard it: FontconfigStamp in the second line covers the table
 * as a whole, and StatStamp in each record covers one font file. Find gives up when its record no
 * longer matches, while Remember reads the surviving records, swaps in the new one and writes
 * everything back through WriteCacheFile.
 */
#include "FaceCache.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <optional>
#include <sstream>
#include <vector>

#include "CacheFile.h"
#include "FontStamp.h"

namespace {

constexpr char kHeader[] = "yokudeki face cache 1";
constexpr std::size_t kLongestLine = 4096;

// True when `path` is an ordinary file that begins like a TrueType, OpenType or collection
// file: never a device, a pipe or anything else a damaged cache might name.
bool LooksLikeFont(const std::string& path) {
  const int descriptor = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (descriptor < 0) return false;
  struct stat status {};
  unsigned char magic[4] = {};
  const bool read_whole = fstat(descriptor, &status) == 0 && S_ISREG(status.st_mode) &&
                          read(descriptor, magic, sizeof magic) == sizeof magic;
  close(descriptor);
  if (!read_whole) return false;
  static const unsigned char kMagics[][4] = {
      {0x00, 0x01, 0x00, 0x00}, {'O', 'T', 'T', 'O'}, {'t', 'r', 'u', 'e'}, {'t', 't', 'c', 'f'}};
  for (const auto& known : kMagics) {
    if (std::memcmp(magic, known, sizeof magic) == 0) return true;
  }
  return false;
}

struct Record {
  std::string family;
  FaceFile file;
  std::string file_stamp;
};

// The records of a cache file written under `stamp`; none for a file that is not one.
std::vector<Record> ReadRecords(const std::string& path, const std::string& stamp) {
  std::vector<Record> records;
  constexpr std::size_t kLargestCache = 64 * 1024;
  const std::optional<std::string> text = ReadCacheFile(path, kLargestCache);
  if (!text) return records;
  std::istringstream in(*text);
  std::string line;
  if (!std::getline(in, line) || line != kHeader) return records;
  // Another stamp voids the whole table, so Remember then starts again from an empty list.
  if (!std::getline(in, line) || line != stamp) return records;
  // An overlong line ends the reading, while a malformed shorter one is only skipped.
  while (std::getline(in, line) && line.size() < kLongestLine && records.size() < 16) {
    // name asked for TAB path TAB face index TAB the face's family TAB the file's stamp
    std::vector<std::string> fields;
    std::istringstream parts(line);
    for (std::string field; std::getline(parts, field, '\t');) fields.push_back(field);
    // getline yields no field after a final tab, so a line with an empty stamp has four fields and
    // is dropped; an empty family in the middle still counts.
    if (fields.size() != 5 || fields[1].empty() || fields[1].front() != '/') continue;
    char* end = nullptr;
    const long index = std::strtol(fields[2].c_str(), &end, 10);
    // An empty field also leaves end at the terminator, so it needs its own test; "3x" leaves end
    // at the x.
    if (fields[2].empty() || *end || index < 0 || index > 0xFFFF) continue;
    records.push_back({fields[0], {fields[1], static_cast<int>(index), fields[3]}, fields[4]});
  }
  return records;
}

}  // namespace

std::optional<FaceFile> FaceCache::Find(const std::string& family) const {
  if (path_.empty()) return std::nullopt;
  for (const Record& record : ReadRecords(path_, FontconfigStamp())) {
    if (record.family != family) continue;
    // A font file that is gone stamps as "-", which would equal a record written with "-";
    // LooksLikeFont then cannot open it and turns the record down.
    if (record.file_stamp != StatStamp(record.file.path) || !LooksLikeFont(record.file.path)) {
      return std::nullopt;
    }
    return record.file;
  }
  return std::nullopt;
}

void FaceCache::Remember(const std::string& family, const FaceFile& file) const {
  // Tabs and newlines separate fields and lines and are not escaped, so a name holding one is not
  // remembered at all.
  for (const std::string* text : {&family, &file.path, &file.family}) {
    if (path_.empty() || text->find_first_of("\t\n") != std::string::npos) return;
  }
  const std::string stamp = FontconfigStamp();
  std::vector<Record> records;
  for (Record& record : ReadRecords(path_, stamp)) {
    if (record.family != family) records.push_back(std::move(record));
  }
  records.push_back({family, file, StatStamp(file.path)});

  std::ostringstream text;
  text << kHeader << '\n' << stamp << '\n';
  for (const Record& record : records) {
    text << record.family << '\t' << record.file.path << '\t' << record.file.index << '\t'
         << record.file.family << '\t' << record.file_stamp << '\n';
  }
  WriteCacheFile(path_, text.str());
}
