#include <gtest/gtest.h>

#include <climits>
#include <random>
#include <set>

#include "canvas/raster/Raster.h"
#include "tests/TestSupport.h"

namespace yokudeki {

namespace {

std::vector<Pixel> LinePixels(std::int64_t x0, std::int64_t y0, std::int64_t x1, std::int64_t y1) {
  std::vector<Pixel> pixels;
  ForEachLinePixel(x0, y0, x1, y1, -1000, 1000, -1000, 1000, [&](std::int64_t x, std::int64_t y) {
    pixels.push_back({x, y});
  });
  return pixels;
}

struct LineCase {
  const char* name;
  int x0, y0, x1, y1;
  std::vector<Pixel> pixels;
};

TEST(LineTest, PixelsForTypicalSegments) {
  const LineCase cases[] = {
      {"horizontal", 0, 0, 3, 0, {{0, 0}, {1, 0}, {2, 0}}},
      {"horizontal backwards", 3, 0, 0, 0, {{3, 0}, {2, 0}, {1, 0}}},
      {"vertical", 2, 1, 2, 4, {{2, 1}, {2, 2}, {2, 3}}},
      {"diagonal", 0, 0, 3, 3, {{0, 0}, {1, 1}, {2, 2}}},
      {"anti-diagonal", 3, 0, 0, 3, {{3, 0}, {2, 1}, {1, 2}}},
      // Flat ties take the smaller y in both directions.
      {"flat tie", 0, 0, 4, 1, {{0, 0}, {1, 0}, {2, 0}, {3, 1}}},
      {"flat tie backwards", 4, 1, 0, 0, {{4, 1}, {3, 1}, {2, 0}, {1, 0}}},
      // Steep ties take the smaller x in both directions.
      {"steep tie", 0, 0, 1, 4, {{0, 0}, {0, 1}, {0, 2}, {1, 3}}},
      {"steep tie backwards", 1, 4, 0, 0, {{1, 4}, {1, 3}, {0, 2}, {0, 1}}},
      {"zero length", 5, 5, 5, 5, {}},
      {"one step", 5, 5, 6, 5, {{5, 5}}},
  };
  for (const LineCase& c : cases) {
    EXPECT_EQ(LinePixels(c.x0, c.y0, c.x1, c.y1), c.pixels) << c.name;
  }
}

// For every column (or row, when steep) of the segment but the last, the pixel nearest the
// ideal line, ties to the smaller coordinate, compared exactly in integers.
std::set<Pixel> NearestPixels(std::int64_t x0, std::int64_t y0, std::int64_t x1, std::int64_t y1) {
  std::set<Pixel> pixels;
  const bool steep = std::abs(y1 - y0) > std::abs(x1 - x0);
  if (steep) {
    std::swap(x0, y0);
    std::swap(x1, y1);
  }
  const std::int64_t dx = x1 - x0, dy = y1 - y0;
  const std::int64_t step = dx > 0 ? 1 : -1;
  for (std::int64_t x = x0; x != x1; x += step) {
    // The ideal minor coordinate is y0 + (x - x0) dy / dx; scale by dx to stay in integers.
    const std::int64_t scaled = y0 * dx + (x - x0) * dy;
    std::int64_t best = 0, best_distance = -1;
    for (std::int64_t y = std::min(y0, y1) - 1; y <= std::max(y0, y1) + 1; ++y) {
      const std::int64_t distance = std::abs(y * dx - scaled);
      if (best_distance < 0 || distance < best_distance) {
        best = y;
        best_distance = distance;
      }
    }
    pixels.insert(steep ? Pixel{best, x} : Pixel{x, best});
  }
  return pixels;
}

TEST(LineTest, EveryPixelIsNearestTheIdealLine) {
  std::mt19937 generator(7);
  std::uniform_int_distribution<int> coordinate(-40, 40);
  for (int n = 0; n < 5000; ++n) {
    const int x0 = coordinate(generator), y0 = coordinate(generator);
    const int x1 = coordinate(generator), y1 = coordinate(generator);
    const std::vector<Pixel> drawn = LinePixels(x0, y0, x1, y1);
    ASSERT_EQ(std::set<Pixel>(drawn.begin(), drawn.end()), NearestPixels(x0, y0, x1, y1))
        << "(" << x0 << ", " << y0 << ") to (" << x1 << ", " << y1 << ")";
  }
}

TEST(LineTest, ClippingKeepsTheSamePixels) {
  // A line far beyond a small bitmap lights exactly the pixels the whole line has there.
  const Pixel ends[][2] = {
      {{-1000, -37}, {1500, 800}}, {{64, -5000}, {-30, 7000}}, {{2000, 10}, {-2000, 11}}};
  for (const auto& end : ends) {
    std::set<Pixel> inside;
    for (const Pixel& p : LinePixels(end[0].x, end[0].y, end[1].x, end[1].y)) {
      if (p.x >= 0 && p.x < 100 && p.y >= 0 && p.y < 100) inside.insert(p);
    }
    std::set<Pixel> clipped;
    ForEachLinePixel(end[0].x, end[0].y, end[1].x, end[1].y, 0, 99, 0, 99,
                     [&](std::int64_t x, std::int64_t y) {
                       clipped.insert({x, y});
                     });
    EXPECT_EQ(clipped, inside) << end[0] << " to " << end[1];
  }
}

TEST(LineTest, WildCoordinatesAreClippedQuickly) {
  // Under the address sanitizer any write outside the bitmap fails this test.
  for (int width : {1, 3, 4, 5, 1000000}) {
    Bitmap bitmap(50, 40);
    TextDrawing text;
    TCanvas canvas(bitmap, text);
    canvas.Pen.SetWidth(width);
    canvas.MoveTo(INT_MIN, INT_MIN);
    canvas.LineTo(INT_MAX, INT_MAX);
    canvas.LineTo(INT_MIN, INT_MAX);
    canvas.LineTo(INT_MAX, INT_MIN + 1);
    canvas.LineTo(-3, 20);
    canvas.LineTo(60, 20);
    EXPECT_EQ(bitmap.Pixel(0, 20), clBlack) << width;
    EXPECT_EQ(canvas.PenPos(), (TPoint{60, 20}));
  }
}

TEST(WidePenTest, RoundFootprints) {
  // A zero-length line with a wide pen leaves one disc: a 3×3 square, a 4×4 and a 5×5 square
  // without their corners.
  const std::pair<int, std::size_t> footprints[] = {{3, 9}, {4, 12}, {5, 21}};
  for (auto [width, pixels] : footprints) {
    Bitmap bitmap(20, 20);
    TextDrawing text;
    TCanvas canvas(bitmap, text);
    canvas.Pen.SetWidth(width);
    canvas.MoveTo(10, 10);
    canvas.LineTo(10, 10);
    EXPECT_EQ(PixelsNot(bitmap, clWhite).size(), pixels) << width;
  }
}

TEST(WidePenTest, HorizontalStrokeIsAsWideAsThePenAndCoversBothEnds) {
  for (int width : {3, 4, 5}) {
    Bitmap bitmap(40, 30);
    TextDrawing text;
    TCanvas canvas(bitmap, text);
    canvas.Pen.SetWidth(width);
    canvas.MoveTo(10, 15);
    canvas.LineTo(30, 15);
    int rows = 0;
    for (int y = 0; y < 30; ++y) rows += bitmap.Pixel(20, y) == clBlack;
    EXPECT_EQ(rows, width);
    EXPECT_EQ(bitmap.Pixel(10, 15), clBlack);
    EXPECT_EQ(bitmap.Pixel(30, 15), clBlack);
    // Round ends: the corners of the w × w square at the end are left out for w > 3.
    EXPECT_EQ(bitmap.Pixel(30 + (width - 1) / 2, 15 + (width - 1) / 2),
              width == 3 ? clBlack : clWhite)
        << width;
  }
}

}  // namespace

}  // namespace yokudeki
