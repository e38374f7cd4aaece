#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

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

TEST_F(PngTest, FailuresNameThePathAndLeaveNoFile) {
  const Bitmap bitmap(4, 4);
  fs::create_directories(folder_ / "a folder");
  const std::string paths[] = {folder_ / "missing" / "picture.png", folder_ / "a folder",
                               "/proc/version/picture.png"};
  for (const std::string& path : paths) {
    const std::string error = WritePng(bitmap, path);
    EXPECT_NE(error.find(path), std::string::npos) << error;
  }
  EXPECT_TRUE(fs::is_directory(folder_ / "a folder"));
  EXPECT_TRUE(fs::is_empty(folder_ / "a folder"));
  // Nothing half-written beside it either.
  EXPECT_EQ(std::distance(fs::directory_iterator(folder_), fs::directory_iterator{}), 1);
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
