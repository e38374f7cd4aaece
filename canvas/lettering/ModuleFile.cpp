#include "canvas/lettering/ModuleFile.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>
#include <vector>

#include "base/Translation.h"
#include "canvas/TextModuleIdentity.h"
#include "canvas/lettering/ModuleDigest.h"

namespace yokudeki {

namespace {

#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
constexpr unsigned char kData = ELFDATA2LSB;
#else
constexpr unsigned char kData = ELFDATA2MSB;
#endif
constexpr unsigned char kClass = sizeof(void*) == 8 ? ELFCLASS64 : ELFCLASS32;

// The program's own ELF header, which the linker puts where the program is loaded: its machine
// is the one a module must be built for.
extern "C" const ElfHeader __ehdr_start;

// True when the notes of `segment` hold a GNU build identity equal to `identity`.
bool HasIdentity(int file, const ElfSegment& segment, std::span<const unsigned char> identity) {
  using Note = ElfW(Nhdr);
  constexpr std::size_t kLargestNotes = 64 * 1024;
  if (segment.p_filesz > kLargestNotes) return false;
  std::vector<unsigned char> notes(segment.p_filesz);
  if (!ReadAt(file, segment.p_offset, notes.data(), notes.size())) return false;
  const std::size_t align = segment.p_align == 8 ? 8 : 4;
  auto padded = [align](std::size_t size) { return (size + align - 1) / align * align; };
  for (std::size_t at = 0; at + sizeof(Note) <= notes.size();) {
    Note note;
    std::memcpy(&note, notes.data() + at, sizeof note);
    const std::size_t name_at = at + sizeof note;
    const std::size_t description_at = name_at + padded(note.n_namesz);
    if (note.n_namesz > notes.size() || note.n_descsz > notes.size() ||
        description_at + note.n_descsz > notes.size()) {
      return false;
    }
    if (note.n_type == NT_GNU_BUILD_ID && note.n_namesz == 4 &&
        std::memcmp(notes.data() + name_at, "GNU", 4) == 0) {
      return std::equal(identity.begin(), identity.end(), notes.data() + description_at,
                        notes.data() + description_at + note.n_descsz);
    }
    at = description_at + padded(note.n_descsz);
  }
  return false;
}

}  // namespace

Result<UniqueFd> OpenModuleFile(const std::string& path, std::span<const unsigned char> identity,
                                std::uint32_t digest) {
  // Never blocking on a pipe that has the module's name.
  UniqueFd file(open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  if (!file) return SystemFailure(errno);
  struct stat status {};
  if (fstat(file.Get(), &status) != 0) return SystemFailure(errno);
  if (!S_ISREG(status.st_mode)) return Failure{_("it is not an ordinary file")};
  const auto size = static_cast<std::size_t>(status.st_size);
  ElfHeader header{};
  if (!ReadAt(file.Get(), 0, &header, sizeof header) ||
      std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 || header.e_ident[EI_CLASS] != kClass ||
      header.e_ident[EI_DATA] != kData || header.e_type != ET_DYN ||
      header.e_phentsize != sizeof(ElfSegment)) {
    return Failure{_("it is not a shared object of this system")};
  }
  if (header.e_machine != __ehdr_start.e_machine) {
    return Failure{_("it is built for another kind of machine")};
  }
  // Its headers, which end the file, and every segment the loader maps must lie within it.
  const Failure cut_short{_("it is cut short")};
  if (header.e_phoff > size || header.e_phnum > (size - header.e_phoff) / sizeof(ElfSegment) ||
      header.e_shoff > size ||
      std::size_t{header.e_shnum} * header.e_shentsize > size - header.e_shoff) {
    return cut_short;
  }
  std::optional<std::vector<ElfSegment>> segments = ReadSegments(file.Get(), header);
  if (!segments) return cut_short;
  const ElfLayout layout{header, std::move(*segments)};
  bool ours = false;
  for (const ElfSegment& segment : layout.segments) {
    if (segment.p_offset > size || segment.p_filesz > size - segment.p_offset) return cut_short;
    if (segment.p_type == PT_NOTE) ours = ours || HasIdentity(file.Get(), segment, identity);
  }
  if (!ours) return Failure{_("it is not the one built with this program")};
  // Damage the build identity does not show: code or tables the loader would run or follow.
  if (MappedDigest(file.Get(), layout) != digest) return Failure{_("it is damaged")};
  return file;
}

std::string TextModulePath() {
  const std::string beside = BesideProgram(YOKUDEKI_TEXT_MODULE_FROM_PROGRAM);
  struct stat status {};
  return !beside.empty() && stat(beside.c_str(), &status) == 0 ? beside : YOKUDEKI_TEXT_MODULE;
}

Result<TextEngineEntry> LoadTextModule(const std::string& path) {
  Result<UniqueFd> file = OpenModuleFile(path, kTextModuleIdentity, kTextModuleDigest);
  if (!file.Ok()) return file.Why();
  // Loaded through the descriptor that was checked, so that it is that file the loader maps,
  // whatever has its name by now.
  const std::string checked = "/proc/self/fd/" + std::to_string(file->Get());
  void* loaded = dlopen(access(checked.c_str(), F_OK) == 0 ? checked.c_str() : path.c_str(),
                        RTLD_NOW | RTLD_LOCAL);
  const auto entry =
      loaded ? reinterpret_cast<TextEngineEntry>(dlsym(loaded, kTextEntryName)) : nullptr;
  if (entry) return entry;
  PrepareMessages();  // dlerror speaks the user's language
  const char* why = dlerror();
  return Failure{why ? why : ""};
}

}  // namespace yokudeki
