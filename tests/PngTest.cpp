#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <thread>

#include "Png.h"
#include "TestSupport.h"

namespace {

namespace fs = std::filesystem;

using PngTest = ScratchFolderTest;

TEST_F(PngTest, RoundTripKeepsEveryPixelAndMakesOnlyWhiteTransparent) {
  Bitmap bitmap(37, 23);
  for (int y = 0; y < 23; ++y) {
    for (int x = 0; x < 37; ++x) {
      if ((x + y) % 3) bitmap.SetPixel(x, y, RGB(x * 7, y * 11, (x * y) % 256));
    }
  }
  bitmap.SetPixel(1, 1, 0x00FFFFEE);  // near white is opaque
  const std::string path = folder_ / "picture.png";
  ASSERT_EQ(WritePng(bitmap, path), "");
  auto image = ReadPng(path);
  ASSERT_TRUE(image);
  EXPECT_EQ(image->pixels, bitmap);
  for (int y = 0; y < 23; ++y) {
    for (int x = 0; x < 37; ++x) {
      EXPECT_EQ(image->transparent[y * 37 + x], bitmap.Pixel(x, y) == clWhite) << Pixel{x, y};
    }
  }
  EXPECT_EQ(std::distance(fs::directory_iterator(folder_), fs::directory_iterator{}), 1);
}

TEST_F(PngTest, SixteenColourPaletteRoundTrip) {
  Bitmap bitmap(9, 7);
  for (int x = 0; x < 9; ++x)
    bitmap.SetPixel(x, 3, RGB(x * 20, 0, 255 - x));  // 9 colours and white
  const std::string path = folder_ / "icon.png";
  ASSERT_EQ(WritePng(bitmap, path, PngFormat::kPalette16), "");
  auto image = ReadPng(path);
  ASSERT_TRUE(image);
  EXPECT_EQ(image->pixels, bitmap);
  EXPECT_TRUE(image->transparent[0]);
  EXPECT_FALSE(image->transparent[3 * 9 + 4]);

  Bitmap colourful(20, 1);
  for (int x = 0; x < 20; ++x) colourful.SetPixel(x, 0, RGB(x, 1, 2));
  EXPECT_NE(WritePng(colourful, path, PngFormat::kPalette16).find("more than 16 colours"),
            std::string::npos);
  EXPECT_EQ(ReadPng(path)->pixels, bitmap);  // the old file stays
}

TEST_F(PngTest, FailuresGiveTheReasonAndLeaveNoFile) {
  const Bitmap bitmap(4, 4);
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
  for (const Case& c : cases) EXPECT_EQ(WritePng(bitmap, c.path), c.reason) << c.path;
  // Nothing half-written anywhere, and the links are as they were.
  EXPECT_TRUE(fs::is_empty(folder_ / "a folder"));
  EXPECT_EQ(Entries(folder_),
            (std::vector<std::string>{"a folder", "into-missing", "loop-a", "loop-b"}));
}

TEST_F(PngTest, AReplacedFileKeepsItsModeAndAnyNameTheFileSystemTakesWorks) {
  const Bitmap bitmap(3, 3, clLime);
  // Its permissions stay, narrow or wide; other hard links keep the old contents.
  for (const fs::perms mode : {fs::perms(0600), fs::perms(0640), fs::perms(0666)}) {
    const fs::path file = folder_ / "kept.png", other = folder_ / "other-link.png";
    std::ofstream(file) << "old";
    fs::permissions(file, mode);
    fs::create_hard_link(file, other);
    ASSERT_EQ(WritePng(bitmap, file.string()), "");
    EXPECT_EQ(fs::status(file).permissions(), mode);
    EXPECT_EQ(ReadPng(file)->pixels, bitmap);
    std::ifstream old(other);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(old), {}), "old");
    fs::remove(file);
    fs::remove(other);
  }
  // A new file gets what the umask leaves of 0666.
  const mode_t mask = umask(022);
  ASSERT_EQ(WritePng(bitmap, (folder_ / "new.png").string()), "");
  umask(mask);
  EXPECT_EQ(fs::status(folder_ / "new.png").permissions(), fs::perms(0644));
  // Names up to the file system's limit, 255 bytes here, leave room for nothing more.
  for (std::size_t length : {249u, 255u}) {
    const fs::path longest = folder_ / (std::string(length - 4, 'n') + ".png");
    EXPECT_EQ(WritePng(bitmap, longest.string()), "") << length;
    EXPECT_TRUE(ReadPng(longest)) << length;
  }
}

TEST_F(PngTest, ADanglingLinkGetsItsTargetMade) {
  const Bitmap bitmap(2, 2, clRed);
  fs::create_directories(folder_ / "pictures");
  fs::create_symlink("pictures/target.png", folder_ / "link.png");  // relative to the link
  ASSERT_EQ(WritePng(bitmap, (folder_ / "link.png").string()), "");
  EXPECT_TRUE(fs::is_symlink(fs::symlink_status(folder_ / "link.png")));
  auto image = ReadPng(folder_ / "pictures" / "target.png");
  ASSERT_TRUE(image);
  EXPECT_EQ(image->pixels, bitmap);
  EXPECT_EQ(Entries(folder_ / "pictures"), std::vector<std::string>{"target.png"});
}

TEST_F(PngTest, PipesAreWrittenInPlaceAndLinksFollowed) {
  // A pipe (as /dev/stdout or a device would be) keeps being a pipe: renaming a finished
  // file over it would replace it.
  const Bitmap bitmap(5, 3, clRed);
  const fs::path pipe = folder_ / "pipe";
  ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
  std::string received;
  std::thread reader([&] {
    std::ifstream in(pipe, std::ios::binary);
    received.assign(std::istreambuf_iterator<char>(in), {});
  });
  EXPECT_EQ(WritePng(bitmap, pipe), "");
  reader.join();
  EXPECT_TRUE(fs::is_fifo(fs::symlink_status(pipe)));
  EXPECT_TRUE(received.starts_with("\x89PNG"));

  // A link stays a link, and the file it names gets the picture.
  const fs::path file = folder_ / "real.png", link = folder_ / "link.png";
  std::ofstream(file) << "old";
  fs::create_symlink(file, link);
  ASSERT_EQ(WritePng(bitmap, link), "");
  EXPECT_TRUE(fs::is_symlink(fs::symlink_status(link)));
  auto image = ReadPng(file);
  ASSERT_TRUE(image);
  EXPECT_EQ(image->pixels, bitmap);
}

TEST_F(PngTest, ReadingSomethingElseFails) {
  const std::string path = folder_ / "not.png";
  std::FILE* file = std::fopen(path.c_str(), "w");
  std::fputs("not a picture", file);
  std::fclose(file);
  EXPECT_FALSE(ReadPng(path));
  EXPECT_FALSE(ReadPng(folder_ / "absent.png"));
}

}  // namespace
