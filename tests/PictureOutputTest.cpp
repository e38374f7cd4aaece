/*
 * Pins down which output names DescriptorNamed takes for one of the process's own descriptors and
 * which for the name of a file. The links are made in the scratch folder first, since the rows
 * that use them are judged by where they lead. One comparison then serves the whole table.
 */
#include <gtest/gtest.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "app/PictureOutput.h"
#include "tests/TestSupport.h"

namespace yokudeki {

namespace {

namespace fs = std::filesystem;

using PictureOutputTest = ScratchFolderTest;

TEST_F(PictureOutputTest, NamesThatLeadToTheProcesssOwnDescriptorsAreThoseDescriptors) {
  const std::string own = "/proc/" + std::to_string(getpid()) + "/fd/";
  const std::string task =
      "/proc/self/task/" + std::to_string(static_cast<long>(syscall(SYS_gettid))) + "/fd/";
  // Links, relative and absolute, and a chain of them.
  fs::create_symlink("/dev/stdout", folder_ / "out.png");
  // A relative target is resolved from the folder the link lies in, so this leads through out.png
  // to /dev/stdout, descriptor 1, whatever the current folder is.
  fs::create_symlink("out.png", folder_ / "again.png");
  // Goes up and back in by the folder's own name, then through two more links, to descriptor 1.
  fs::create_symlink("../" + folder_.filename().string() + "/again.png", folder_ / "relative.png");
  fs::create_symlink("/proc/1/fd/1", folder_ / "other.png");
  const std::string here = folder_.string() + "/";
  struct Case {
    std::string output;
    // Empty for a file's name. The whole last part must be a number that fits an int: 1x and
    // 99999999999 do not.
    std::optional<int> descriptor;
  } cases[] = {
      {"-", 1},
      {"/dev/stdin", 0},
      {"/dev/stdout", 1},
      {"/dev/stderr", 2},
      {"/dev/fd/0", 0},
      {"/dev/fd/63", 63},  // not open: still ours, and writing it fails
      {"/proc/self/fd/1", 1},
      {"/proc/thread-self/fd/4", 4},
      {own + "7", 7},
      {task + "2", 2},
      // Other spellings of the same: what counts is where the name leads.
      {"//dev/stdout", 1},
      {"/dev/./stdout", 1},
      {"/dev/../dev/stdout", 1},
      {"/proc/self/fd/../fd/1", 1},
      {"/proc/self/../self/fd/2", 2},
      {here + "out.png", 1},
      {here + "again.png", 1},
      {here + "relative.png", 1},
      // Anything else is a file's name.
      {"picture.png", std::nullopt},
      {"--", std::nullopt},
      {"/dev/fd/", std::nullopt},
      {"/dev/fd/1x", std::nullopt},
      {"/dev/fd/-1", std::nullopt},
      {"/dev/fd/99999999999", std::nullopt},
      {"/dev/stdout/x", std::nullopt},
      {"/dev/null", std::nullopt},
      {"/proc/1/fd/1", std::nullopt},  // another process's
      {here + "other.png", std::nullopt},
      {"/proc/self/fd", std::nullopt},
      {"./-", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(DescriptorNamed(c.output), c.descriptor) << c.output;
}

}  // namespace

}  // namespace yokudeki
