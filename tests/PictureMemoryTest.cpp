#include <gtest/gtest.h>

#include <cstddef>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "base/Bitmap.h"
#include "base/Memory.h"
#include "base/linux/LargePages.h"

namespace yokudeki {

namespace {

TEST(PictureMemoryTest, BlocksOfEverySizeCanBeFilledWholeAndGivenBack) {
  // Small blocks come from the heap, large ones from mappings of their own rounded up to large
  // pages: sizes on each side of those lines, held together so that none overlaps another.
  const std::size_t sizes[] = {
      0, 1, (512 << 10) - 1, 512 << 10, 450 * 450 * 4, 2u << 20, (2u << 20) + 1, 5u << 20};
  std::vector<void*> blocks;
  for (std::size_t size : sizes) {
    void* block = AllocatePictureMemory(size);
    ASSERT_NE(block, nullptr) << size;
    std::memset(block, static_cast<int>(blocks.size() + 1), size);
    blocks.push_back(block);
  }
  for (std::size_t i = 0; i < blocks.size(); ++i) {
    const auto* bytes = static_cast<const unsigned char*>(blocks[i]);
    if (sizes[i] > 0) {
      for (std::size_t at : {std::size_t{0}, sizes[i] / 2, sizes[i] - 1}) {
        EXPECT_EQ(bytes[at], i + 1) << sizes[i];
      }
    }
    FreePictureMemory(blocks[i], sizes[i]);
  }
}

TEST(PictureMemoryTest, APictureOnItsOwnMemoryCopiesAndMovesLikeAnyOther) {
  Bitmap picture(450, 450);
  picture.SetPixel(449, 449, clRed);
  Bitmap copy = picture;
  EXPECT_EQ(copy, picture);
  Bitmap moved = std::move(copy);
  EXPECT_EQ(moved.Pixel(449, 449), clRed);
  moved = Bitmap(10, 10);
  EXPECT_EQ(moved.Width(), 10);
  EXPECT_EQ(picture.Scaled(2).Pixel(899, 899), clRed);
}

TEST(PictureMemoryTest, SpansOfEveryLengthFillExactlyTheirPixels) {
  // Filled eight pixels at a time and the rest one by one: every length up to three blocks and
  // a bit, from every start within a block, leaves the pixels on either side alone.
  for (int left = 0; left < 8; ++left) {
    for (int length = 0; length <= 27; ++length) {
      Bitmap row(40, 1);
      row.FillSpan(left, left + length, 0, clRed);
      for (int x = 0; x < 40; ++x) {
        const bool inside = x >= left && x < left + length;
        ASSERT_EQ(row.Pixel(x, 0), inside ? clRed : clWhite)
            << "left " << left << ", length " << length << ", x " << x;
      }
    }
  }
}

TEST(PictureMemoryTest, ALargePageIsAskedForOnlyWhereABlockIsFree) {
  constexpr char kZones[] =
      "Node 0, zone      DMA      0      0      0      0      0      0      0      0      1      1 "
      "     3 \n"
      "Node 0, zone    DMA32      3      2      3      2      3      3      2      3      2      "
      "%s \n"
      "Node 0, zone   Normal   8259  11710  11872   8079   3899   1150    284    629    358    %s "
      "\n";
  struct Case {
    const char* name;
    std::string buddyinfo;
    bool free;
  } cases[] = {
      {"free blocks of order 9 and 10", "", true},
      {"none in DMA32 or Normal, only in DMA (which a program's pages never come from)", "", false},
      {"one of order 10 on a second node", "", true},
      {"nothing to read", "", false},
      {"not the kernel's text", "zone Normal a b c d e f g h i j k\n", false},
  };
  auto zones = [&](const char* dma32, const char* normal) {
    char text[512];
    std::snprintf(text, sizeof text, kZones, dma32, normal);
    return std::string(text);
  };
  cases[0].buddyinfo = zones("1    753", "229    244");
  cases[1].buddyinfo = zones("0      0", "0      0");
  cases[2].buddyinfo =
      zones("0      0", "0      0") +
      "Node 1, zone   Normal      5      5      5      5      5      5      5      "
      "5      5      0      1 \n";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(HasFreeBlock(c.buddyinfo, 9), c.free);
  }
  // Orders beyond what the kernel lists have no free blocks.
  EXPECT_FALSE(HasFreeBlock(cases[0].buddyinfo, 11));
}

}  // namespace

}  // namespace yokudeki
