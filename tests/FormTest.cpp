#include <gtest/gtest.h>

#include <map>

#include "tests/TestSupport.h"

namespace yokudeki {

namespace {

TEST(FormTest, ActivationDrawsTheFigureTheGeneratorPicks) {
  std::map<std::string, int> seen;
  for (std::int64_t seed = 0; seed < 200; ++seed) {
    const Activation activation = Activate(seed * 431'999);
    ASSERT_EQ(activation.caption.size(), 1u);
    ASSERT_GE(activation.caption[0], '0');
    ASSERT_LE(activation.caption[0], '3');
    ++seen[activation.caption];
  }
  EXPECT_EQ(seen.size(), 4u) << "every figure turns up";
}

TEST(FormTest, TheSameMillisecondOfTheDayPicksTheSameFigure) {
  FixedClock clock(12'345'678);
  Random random;
  TextDrawing text;
  TForm5 form(clock, random, text);
  form.FormActivate(nullptr);
  const std::string first = form.Caption;
  for (int day = 0; day < 3; ++day) {
    form.FormActivate(nullptr);
    EXPECT_EQ(form.Caption, first);
  }
}

TEST(FormTest, DrawnAgainOnTheSameCanvasAFigureLooksTheSameButTheCrown) {
  // The crown draws its leaves with the pen width the last figure left (its own tests cover
  // how); the others set every width they use.
  for (int figure = 0; figure < 4; ++figure) {
    FixedClock clock(0);
    Random random;
    TextDrawing text;
    TForm5 form(clock, random, text);
    form.SetFigureOverride(figure);
    form.FormActivate(nullptr);
    const Bitmap first_picture = *form.Image1.Picture();
    form.FormActivate(nullptr);
    EXPECT_EQ(*form.Image1.Picture() == first_picture, figure != 0) << "figure " << figure;
  }
}

TEST(FormTest, ClearingAfterAFigureResetsOnlyColoursAndBrushStyle) {
  FixedClock clock(0);
  Random random;
  TextDrawing text;
  TForm5 form(clock, random, text);
  form.SetFigureOverride(3);  // the ring leaves a 5-pixel pen and a clear brush
  form.FormActivate(nullptr);
  TCanvas& canvas = form.Image1.Canvas();
  ASSERT_EQ(canvas.Pen.Width(), 5);
  ASSERT_EQ(canvas.Brush.Style(), bsClear);

  std::vector<CanvasCall> calls;
  canvas.SetRecorder(&calls);
  form.SetFigureOverride(1);
  form.FormActivate(nullptr);
  ASSERT_FALSE(calls.empty());
  // White on white with a solid brush and the 5-pixel pen: the rectangle tests show that this
  // leaves every pixel white.
  EXPECT_EQ(calls[0].op, CanvasCall::Op::Rectangle);
  EXPECT_EQ(calls[0].pen_width, 5);
  EXPECT_EQ(calls[0].pen_color, clWhite);
  EXPECT_EQ(calls[0].brush_color, clWhite);
  EXPECT_EQ(calls[0].brush_style, bsSolid);
  // Nothing of the ring is left in the blossom's picture.
  EXPECT_TRUE(PixelsOf(canvas.Picture(), 0x00FFFFEE).empty());
}

TEST(FormTest, ActivationSequence) {
  // Clear first (white pen, solid white brush, the whole client area), then the figure.
  const Activation activation = Activate(0, 1);
  ASSERT_FALSE(activation.calls.empty());
  const CanvasCall& clear = activation.calls.front();
  EXPECT_EQ(clear.op, CanvasCall::Op::Rectangle);
  EXPECT_EQ(std::tie(clear.x, clear.y, clear.x2, clear.y2), std::make_tuple(0, 0, 450, 450));
  EXPECT_EQ(clear.pen_color, clWhite);
  EXPECT_EQ(clear.brush_color, clWhite);
  EXPECT_EQ(clear.brush_style, bsSolid);
  EXPECT_EQ(activation.caption, "1");
  EXPECT_EQ(activation.picture.Width(), 450);
  EXPECT_EQ(activation.picture.Height(), 450);
}

TEST(FormTest, ThePictureIsMadeOnceAtTheClientSizeOfItsFirstUse) {
  FixedClock clock(0);
  Random random;
  TextDrawing text;
  TForm5 form(clock, random, text);
  EXPECT_EQ(form.Image1.Picture(), nullptr);
  form.SetClientHeight(300);
  form.SetClientWidth(200);
  form.FormActivate(nullptr);  // sets the client area back to 450 × 450 before the canvas
  const Bitmap* picture = form.Image1.Picture();
  ASSERT_NE(picture, nullptr);
  EXPECT_EQ(picture->Width(), 450);
  EXPECT_EQ(form.ClientWidth(), 450);
  EXPECT_TRUE(form.Image1.Transparent);
  form.FormActivate(nullptr);
  EXPECT_EQ(form.Image1.Picture(), picture);
}

TEST(FormTest, FigureOverrideKeepsTheGeneratorsLaterDraws) {
  // The generator picks a figure even when one is forced, so the draw after it (the petal
  // count of figure 2) is the same with or without the override.
  const std::int64_t seed = SeedFor(2);
  const Activation picked = Activate(seed);
  const Activation forced = Activate(seed, 2);
  EXPECT_EQ(forced.caption, "2");
  EXPECT_EQ(forced.picture, picked.picture);
  EXPECT_EQ(PathPoints(forced.calls), PathPoints(picked.calls));
}

TEST(FormTest, ClickClosesAndTheBackgroundCountsAsErased) {
  FixedClock clock(0);
  Random random;
  TextDrawing text;
  TForm5 form(clock, random, text);
  EXPECT_FALSE(form.Closed());
  form.Image1Click(nullptr);
  EXPECT_TRUE(form.Closed());
  TMessage message{WM_ERASEBKGND, 0};
  form.FormEraseBackground(message);
  EXPECT_EQ(message.Result, 1);
}

}  // namespace

}  // namespace yokudeki
