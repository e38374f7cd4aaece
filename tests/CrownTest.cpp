/*
 * Draws the crown and checks the recorded canvas calls, the finished picture and the geometry
 * functions behind them. The fixture activates the form once for its whole suite; Split cuts that
 * recording by position into lettering, leaves and ribbons, and the CrownTest cases read the
 * shared result. The tests rest on one another: CallSequence pins the layout that Split's offsets
 * take for granted. CrownAgainTest draws twice on one form to show what carries over between
 * figures, and CrownGeometryTest calls the placing functions directly, without a canvas.
 */
#include <gtest/gtest.h>

#include "form/Crown.h"
#include "tests/TestSupport.h"

namespace yokudeki {

namespace {

// The pen and fill colour of the nth leaf of a branch. Each step adds 0x10 to the lowest and third
// bytes: n = 1 gives 0x0010FF10 and n = 15 gives 0x00F0FFF0. At n = 16 both bytes would carry into
// their neighbours, so n must stay within 15.
constexpr TColor LeafColor(int n) { return 0x0000FF00 + n * 0x00100010; }

// One leaf as drawn: its outline's seven points and its fill.
struct Leaf {
  // The seventh point repeats the first, which closes the line around the fill.
  std::vector<Pixel> outline;
  CanvasCall fill;
};

struct Crown {
  std::vector<CanvasCall> calls;  // after the clearing
  std::vector<Leaf> leaves;       // in drawing order: i = 2..16, then 34..20
  std::vector<Pixel> ribbons[2];
  Bitmap picture{0, 0};
};

// Drops the clearing call, so indices here are one lower than in the raw recording. A leaf takes
// eight calls: a move, six lines and a fill. Leaf k therefore starts at 3 + 8k, and the ribbons
// start at 243 and 284 of 325 calls.
Crown Split(const Activation& activation) {
  Crown crown;
  crown.calls.assign(activation.calls.begin() + 1, activation.calls.end());
  crown.picture = activation.picture;
  std::size_t at = 3;  // after the two lettering columns and the prompt
  // A recording that ends early yields fewer leaves instead of a read past its end; a leaf is
  // taken when all eight of its calls are there.
  for (int leaf = 0; leaf < 30 && at + 8 <= crown.calls.size(); ++leaf, at += 8) {
    Leaf drawn;
    for (std::size_t k = at; k < at + 7; ++k)
      drawn.outline.push_back({crown.calls[k].x, crown.calls[k].y});
    drawn.fill = crown.calls[at + 7];
    crown.leaves.push_back(drawn);
  }
  for (auto& ribbon : crown.ribbons) {
    // Both ribbons may come out short if calls are lacking, so RibbonStrokes asserts 41 points
    // before it indexes them.
    for (std::size_t k = at; k < at + 41 && k < crown.calls.size(); ++k) {
      ribbon.push_back({crown.calls[k].x, crown.calls[k].y});
    }
    at += 41;
  }
  return crown;
}

class CrownTest : public ::testing::Test {
 protected:
  // One drawing serves all the tests of the suite, so they must leave it unchanged or their
  // results would depend on run order.
  static void SetUpTestSuite() { crown_ = new Crown(Split(Activate(0, 0))); }
  static void TearDownTestSuite() { delete crown_; }
  static inline Crown* crown_ = nullptr;
};

TEST_F(CrownTest, CallSequence) {
  const std::vector<CanvasCall>& calls = crown_->calls;
  // Lettering, prompt, 30 leaves of a move, six lines and a fill, two ribbons of 41 points.
  ASSERT_EQ(calls.size(), 2u + 1 + 30 * 8 + 2 * 41);
  EXPECT_EQ(calls[0].font_color, clYellow);
  EXPECT_EQ(calls[0].brush_style, bsClear);
  const CanvasCall& prompt = calls[2];
  EXPECT_EQ(prompt.op, CanvasCall::Op::TextOut);
  EXPECT_EQ(prompt.text, "冠をクリック");
  EXPECT_EQ(Pixel(prompt.x, prompt.y), Pixel(0, 423));
  EXPECT_EQ(prompt.font.Height, 27);
  EXPECT_EQ(prompt.font.Escapement, 0);
  EXPECT_EQ(prompt.font_color, clYellow);
  EXPECT_EQ(prompt.brush_style, bsClear);
  for (std::size_t k = 3; k < 3 + 30 * 8; k += 8) {
    EXPECT_EQ(calls[k].op, CanvasCall::Op::MoveTo);
    for (std::size_t line = k + 1; line < k + 7; ++line)
      EXPECT_EQ(calls[line].op, CanvasCall::Op::LineTo);
    EXPECT_EQ(calls[k + 7].op, CanvasCall::Op::FloodFill);
  }
}

TEST_F(CrownTest, LeavesFromTheirListedPoints) {
  struct Case {
    const char* name;
    // Indices 0 to 14 are the first branch and 15 to 29 the second, where the colours start over:
    // index 15 is again 0x0010FF10.
    int index;  // in drawing order
    std::vector<Pixel> outline;
    Pixel seed;
    TColor color;
  } cases[] = {
      {"first branch, first leaf",
       0,
       {{225, 423}, {246, 419}, {268, 423}, {285, 441}, {264, 444}, {242, 441}, {225, 423}},
       {255, 432},
       0x0010FF10},
      {"first branch, second leaf",
       1,
       {{259, 420}, {279, 413}, {296, 399}, {302, 375}, {283, 382}, {265, 395}, {259, 420}},
       {281, 397},
       0x0020FF20},
      {"first branch, last leaf",
       14,
       {{352, 73}, {334, 63}, {319, 46}, {318, 21}, {336, 32}, {351, 48}, {352, 73}},
       {335, 47},
       0x00F0FFF0},
      {"second branch, first leaf",
       15,
       {{98, 377}, {84, 361}, {65, 349}, {40, 352}, {54, 368}, {73, 379}, {98, 377}},
       {69, 364},
       0x0010FF10},
      {"second branch, last leaf",
       29,
       {{225, 27}, {246, 31}, {268, 27}, {285, 9}, {264, 6}, {242, 9}, {225, 27}},
       {255, 18},
       0x00F0FFF0},
  };
  for (const Case& c : cases) {
    const Leaf& leaf = crown_->leaves[c.index];
    EXPECT_EQ(leaf.outline, c.outline) << c.name;
    EXPECT_EQ(Pixel(leaf.fill.x, leaf.fill.y), c.seed) << c.name;
    // The border colour of the fill equals both pen and brush, so painted pixels count as border
    // from then on.
    EXPECT_EQ(leaf.fill.color, c.color) << c.name;
    EXPECT_EQ(leaf.fill.pen_color, c.color) << c.name;
    EXPECT_EQ(leaf.fill.brush_color, c.color) << c.name;
  }
}

TEST_F(CrownTest, LeafColoursShadeUpEachBranch) {
  for (int n = 1; n <= 15; ++n) {
    EXPECT_EQ(crown_->leaves[n - 1].fill.pen_color, LeafColor(n)) << "first branch, leaf " << n;
    EXPECT_EQ(crown_->leaves[15 + n - 1].fill.pen_color, LeafColor(n))
        << "second branch, leaf " << n;
  }
}

TEST_F(CrownTest, EveryLeafIsFilledInsideItsOutline) {
  const Bitmap& picture = crown_->picture;
  for (int n = 1; n <= 15; ++n) {
    const Leaf* leaves[] = {&crown_->leaves[n - 1], &crown_->leaves[15 + n - 1]};
    // The two leaves of one colour lie far apart, so each pixel of that colour belongs to the
    // one whose outline box holds it: the fill never leaked.
    std::size_t filled[2] = {};
    for (const Pixel& p : PixelsOf(picture, LeafColor(n))) {
      bool inside = false;
      for (int side = 0; side < 2; ++side) {
        // The box starts inside out, so the first outline point sets all four sides. For the very
        // first leaf it ends as x 225 to 285, y 419 to 444, edges included because the outline
        // itself has the leaf's colour.
        std::int64_t left = 450, right = 0, top = 450, bottom = 0;
        for (const Pixel& q : leaves[side]->outline) {
          left = std::min(left, q.x), right = std::max(right, q.x);
          top = std::min(top, q.y), bottom = std::max(bottom, q.y);
        }
        if (p.x >= left && p.x <= right && p.y >= top && p.y <= bottom) {
          inside = true;
          ++filled[side];
        }
      }
      ASSERT_TRUE(inside) << "leaf colour " << n << " at " << p;
    }
    // A 1-pixel outline holds about 120 pixels; the fill brings several hundred more.
    EXPECT_GT(filled[0], 500u) << "first branch, leaf " << n;
    EXPECT_GT(filled[1], 500u) << "second branch, leaf " << n;
  }
}

TEST_F(CrownTest, RibbonStrokes) {
  const std::vector<Pixel>& first = crown_->ribbons[0];
  const std::vector<Pixel>& second = crown_->ribbons[1];
  ASSERT_EQ(first.size(), 41u);
  ASSERT_EQ(second.size(), 41u);
  // The ribbons start at the bases of the two branches' first leaves, (98, 377) and (225, 423),
  // and both pass (152, 424) at their point 20.
  EXPECT_EQ(first[0], Pixel(98, 377));
  EXPECT_EQ(first[1], Pixel(100, 379));
  EXPECT_EQ(first[20], Pixel(152, 424));  // the crossing
  EXPECT_EQ(first[36], Pixel(210, 446));
  EXPECT_EQ(first[40], Pixel(225, 446));
  EXPECT_EQ(second[0], Pixel(225, 423));
  EXPECT_EQ(second[1], Pixel(222, 423));
  EXPECT_EQ(second[20], Pixel(152, 424));
  EXPECT_EQ(second[36], Pixel(95, 405));
  EXPECT_EQ(second[40], Pixel(83, 395));
  const CanvasCall& last = crown_->calls.back();
  EXPECT_EQ(last.pen_color, clLime);
  // This width stays on the canvas afterwards; CrownAgainTest relies on it.
  EXPECT_EQ(last.pen_width, 3);
}

TEST_F(CrownTest, EveryPointInsideThePictureAndTheCornerWhite) {
  std::int64_t min_x = 450, max_x = 0, min_y = 450, max_y = 0;
  for (const CanvasCall& call : crown_->calls) {
    // Text positions are left out: the prompt's x of 0 would hide the strokes' true minimum of 2.
    if (call.op == CanvasCall::Op::TextOut) continue;
    min_x = std::min<std::int64_t>(min_x, call.x), max_x = std::max<std::int64_t>(max_x, call.x);
    min_y = std::min<std::int64_t>(min_y, call.y), max_y = std::max<std::int64_t>(max_y, call.y);
  }
  EXPECT_EQ(std::make_tuple(min_x, max_x, min_y, max_y), std::make_tuple(2, 448, 2, 447));
  EXPECT_EQ(crown_->picture.Pixel(0, 449), clWhite);
}

TEST(CrownAgainTest, OutlinesTakeThePenWidthTheLastFigureLeft) {
  FixedClock clock(0);
  Random random;
  TextDrawing text;
  TForm5 form(clock, random, text);
  form.SetFigureOverride(0);
  std::vector<CanvasCall> first, second;
  form.Image1.Canvas().SetRecorder(&first);
  form.FormActivate(nullptr);
  // A copy, since the second activation replaces what the form's picture shows.
  const Bitmap first_picture = *form.Image1.Picture();
  form.Image1.Canvas().SetRecorder(&second);
  form.FormActivate(nullptr);

  ASSERT_EQ(first.size(), second.size());
  for (std::size_t k = 0; k < first.size(); ++k) {
    // Pen width is left out of the comparison because it is the one setting expected to differ;
    // the points and colours must not.
    EXPECT_EQ(std::tie(first[k].op, first[k].x, first[k].y, first[k].pen_color),
              std::tie(second[k].op, second[k].x, second[k].y, second[k].pen_color))
        << "call " << k;
  }
  // Fresh canvas: 1-pixel outlines. Right after a crown: the ribbon's 3-pixel pen.
  EXPECT_EQ(first[4].op, CanvasCall::Op::MoveTo);
  // These recordings still hold the clearing as call 0, so the first leaf's move is call 4 and its
  // first line call 5.
  EXPECT_EQ(first[5].pen_width, 1);
  EXPECT_EQ(second[5].pen_width, 3);
  // Wider outlines leave less room for the fill, so the pictures differ.
  EXPECT_NE(*form.Image1.Picture(), first_picture);
}

TEST(CrownGeometryTest, LeafBasesAndRibbonPointsAsListed) {
  // At size 450: centre 225, radius 198; the offsets and the tilt as the crown sets them.
  constexpr double kMinus110 = -1.9198621771937625, k100 = 1.7453292519943295;
  // In degrees the constants are −110, 100, 130 and 90. The expected bases lie 10 degrees apart
  // per step of i on the circle: i = 2 is straight below the centre at 225 + 198 = 423, and i = 20
  // straight above at 225 − 198 = 27.
  constexpr double k130 = 2.2689280275926285, k90 = 1.5707963267948966;
  struct LeafCase {
    int i;
    double tilt;
    double base_x, base_y;
  } leaves[] = {
      {2, k100, 225, 423},  // exactly
      {3, k100, 259.382339, 419.991935},
      {16, k100, 352.271947, 73.323200},
      {34, -k100, 97.728053, 376.676800},
      {20, -k100, 225, 27},
  };
  for (const LeafCase& c : leaves) {
    const LeafPlace place = PlaceLeaf(c.i, kMinus110, c.tilt, 198, 225);
    // The bases are listed to six decimals, so the tolerance is half a unit of the last one. They
    // are unrounded here; whole pixels appear in the points built from them.
    EXPECT_NEAR(place.base_x, c.base_x, 5e-7) << c.i;
    EXPECT_NEAR(place.base_y, c.base_y, 5e-7) << c.i;
  }
  // The first leaf's tip and fill seed, mirrored (sign −1).
  const LeafPlace first = PlaceLeaf(2, kMinus110, k100, 198, 225);
  EXPECT_EQ(LeafPoint(first, {40, 20}, -1), (TPoint{285, 441}));
  // Half the tip's offsets give half its distance from the base, (30, 9) against (60, 18), which
  // puts the seed inside the leaf.
  EXPECT_EQ(LeafPoint(first, {20, 10}, -1), (TPoint{255, 432}));

  struct RibbonCase {
    double offset;
    int i;
    TPoint point;
  } ribbon[] = {
      {k130, 0, {98, 377}}, {k130, 20, {152, 424}}, {k130, 36, {210, 446}}, {k130, 40, {225, 446}},
      {k90, 0, {225, 423}}, {k90, -20, {152, 424}}, {k90, -36, {95, 405}},  {k90, -40, {83, 395}},
  };
  for (const RibbonCase& c : ribbon) {
    // The second ribbon counts i downwards, so its recorded point 20 is i = −20 here.
    EXPECT_EQ(RibbonPoint(c.i, c.offset, 198, 225), c.point) << c.i;
  }
}

}  // namespace

}  // namespace yokudeki
