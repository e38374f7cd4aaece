#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

#include "FileReplacement.h"
#include "TestSupport.h"

namespace {

namespace fs = std::filesystem;

using FileReplacementTest = ScratchFolderTest;

std::string Contents(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST_F(FileReplacementTest, FailuresGiveTheReasonAndLeaveNoFile) {
  fs::create_directories(folder_ / "a folder");
  fs::create_symlink(folder_ / "loop-b", folder_ / "loop-a");
  fs::create_symlink(folder_ / "loop-a", folder_ / "loop-b");
  fs::create_symlink(folder_ / "missing" / "x.png", folder_ / "into-missing");
  struct Case {
    std::string path;
    std::string reason;
  } cases[] = {
      {folder_ / "missing" / "picture.png", "No such file or directory"},
      {folder_ / "a folder", "Is a directory"},
      {(folder_ / "a folder").string() + "/", "Is a directory"},
      {(folder_ / "new folder").string() + "/", "Is a directory"},
      {"/proc/version/picture.png", "Not a directory"},
      {folder_ / "loop-a", "Too many levels of symbolic links"},
      {folder_ / "into-missing", "No such file or directory"},
      {folder_ / (std::string(256, 'n') + ".png"), "File name too long"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ReplaceWholeFile(c.path, "bytes").Error(), c.reason) << c.path;
  // Nothing half-written anywhere, and the links are as they were.
  EXPECT_TRUE(fs::is_empty(folder_ / "a folder"));
  EXPECT_EQ(Entries(folder_),
            (std::vector<std::string>{"a folder", "into-missing", "loop-a", "loop-b"}));
}

TEST_F(FileReplacementTest, AReplacedFileKeepsItsModeAndAnyNameTheFileSystemTakesWorks) {
  // Its permissions stay, narrow or wide; other hard links keep the old contents.
  for (const fs::perms mode : {fs::perms(0600), fs::perms(0640), fs::perms(0666)}) {
    const fs::path file = folder_ / "kept.png", other = folder_ / "other-link.png";
    std::ofstream(file) << "old";
    fs::permissions(file, mode);
    fs::create_hard_link(file, other);
    ASSERT_TRUE(ReplaceWholeFile(file, "new").Ok());
    EXPECT_EQ(fs::status(file).permissions(), mode);
    EXPECT_EQ(Contents(file), "new");
    EXPECT_EQ(Contents(other), "old");
    fs::remove(file);
    fs::remove(other);
  }
  // A new file gets what the umask leaves of 0666.
  const mode_t mask = umask(022);
  ASSERT_TRUE(ReplaceWholeFile(folder_ / "new.png", "new").Ok());
  umask(mask);
  EXPECT_EQ(fs::status(folder_ / "new.png").permissions(), fs::perms(0644));
  // Names up to the file system's limit, 255 bytes here, leave room for nothing more.
  for (std::size_t length : {249u, 255u}) {
    const fs::path longest = folder_ / (std::string(length - 4, 'n') + ".png");
    EXPECT_TRUE(ReplaceWholeFile(longest, "whole").Ok()) << length;
    EXPECT_EQ(Contents(longest), "whole") << length;
  }
  // A file that may not be written is not replaced, as a redirection would not overwrite it.
  if (geteuid() != 0) {
    const fs::path locked = folder_ / "locked.png";
    std::ofstream(locked) << "old";
    fs::permissions(locked, fs::perms(0444));
    EXPECT_EQ(ReplaceWholeFile(locked, "new").Error(), "Permission denied");
    EXPECT_EQ(Contents(locked), "old");
  }
}

TEST_F(FileReplacementTest, ADanglingLinkGetsItsTargetMade) {
  fs::create_directories(folder_ / "pictures");
  fs::create_symlink("pictures/target.png", folder_ / "link.png");  // relative to the link
  ASSERT_TRUE(ReplaceWholeFile(folder_ / "link.png", "made").Ok());
  EXPECT_TRUE(fs::is_symlink(fs::symlink_status(folder_ / "link.png")));
  EXPECT_EQ(Contents(folder_ / "pictures" / "target.png"), "made");
  EXPECT_EQ(Entries(folder_ / "pictures"), std::vector<std::string>{"target.png"});
}

TEST_F(FileReplacementTest, PipesAreWrittenInPlaceAndLinksFollowed) {
  // A pipe (as /dev/stdout or a device would be) keeps being a pipe: renaming a finished
  // file over it would replace it.
  const fs::path pipe = folder_ / "pipe";
  ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
  std::string received;
  std::thread reader([&] { received = Contents(pipe); });
  EXPECT_TRUE(ReplaceWholeFile(pipe, "through the pipe").Ok());
  reader.join();
  EXPECT_TRUE(fs::is_fifo(fs::symlink_status(pipe)));
  EXPECT_EQ(received, "through the pipe");

  // A link stays a link, and the file it names gets the bytes.
  const fs::path file = folder_ / "real.png", link = folder_ / "link.png";
  std::ofstream(file) << "old";
  fs::create_symlink(file, link);
  ASSERT_TRUE(ReplaceWholeFile(link, "new").Ok());
  EXPECT_TRUE(fs::is_symlink(fs::symlink_status(link)));
  EXPECT_EQ(Contents(file), "new");
}

}  // namespace
