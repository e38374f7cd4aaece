/*
 * Draws the two flower figures on a recording canvas and checks what comes out: the recorded calls
 * with their pens, the curve points by index, and the painted picture. DrawSpiral and DrawRing
 * each run one figure on a bench of their own and hand back the calls and the picture. CurvePoints
 * reduces the calls to points that the tests compare with listed pixels and extents. The last test
 * goes through a whole activation instead, to tie the petal count to the generator's order of
 * draws.
 */
#include <gtest/gtest.h>

#include "tests/TestSupport.h"

namespace yokudeki {

namespace {

// Holds its own calls and picture, so a result outlives the bench it was drawn on.
struct Drawing {
  std::vector<CanvasCall> calls;
  Bitmap picture{450, 450};
};

// Figure 2 on a fresh picture, with a generator whose next draw gives `petals` petals.
Drawing DrawSpiral(int petals) {
  // A throwaway probe makes the draw, so the bench, seeded afresh with the seed found, still has
  // it ahead. The search has no bound: `petals` must be 5 or 6.
  std::uint64_t seed = 0;
  for (;; ++seed) {
    Random probe;
    probe.Seed(seed);
    if (5 + probe.DrawBelow(2) == petals) break;
  }
  FormAndCanvas bench(seed);
  bench.form.DrawFlowerSpiral(bench.canvas, 450);
  return {bench.calls, bench.picture};
}

Drawing DrawRing() {
  FormAndCanvas bench;
  bench.form.DrawFlowerRing(bench.canvas, 450);
  return {bench.calls, bench.picture};
}

struct Extent {
  // The limits start inverted, so the first point sets all four; an empty range leaves each
  // minimum above its maximum.
  std::int64_t min_x = INT64_MAX, max_x = INT64_MIN, min_y = INT64_MAX, max_y = INT64_MIN;
  bool operator==(const Extent&) const = default;
};
std::ostream& operator<<(std::ostream& out, const Extent& e) {
  return out << "x " << e.min_x << ".." << e.max_x << ", y " << e.min_y << ".." << e.max_y;
}
Extent ExtentOf(std::vector<Pixel>::const_iterator first, std::vector<Pixel>::const_iterator last) {
  Extent extent;
  for (; first != last; ++first) {
    extent.min_x = std::min(extent.min_x, first->x),
    extent.max_x = std::max(extent.max_x, first->x);
    extent.min_y = std::min(extent.min_y, first->y),
    extent.max_y = std::max(extent.max_y, first->y);
  }
  return extent;
}

// The curve's points by index: the LineTo calls, one per point.
std::vector<Pixel> CurvePoints(const std::vector<CanvasCall>& calls) {
  // Leaving out the MoveTo keeps a point's position in the vector equal to its i.
  return PathPoints(CallsOf(calls, CanvasCall::Op::LineTo));
}

// A failed ASSERT here returns only from this helper, before texts[2] is read; the calling test
// goes on.
void ExpectPromptAndLettering(const std::vector<CanvasCall>& calls) {
  const std::vector<CanvasCall> texts = CallsOf(calls, CanvasCall::Op::TextOut);
  ASSERT_EQ(texts.size(), 3u);
  for (const CanvasCall& text : texts) {
    EXPECT_EQ(text.font_color, clYellow);
    EXPECT_EQ(text.brush_style, bsClear);
  }
  EXPECT_EQ(texts[2].text, "花○をクリック");
  EXPECT_EQ(Pixel(texts[2].x, texts[2].y), Pixel(0, 386));
  EXPECT_EQ(texts[2].font.Height, 32);
  EXPECT_EQ(texts[2].font.Escapement, 0);
  // Lettering and prompt come after the curves.
  EXPECT_EQ(calls.back().op, CanvasCall::Op::TextOut);
  EXPECT_EQ(calls[calls.size() - 3].op, CanvasCall::Op::TextOut);
}

TEST(FlowerSpiralTest, CallsAndPen) {
  for (int petals : {5, 6}) {
    const Drawing drawing = DrawSpiral(petals);
    EXPECT_EQ(CallsOf(drawing.calls, CanvasCall::Op::MoveTo).size(), 1u);
    const std::vector<CanvasCall> lines = CallsOf(drawing.calls, CanvasCall::Op::LineTo);
    // i runs from 0 to 1080 with both ends included, hence 1081 lines.
    ASSERT_EQ(lines.size(), 1081u);
    for (const CanvasCall& line : lines) {
      ASSERT_EQ(line.pen_color, clRed);
      ASSERT_EQ(line.pen_width, 3);
    }
    ExpectPromptAndLettering(drawing.calls);
  }
}

TEST(FlowerSpiralTest, ListedPoints) {
  struct Case {
    int petals, i;
    Pixel point;
  } cases[] = {
      // Shared by both counts.
      {5, 0, {225, 225}},
      {5, 1, {225, 225}},
      {5, 360, {202, 312}},
      {5, 720, {185, 376}},
      {5, 721, {181, 377}},
      {5, 1080, {178, 399}},
      {6, 721, {181, 377}},
      {6, 1080, {178, 399}},
      // Five petals: notches, then tips.
      {5, 792, {61, 234}},
      {5, 864, {164, 65}},
      {5, 936, {362, 114}},
      {5, 1008, {375, 322}},
      {5, 756, {65, 354}},
      {5, 828, {46, 109}},
      {5, 900, {282, 14}},
      {5, 972, {447, 213}},
      {5, 1044, {306, 435}},
      // The nearest approach to a half: y offset 112.500015 rounds to 113.
      {5, 1012, {374, 338}},
      // Six petals: notches, then tips.
      {6, 780, {67, 267}},
      {6, 840, {105, 105}},
      {6, 900, {270, 57}},
      {6, 960, {396, 179}},
      {6, 1020, {352, 352}},
      {6, 750, {80, 370}},
      {6, 810, {21, 170}},
      {6, 870, {169, 16}},
      {6, 930, {381, 69}},
      {6, 990, {441, 283}},
      {6, 1050, {283, 442}},
  };
  // Index 0 holds the five-petal curve and index 1 the six-petal one, which is why the loop
  // subtracts 5.
  const std::vector<Pixel> points[2] = {CurvePoints(DrawSpiral(5).calls),
                                        CurvePoints(DrawSpiral(6).calls)};
  for (const Case& c : cases) {
    EXPECT_EQ(points[c.petals - 5][c.i], c.point) << c.petals << " petals, i = " << c.i;
  }
  const CanvasCall move = CallsOf(DrawSpiral(5).calls, CanvasCall::Op::MoveTo).front();
  EXPECT_EQ(Pixel(move.x, move.y), Pixel(225, 225));
}

TEST(FlowerSpiralTest, PetalCountChangesOnlyTheOuterTurn) {
  const std::vector<Pixel> five = CurvePoints(DrawSpiral(5).calls);
  const std::vector<Pixel> six = CurvePoints(DrawSpiral(6).calls);
  // The end is exclusive, so this compares i = 0 to 720.
  EXPECT_TRUE(std::equal(five.begin(), five.begin() + 721, six.begin()));
  EXPECT_EQ(five.back(), six.back());
  // Without this, a petal count that changed nothing would pass the two checks above.
  EXPECT_NE(five, six);
  EXPECT_EQ(ExtentOf(five.begin(), five.end()), (Extent{33, 448, 11, 442}));
  EXPECT_EQ(ExtentOf(six.begin(), six.end()), (Extent{19, 443, 13, 445}));
}

TEST(FlowerRingTest, CallsAndPens) {
  const Drawing drawing = DrawRing();
  EXPECT_EQ(CallsOf(drawing.calls, CanvasCall::Op::MoveTo).size(), 2u);
  const std::vector<CanvasCall> lines = CallsOf(drawing.calls, CanvasCall::Op::LineTo);
  // 361 points of the ring, k = 0 to 360, and then 701 of the spiral: 361 + 701 = 1062.
  ASSERT_EQ(lines.size(), 1062u);
  for (std::size_t k = 0; k < lines.size(); ++k) {
    const bool ring = k < 361;
    ASSERT_EQ(lines[k].pen_color, ring ? 0x00FFFFEEu : clFuchsia) << k;
    ASSERT_EQ(lines[k].pen_width, ring ? 3 : 5) << k;
  }
  ExpectPromptAndLettering(drawing.calls);
}

TEST(FlowerRingTest, ListedPointsAndExtents) {
  const Drawing drawing = DrawRing();
  const std::vector<Pixel> points = CurvePoints(drawing.calls);
  // An iterator into `points`, so spiral[0] is points[361] and spiral[700] the last point.
  const auto spiral = points.begin() + 361;
  // The ring closes on itself.
  EXPECT_EQ(points[0], Pixel(178, 381));
  EXPECT_EQ(points[360], Pixel(178, 381));
  EXPECT_EQ(points[9], Pixel(143, 391));   // the first scallop's tip
  EXPECT_EQ(points[18], Pixel(127, 361));  // the next notch
  EXPECT_EQ(ExtentOf(points.begin(), spiral), (Extent{24, 426, 44, 406}));
  // The spiral, 20 pixels left of the centre.
  const std::vector<CanvasCall> moves = CallsOf(drawing.calls, CanvasCall::Op::MoveTo);
  // moves[0] starts the ring and moves[1] the spiral, at x = 225 - 20 = 205.
  EXPECT_EQ(Pixel(moves[1].x, moves[1].y), Pixel(205, 225));
  EXPECT_EQ(spiral[0], Pixel(205, 225));
  EXPECT_EQ(spiral[360], Pixel(182, 312));
  EXPECT_EQ(spiral[700], Pixel(218, 378));
  EXPECT_EQ(ExtentOf(spiral, points.end()), (Extent{98, 346, 100, 378}));
}

TEST(FlowerRingTest, NearWhiteRingIsPainted) {
  const Drawing drawing = DrawRing();
  // The ring's colour differs from white only in its lowest byte, EE against FF, so the match has
  // to be exact.
  EXPECT_GT(PixelsOf(drawing.picture, 0x00FFFFEE).size(), 1000u);
  EXPECT_EQ(drawing.picture.Pixel(0, 449), clWhite);
}

TEST(FlowerMarksTest, PetalDrawFollowsTheFigureDraw) {
  // Seeds that pick figure 2 give 5 or 6 petals, the same with the figure forced.
  int counts[2] = {};
  // Starting again from seed + 1 moves the search on, until both petal counts have turned up.
  for (std::int64_t seed = SeedFor(2); counts[0] == 0 || counts[1] == 0;
       seed = SeedFor(2, seed + 1)) {
    const std::vector<Pixel> picked = PathPoints(Activate(seed).calls);
    // Forcing the figure must still use up the figure's draw; otherwise the petal draw would take
    // its number and the curves could differ.
    EXPECT_EQ(PathPoints(Activate(seed, 2).calls), picked) << seed;
    // i = 1044 is a tip for five petals, near a notch for six.
    const Pixel five_petal_tip{306, 435};
    // These points include the MoveTo at index 0, so curve point i is at 1 + i. Anything but the
    // five-petal tip counts as six petals.
    ++counts[picked[1 + 1044] == five_petal_tip ? 0 : 1];
    // Ends the loop with a failure if one of the counts never comes.
    ASSERT_LT(seed, 10'000);
  }
}

}  // namespace

}  // namespace yokudeki
