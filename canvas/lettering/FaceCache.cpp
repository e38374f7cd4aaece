#include "FaceCache.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <sstream>

#include "FontStamp.h"

namespace {

constexpr char kHeader[] = "yokudeki face cache 1";
constexpr std::size_t kLongestLine = 4096;
constexpr std::size_t kMostRecords = 16;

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

bool Plain(const std::string& text) { return text.find_first_of("\t\n") == std::string::npos; }

}  // namespace

FaceCache::FaceCache(std::optional<std::string> bytes) {
  if (!bytes) return;
  std::istringstream in(*bytes);
  std::string line;
  if (!std::getline(in, line) || line != kHeader || !std::getline(in, written_stamp_)) return;
  while (std::getline(in, line) && line.size() < kLongestLine && records_.size() < kMostRecords) {
    // name asked for TAB path TAB face index TAB the face's family TAB the file's stamp
    std::vector<std::string> fields;
    std::istringstream parts(line);
    for (std::string field; std::getline(parts, field, '\t');) fields.push_back(field);
    if (fields.size() != 5 || fields[1].empty() || fields[1].front() != '/') continue;
    char* end = nullptr;
    const long index = std::strtol(fields[2].c_str(), &end, 10);
    if (fields[2].empty() || *end || index < 0 || index > 0xFFFF) continue;
    records_.push_back({fields[0], {fields[1], static_cast<int>(index), fields[3]}, fields[4]});
  }
}

const std::string& FaceCache::Stamp() {
  if (!stamp_) stamp_ = FontconfigStamp();
  return *stamp_;
}

std::optional<RememberedFace> FaceCache::Find(const std::string& name) {
  if (records_.empty() || written_stamp_ != Stamp()) return std::nullopt;
  for (const Record& record : records_) {
    if (record.name != name) continue;
    if (record.file_stamp != StatStamp(record.face.path) || !LooksLikeFont(record.face.path)) {
      return std::nullopt;
    }
    return record.face;
  }
  return std::nullopt;
}

void FaceCache::Remember(const std::string& name, const RememberedFace& face) {
  if (!Plain(name) || !Plain(face.path) || !Plain(face.family)) return;
  // Records written under another set-up are of no use any more.
  if (written_stamp_ != Stamp()) {
    records_.clear();
    written_stamp_ = Stamp();
  }
  std::erase_if(records_, [&name](const Record& record) { return record.name == name; });
  if (records_.size() >= kMostRecords) records_.erase(records_.begin());
  records_.push_back({name, face, StatStamp(face.path)});
  changed_ = true;
}

std::optional<std::string> FaceCache::Changed() {
  if (!changed_) return std::nullopt;
  changed_ = false;
  // A variable fontconfig reads could break the file's lines: nothing is kept then.
  if (written_stamp_.find('\n') != std::string::npos) return std::nullopt;
  std::ostringstream text;
  text << kHeader << '\n' << written_stamp_ << '\n';
  for (const Record& record : records_) {
    text << record.name << '\t' << record.face.path << '\t' << record.face.index << '\t'
         << record.face.family << '\t' << record.file_stamp << '\n';
  }
  return text.str();
}
