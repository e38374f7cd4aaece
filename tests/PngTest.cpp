/*
 * Encodes small pictures with EncodePng and reads them back with DecodePng, comparing pixels and
 * transparency. White is what a Bitmap turns transparent, while an RgbaImage brings its own alpha.
 * Refusals are checked too: too many colours, no pixels, and bytes that are no whole PNG.
 */
#include <gtest/gtest.h>

#include "canvas/png/Png.h"
#include "tests/TestSupport.h"

namespace yokudeki {

namespace {

TEST(PngTest, RoundTripKeepsEveryPixelAndMakesOnlyWhiteTransparent) {
  Bitmap bitmap(37, 23);
  for (int y = 0; y < 23; ++y) {
    for (int x = 0; x < 37; ++x) {
      // Every third diagonal stays white. Red reaches 36 * 7 = 252 and green 22 * 11 = 242, but x
      // * y reaches 792 and needs the remainder.
      if ((x + y) % 3) bitmap.SetPixel(x, y, RGB(x * 7, y * 11, (x * y) % 256));
    }
  }
  bitmap.SetPixel(1, 1, 0x00FFFFEE);  // near white is opaque
  const Result<std::string> png = EncodePng(bitmap);
  ASSERT_TRUE(png.Ok()) << png.Error();
  EXPECT_TRUE(png->starts_with("\x89PNG"));
  auto image = DecodePng(*png);
  ASSERT_TRUE(image);
  EXPECT_EQ(image->pixels, bitmap);
  for (int y = 0; y < 23; ++y) {
    for (int x = 0; x < 37; ++x) {
      EXPECT_EQ(image->transparent[y * 37 + x], bitmap.Pixel(x, y) == clWhite) << Pixel{x, y};
    }
  }
}

TEST(PngTest, SixteenColourPaletteRoundTrip) {
#ifdef _WIN32
  GTEST_SKIP() << "icons of 16 colours are made on Linux only, at build time";
#endif
  Bitmap bitmap(9, 7);
  for (int x = 0; x < 9; ++x)
    bitmap.SetPixel(x, 3, RGB(x * 20, 0, 255 - x));  // 9 colours and white
  const Result<std::string> png = EncodePng(bitmap, PngFormat::kPalette16);
  ASSERT_TRUE(png.Ok()) << png.Error();
  auto image = DecodePng(*png);
  ASSERT_TRUE(image);
  EXPECT_EQ(image->pixels, bitmap);
  EXPECT_TRUE(image->transparent[0]);
  // Row 3, column 4 is index 31, one of the coloured pixels.
  EXPECT_FALSE(image->transparent[3 * 9 + 4]);

  Bitmap colourful(20, 1);
  // Twenty different reds and no white left: four colours over the limit.
  for (int x = 0; x < 20; ++x) colourful.SetPixel(x, 0, RGB(x, 1, 2));
  const Result<std::string> refused = EncodePng(colourful, PngFormat::kPalette16);
  EXPECT_FALSE(refused.Ok());
  EXPECT_NE(refused.Error().find("more than 16 colours"), std::string::npos);
}

TEST(PngTest, RgbaImagesKeepTheirAlphaAndEmptyPicturesAreRefused) {
  RgbaImage image{2, 1, {10, 20, 30, 255, 40, 50, 60, 0}};
  const Result<std::string> png = EncodePng(image);
  ASSERT_TRUE(png.Ok()) << png.Error();
  auto decoded = DecodePng(*png);
  ASSERT_TRUE(decoded);
  EXPECT_EQ(decoded->pixels.Pixel(0, 0), RGB(10, 20, 30));
  // The second pixel's alpha is 0, so it alone is transparent.
  EXPECT_EQ(decoded->transparent, (std::vector<bool>{false, true}));

  EXPECT_EQ(EncodePng(Bitmap(0, 5)).Error(), "the picture is empty");
  // 2 by 2 pixels need 16 bytes; with three, the picture counts as empty.
  EXPECT_EQ(EncodePng(RgbaImage{2, 2, {1, 2, 3}}).Error(), "the picture is empty");
}

TEST(PngTest, ReadingSomethingElseFails) {
  EXPECT_FALSE(DecodePng("not a picture"));
  EXPECT_FALSE(DecodePng(""));
  const std::string png = *EncodePng(Bitmap(3, 3, clRed));
  // The signature is still whole in this half, so it is the missing data that must be noticed.
  EXPECT_FALSE(DecodePng(png.substr(0, png.size() / 2)));  // cut short
}

}  // namespace

}  // namespace yokudeki
