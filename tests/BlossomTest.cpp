#include <gtest/gtest.h>

#include "tests/TestSupport.h"

namespace yokudeki {

namespace {

class BlossomTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { activation_ = new Activation(Activate(0, 1)); }
  static void TearDownTestSuite() { delete activation_; }
  static const std::vector<CanvasCall>& Calls() { return activation_->calls; }
  static inline Activation* activation_ = nullptr;
};

TEST_F(BlossomTest, CallSequence) {
  // After the clearing: the lettering's two columns, the prompt, one move and 451 lines.
  const std::vector<CanvasCall>& calls = Calls();
  ASSERT_EQ(calls.size(), 1u + 2 + 1 + 1 + 451);
  EXPECT_EQ(calls[1].op, CanvasCall::Op::TextOut);
  EXPECT_EQ(calls[2].op, CanvasCall::Op::TextOut);
  EXPECT_EQ(calls[1].font_color, clFuchsia);
  EXPECT_EQ(calls[1].brush_style, bsClear);

  const CanvasCall& prompt = calls[3];
  EXPECT_EQ(prompt.text, "桜をクリック");
  EXPECT_EQ(prompt.x, 34);            // the font height
  EXPECT_EQ(prompt.y, 394);           // 7/8 of 450 is 393.75
  EXPECT_EQ(prompt.font.Height, 34);  // 3 × 450 / 40 is 33.75
  EXPECT_EQ(prompt.font.Escapement, 0);
  EXPECT_EQ(prompt.font.Face(), "ＭＳ Ｐゴシック");
  EXPECT_EQ(prompt.font_color, clFuchsia);
  EXPECT_EQ(prompt.brush_style, bsClear);

  EXPECT_EQ(calls[4].op, CanvasCall::Op::MoveTo);
  EXPECT_EQ(CallsOf(calls, CanvasCall::Op::LineTo).size(), 451u);
  for (const CanvasCall& line : CallsOf(calls, CanvasCall::Op::LineTo)) {
    ASSERT_EQ(line.pen_width, 4);
  }
}

TEST_F(BlossomTest, OutlinePointsAndColours) {
  const std::vector<CanvasCall> lines = CallsOf(Calls(), CanvasCall::Op::LineTo);
  struct Point {
    int i, x, y;
    TColor color;
  } points[] = {
      {0, 85, 225, 0x00FF05FF},
      {1, 83, 227, 0x00FF0AFF},
      {36, 29, 333, 0x00FFB9FF},
      {45, 61, 344, 0x00FF8CFF},
      {54, 62, 378, 0x00FFB9FF},
      {90, 182, 358, 0x00FF05FF},
      {225, 428, 225, 0x00FF8CFF},
      {450, 85, 225, 0x00FF05FF},
      // Ties in exact arithmetic at x = 137.5; the accumulated radius puts both below.
      {75, 137, 377, 0},
      {375, 137, 73, 0},
  };
  for (const Point& p : points) {
    EXPECT_EQ(Pixel(lines[p.i].x, lines[p.i].y), Pixel(p.x, p.y)) << "point " << p.i;
    if (p.color) {
      EXPECT_EQ(lines[p.i].pen_color, p.color) << "point " << p.i;
    }
  }
  const CanvasCall move = CallsOf(Calls(), CanvasCall::Op::MoveTo).front();
  EXPECT_EQ(Pixel(move.x, move.y), Pixel(85, 225));
}

TEST_F(BlossomTest, ExtentsAndColoursStayInRange) {
  std::int64_t min_x = 450, max_x = 0, min_y = 450, max_y = 0;
  for (const CanvasCall& line : CallsOf(Calls(), CanvasCall::Op::LineTo)) {
    min_x = std::min<std::int64_t>(min_x, line.x);
    max_x = std::max<std::int64_t>(max_x, line.x);
    min_y = std::min<std::int64_t>(min_y, line.y);
    max_y = std::max<std::int64_t>(max_y, line.y);
    // Only green changes, between 5 and 185: it never carries into red or blue.
    ASSERT_EQ(line.pen_color & 0x00FF00FF, 0x00FF00FFu);
    ASSERT_GE(GreenOf(line.pen_color), 5);
    ASSERT_LE(GreenOf(line.pen_color), 185);
  }
  EXPECT_EQ(std::make_tuple(min_x, max_x, min_y, max_y), std::make_tuple(29, 447, 5, 445));
}

TEST_F(BlossomTest, PictureHoldsOutlineLetteringAndPromptOnWhite) {
  const Bitmap& picture = activation_->picture;
  // Lettering and prompt in fuchsia; the outline's colours are all paler.
  EXPECT_GT(PixelsOf(picture, clFuchsia).size(), 4000u);
  EXPECT_EQ(picture.Pixel(85, 225), 0x00FF05FF);  // point 0 lies on the outline
  EXPECT_EQ(picture.Pixel(225, 225), clWhite);    // nothing is filled
  EXPECT_EQ(picture.Pixel(0, 449), clWhite);
  // The outline with its 4-pixel pen stays inside the picture, clear of the edges.
  for (const Pixel& p : PixelsNot(picture, clWhite)) {
    ASSERT_TRUE(p.x >= 27 && p.y >= 3 && p.y <= 447) << p;
  }
}

TEST(BlossomSizeTest, LeavesThePenItSet) {
  FormAndCanvas bench;
  TCanvas& canvas = bench.canvas;
  bench.form.DrawBlossom(canvas, 450);
  EXPECT_EQ(canvas.Pen.Width(), 4);
  EXPECT_EQ(canvas.Pen.Color(), 0x00FF05FFu);
  EXPECT_EQ(canvas.Brush.Style(), bsClear);
  EXPECT_EQ(canvas.Font.Height(), 34);
  EXPECT_EQ(canvas.PenPos(), (TPoint{85, 225}));
}

}  // namespace

}  // namespace yokudeki
