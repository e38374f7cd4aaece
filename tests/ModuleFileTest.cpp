// The text engine module is loaded only when it is the one built with the program, and whole.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>

#include "canvas/TextModuleIdentity.h"
#include "canvas/lettering/ModuleFile.h"
#include "tests/DamagedModule.h"
#include "tests/TestSupport.h"

namespace yokudeki {

namespace {

namespace fs = std::filesystem;

using ModuleFileTest = ScratchFolderTest;

// Stream buffer iterators take every byte, white space included, where formatted reading would
// skip it. A file that cannot be opened gives an empty string, which the size check in the test
// catches.
std::string Bytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The stream is a temporary, so it is flushed and closed when the statement ends, before the file
// is opened or stripped.
void Write(const fs::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// The module with one byte of its build identity changed: as a module of another build is, and
// otherwise whole.
std::string OfAnotherBuild(std::string module) {
  // Built from both ends of the range, so a zero byte within the identity would not cut it short.
  const std::string identity(std::begin(kTextModuleIdentity), std::end(kTextModuleIdentity));
  const std::size_t at = module.find(identity);
  // Flipping the lowest bit always changes the byte and keeps the length, as 0x41 becomes 0x40. If
  // the identity is not found, the module comes back unchanged.
  if (at != std::string::npos) module[at] = static_cast<char>(module[at] ^ 1);
  return module;
}

TEST_F(ModuleFileTest, OnlyTheWholeModuleOfThisBuildIsLoaded) {
  const std::string module = Bytes(YOKUDEKI_TEXT_MODULE_FILE);
  // Makes sure that the cut at 8192 bytes drops at least half of the module.
  ASSERT_GT(module.size(), 16384u);
  const fs::path file = folder_ / "yokudeki-text.so";
  // Each `make` puts one kind of thing at `file`, and runs in the loop below, not here. The cut at
  // 40 bytes falls inside the 64-byte ELF header, the one at 8192 beyond it.
  struct Case {
    const char* name;
    std::function<void()> make;
    const char* why_not;  // empty: it is loaded
  } cases[] = {
      {"the module", [&] { Write(file, module); }, ""},
      {"cut short after its headers", [&] { Write(file, module.substr(0, 8192)); },
       "it is cut short"},
      {"cut short by one byte", [&] { Write(file, module.substr(0, module.size() - 1)); },
       "it is cut short"},
      {"cut within its header", [&] { Write(file, module.substr(0, 40)); },
       "it is not a shared object of this system"},
      {"empty", [&] { Write(file, ""); }, "it is not a shared object of this system"},
      {"random bytes", [&] { Write(file, std::string(20000, '\x5a')); },
       "it is not a shared object of this system"},
      {"of another build", [&] { Write(file, OfAnotherBuild(module)); },
       "it is not the one built with this program"},
      {"another library", [&] { fs::copy_file("/lib/x86_64-linux-gnu/libz.so.1", file); },
       "it is not the one built with this program"},
      {"its code damaged", [&] { Write(file, Damaged(module, PT_LOAD, PF_X)); }, "it is damaged"},
      {"its dynamic section damaged", [&] { Write(file, Damaged(module, PT_DYNAMIC)); },
       "it is damaged"},
      {"built for another machine", [&] { Write(file, ForAnotherMachine(module)); },
       "it is built for another kind of machine"},
      {"stripped as a package build strips it",
       [&] {
         // strip rewrites the file in place. This module must still be loaded, so what strip takes
         // out must not count as damage.
         Write(file, module);
         ASSERT_EQ(std::system(("strip --remove-section=.comment --remove-section=.note "
                                "--strip-unneeded " +
                                file.string())
                                   .c_str()),
                   0);
         // A smaller file shows that strip did remove something; otherwise this case would only
         // repeat the first.
         ASSERT_LT(fs::file_size(file), module.size());
       },
       ""},
      {"a folder", [&] { fs::create_directory(file); }, "it is not an ordinary file"},
      {"a pipe", [&] { ASSERT_EQ(mkfifo(file.c_str(), 0600), 0); }, "it is not an ordinary file"},
      {"missing", [] {}, "No such file or directory"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Clears whatever the last case left, be it file, folder or pipe. Copying, mkfifo and the
    // missing case all need the name to be free.
    fs::remove_all(file);
    c.make();
    // The pipe has no writer, so an open that waited for one would hang the test here.
    const Result<UniqueFd> opened = OpenModuleFile(file, kTextModuleIdentity, kTextModuleDigest);
    // The error is empty when the module was accepted, which is why an empty `why_not` stands for
    // success.
    EXPECT_EQ(opened.Error(), c.why_not);
  }
}

}  // namespace

}  // namespace yokudeki
