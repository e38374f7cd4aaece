/*
 * Draws the praise on a test canvas and checks it twice: as the recorded text calls with the font
 * each one used, and as the pixels left in the picture. SetFontAngle, which turns a font, is then
 * tested alone.
 */
#include <gtest/gtest.h>

#include "tests/TestSupport.h"

namespace yokudeki {

namespace {

TEST(PraiseTest, TwoTurnedColumnsThenAnUprightFontInTheOldFace) {
  FormAndCanvas bench;
  TCanvas& canvas = bench.canvas;
  const std::vector<CanvasCall>& calls = bench.calls;
  const Bitmap& bitmap = bench.picture;
  canvas.Brush.SetStyle(bsClear);
  bench.form.DrawPraise(canvas, clFuchsia);

  // Stops here on any other count, as the loop below indexes both calls.
  ASSERT_EQ(calls.size(), 2u);
  struct Column {
    int x, y;
    const char* text;
  } columns[] = {{360, 112, "よくでき"}, {248, 112, "ました！"}};
  for (int k = 0; k < 2; ++k) {
    EXPECT_EQ(calls[k].op, CanvasCall::Op::TextOut);
    EXPECT_EQ(calls[k].x, columns[k].x);
    EXPECT_EQ(calls[k].y, columns[k].y);
    EXPECT_EQ(calls[k].text, columns[k].text);
    EXPECT_EQ(calls[k].font.Face(), "@ＭＳ Ｐゴシック");
    EXPECT_EQ(calls[k].font.Height, 75);
    // Escapement counts tenths of a degree, so this is -110 degrees.
    EXPECT_EQ(calls[k].font.Escapement, -1100);
    EXPECT_EQ(calls[k].font.Orientation, 0);
    EXPECT_EQ(calls[k].font_color, clFuchsia);
  }

  // Once both columns are drawn, the canvas has the face without its "@" and no turn, while height
  // and colour stay as the praise set them.
  EXPECT_EQ(canvas.Font.Name(), "ＭＳ Ｐゴシック");
  EXPECT_EQ(canvas.Font.Height(), 75);
  EXPECT_EQ(canvas.Font.Color(), clFuchsia);
  EXPECT_EQ(canvas.Font.Handle()->Escapement, 0);
  EXPECT_EQ(canvas.Brush.Style(), bsClear);

  // With the clear brush only the glyphs' own pixels change, all in the colour passed in, and
  // the two columns stay apart in the upper part of the picture.
  const std::vector<Pixel> ink = PixelsNot(bitmap, clWhite);
  EXPECT_EQ(PixelsOf(bitmap, clFuchsia).size(), ink.size());
  // Without a minimum, a picture left blank would pass the loop below.
  ASSERT_GT(ink.size(), 4000u);
  for (const Pixel& p : ink) {
    ASSERT_TRUE(p.x >= 90 && p.x <= 340 && p.y >= 95 && p.y <= 345) << p;
  }
}

TEST(PraiseTest, SetFontAngleChangesOnlyTheEscapement) {
  TFont font;
  font.SetName("@IPAPGothic");
  font.SetHeight(75);
  const LogFont before = *font.Handle();
  SetFontAngle(font, -110.0f);
  // Comparing the whole record means a change to any field but Escapement fails.
  LogFont expected = before;
  expected.Escapement = -1100;
  EXPECT_EQ(*font.Handle(), expected);
  EXPECT_EQ(font.Name(), "@IPAPGothic");
  SetFontAngle(font, 12.34f);  // truncated toward zero
  EXPECT_EQ(font.Handle()->Escapement, 123);
  // -0.9 tenths becomes 0; rounding to the nearest would give -1.
  SetFontAngle(font, -0.09f);
  EXPECT_EQ(font.Handle()->Escapement, 0);
}

}  // namespace

}  // namespace yokudeki
