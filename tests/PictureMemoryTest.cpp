#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <vector>

#include "base/Bitmap.h"
#include "base/Memory.h"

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

}  // namespace
