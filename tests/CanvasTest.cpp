#include <gtest/gtest.h>

#include <climits>

#include "tests/TestSupport.h"

namespace yokudeki {

namespace {

constexpr TColor kGreen = 0x0000AA00;
constexpr TColor kBlue = 0x00AA0000;

TEST(PropertyTest, SettingsReadBackAsStored) {
  Bitmap bitmap(4, 4);
  TextDrawing text;
  TCanvas canvas(bitmap, text);
  // A fresh canvas: black 1-pixel pen, solid white brush, the default Japanese face.
  EXPECT_EQ(canvas.Pen.Color(), clBlack);
  EXPECT_EQ(canvas.Pen.Width(), 1);
  EXPECT_EQ(canvas.Brush.Color(), clWhite);
  EXPECT_EQ(canvas.Brush.Style(), bsSolid);
  EXPECT_EQ(canvas.Font.Name(), "ＭＳ Ｐゴシック");
  EXPECT_EQ(canvas.Font.Charset(), SHIFTJIS_CHARSET);

  canvas.Pen.SetColor(0x00123456);
  canvas.Pen.SetWidth(5);
  canvas.Font.SetHeight(75);
  canvas.Font.SetColor(clYellow);
  EXPECT_EQ(canvas.Pen.Color(), 0x00123456u);
  EXPECT_EQ(canvas.Pen.Width(), 5);
  EXPECT_EQ(canvas.Font.Height(), 75);
  EXPECT_EQ(canvas.Font.Color(), clYellow);

  // A new brush colour makes a clear brush solid; a new style keeps the colour.
  canvas.Brush.SetStyle(bsClear);
  EXPECT_EQ(canvas.Brush.Style(), bsClear);
  canvas.Brush.SetColor(kGreen);
  EXPECT_EQ(canvas.Brush.Style(), bsSolid);
  EXPECT_EQ(canvas.Brush.Color(), kGreen);
}

TEST(PropertyTest, FontHandleCarriesTheRecordAndANewNameOrHeightDropsIt) {
  TFont font;
  font.SetName("@IPAPGothic");
  font.SetHeight(75);
  LogFont record;
  ASSERT_TRUE(ReadFontRecord(font.Handle(), record));
  EXPECT_EQ(record.Face(), "@IPAPGothic");
  EXPECT_EQ(record.Height, 75);
  EXPECT_EQ(record.Escapement, 0);
  EXPECT_EQ(record.CharSet, SHIFTJIS_CHARSET);

  record.Escapement = -1100;
  record.Height = 40;
  record.SetFace("@ＭＳ Ｐゴシック");
  font.SetHandle(MakeFontFromRecord(record));
  EXPECT_EQ(font.Name(), "@ＭＳ Ｐゴシック");
  EXPECT_EQ(font.Height(), 40);
  EXPECT_EQ(font.Handle()->Escapement, -1100);

  font.SetName("IPAPGothic");
  EXPECT_EQ(font.Handle()->Escapement, 0);
  EXPECT_EQ(font.Handle()->Height, 40);
  font.SetHandle(MakeFontFromRecord(record));
  font.SetHeight(27);
  EXPECT_EQ(font.Handle()->Escapement, 0);
  EXPECT_EQ(font.Handle()->Face(), "@ＭＳ Ｐゴシック");

  LogFont untouched;
  untouched.Height = 9;
  EXPECT_FALSE(ReadFontRecord(nullptr, untouched));
  EXPECT_EQ(untouched.Height, 9);
}

TEST(PropertyTest, LongFaceNamesAreCutAtACharacterBoundary) {
  LogFont record;
  record.SetFace("ああああああああああああ");        // 12 characters of 3 bytes: 36 bytes
  EXPECT_EQ(record.Face(), "ああああああああああ");  // 30 bytes and the NUL fit
}

TEST(RectangleTest, OnePixelPenCoversTheHalfOpenBox) {
  Bitmap bitmap(10, 10);
  TextDrawing text;
  TCanvas canvas(bitmap, text);
  canvas.Pen.SetColor(kBlue);
  canvas.Brush.SetColor(kGreen);
  canvas.Rectangle(2, 3, 7, 9);
  for (int y = 0; y < 10; ++y) {
    for (int x = 0; x < 10; ++x) {
      const bool inside_box = x >= 2 && x <= 6 && y >= 3 && y <= 8;
      const bool edge = x == 2 || x == 6 || y == 3 || y == 8;
      const TColor expected = !inside_box ? clWhite : edge ? kBlue : kGreen;
      EXPECT_EQ(bitmap.Pixel(x, y), expected) << Pixel{x, y};
    }
  }
  EXPECT_EQ(canvas.PenPos(), (TPoint{0, 0}));
}

TEST(RectangleTest, ClearBrushLeavesTheInside) {
  Bitmap bitmap(10, 10, kGreen);
  TextDrawing text;
  TCanvas canvas(bitmap, text);
  canvas.Brush.SetStyle(bsClear);
  canvas.Rectangle(1, 1, 9, 9);
  EXPECT_EQ(bitmap.Pixel(5, 5), kGreen);
  EXPECT_EQ(bitmap.Pixel(1, 5), clBlack);
  EXPECT_EQ(bitmap.Pixel(8, 8), clBlack);
  EXPECT_EQ(bitmap.Pixel(9, 9), kGreen);
}

TEST(RectangleTest, WhiteOnWhiteClearsEverythingWhateverThePenWidth) {
  for (int width : {1, 3, 4, 5}) {
    Bitmap bitmap(450, 450, kGreen);
    TextDrawing text;
    TCanvas canvas(bitmap, text);
    canvas.Pen.SetWidth(width);
    canvas.Brush.SetStyle(bsClear);
    canvas.Pen.SetColor(clWhite);
    canvas.Brush.SetColor(clWhite);
    canvas.Rectangle(0, 0, 450, 450);
    EXPECT_TRUE(PixelsNot(bitmap, clWhite).empty()) << width;
  }
}

TEST(RectangleTest, WildAndEmptyRectangles) {
  Bitmap bitmap(20, 20);
  TextDrawing text;
  TCanvas canvas(bitmap, text);
  canvas.Brush.SetColor(kGreen);
  canvas.Rectangle(5, 5, 5, 15);  // no width: nothing
  EXPECT_TRUE(PixelsNot(bitmap, clWhite).empty());
  canvas.Pen.SetWidth(5);
  canvas.Rectangle(INT_MIN, INT_MIN, INT_MAX, INT_MAX);  // covers all, outline far outside
  EXPECT_EQ(PixelsOf(bitmap, kGreen).size(), 400u);
  canvas.Rectangle(15, 15, -5, -5);  // corners in either order
  EXPECT_EQ(bitmap.Pixel(14, 14), clBlack);
}

// The crown's first leaf: a closed 1-pixel outline, filled from its seed in its own colour.
const Pixel kLeaf[] = {{225, 423}, {246, 419}, {268, 423}, {285, 441},
                       {264, 444}, {242, 441}, {225, 423}};
constexpr Pixel kLeafSeed{255, 432};
constexpr TColor kLeafColor = 0x0010FF10;

Bitmap DrawLeaf(int pen_width, TColor brush) {
  Bitmap bitmap(450, 450);
  TextDrawing text;
  TCanvas canvas(bitmap, text);
  canvas.Pen.SetWidth(pen_width);
  canvas.Pen.SetColor(kLeafColor);
  canvas.Brush.SetColor(brush);
  canvas.MoveTo(kLeaf[0].x, kLeaf[0].y);
  for (const Pixel& p : kLeaf) canvas.LineTo(p.x, p.y);
  canvas.FloodFill(kLeafSeed.x, kLeafSeed.y, kLeafColor, fsBorder);
  return bitmap;
}

TEST(FloodFillTest, FillsTheLeafInsideItsOutline) {
  // Outline and fill pixel counts for each pen width: the fill never leaks out.
  struct Case {
    int width;
    std::size_t outline, filled;
  } cases[] = {{1, 122, 864}, {3, 456, 708}, {4, 529, 675}, {5, 695, 603}};
  for (const Case& c : cases) {
    const Bitmap bitmap = DrawLeaf(c.width, kGreen);
    const std::vector<Pixel> filled = PixelsOf(bitmap, kGreen);
#ifdef _WIN32
    // GDI widens a wide pen's segments with rounding of its own: only 1-pixel lines, and so
    // their fill, come out exactly as our raster draws them.
    if (c.width == 1)
#endif
    {
      EXPECT_EQ(PixelsOf(bitmap, kLeafColor).size(), c.outline) << c.width;
      EXPECT_EQ(filled.size(), c.filled) << c.width;
    }
    EXPECT_GT(filled.size(), c.filled / 2) << c.width;
    for (const Pixel& p : filled) {
      ASSERT_TRUE(p.x >= 227 && p.x <= 283 && p.y >= 420 && p.y <= 443) << p;
    }
  }
}

TEST(FloodFillTest, BrushInTheBorderColourStillEnds) {
  // The crown fills each leaf in its own outline colour: the painted pixels become border.
  const Bitmap bitmap = DrawLeaf(1, kLeafColor);
  EXPECT_EQ(PixelsOf(bitmap, kLeafColor).size(), 122u + 864u);
}

TEST(FloodFillTest, FillAColourTheFillEnters) {
  // White brush, green border: painted pixels stay fillable, so only a record of visits ends
  // it.
  Bitmap bitmap(450, 450);
  TextDrawing text;
  TCanvas canvas(bitmap, text);
  canvas.Brush.SetColor(clWhite);
  canvas.FloodFill(10, 10, kGreen, fsBorder);
  EXPECT_TRUE(PixelsNot(bitmap, clWhite).empty());
  canvas.Brush.SetColor(kBlue);
  canvas.FloodFill(10, 10, kGreen, fsBorder);
  EXPECT_EQ(PixelsOf(bitmap, kBlue).size(), 450u * 450u);
}

TEST(FloodFillTest, SeedsThatPaintNothing) {
  Bitmap bitmap(20, 20);
  TextDrawing text;
  TCanvas canvas(bitmap, text);
  canvas.Brush.SetColor(kGreen);
  canvas.MoveTo(0, 10);
  canvas.LineTo(20, 10);
  canvas.FloodFill(5, 10, clBlack, fsBorder);  // on the border colour
  canvas.FloodFill(-1, 5, clBlack, fsBorder);  // outside
  canvas.FloodFill(INT_MAX, INT_MIN, clBlack, fsBorder);
  canvas.Brush.SetStyle(bsClear);
  canvas.FloodFill(5, 5, clBlack, fsBorder);  // a clear brush
  EXPECT_TRUE(PixelsOf(bitmap, kGreen).empty());

  // The border stops the fill at the line: only the upper half is painted.
  canvas.Brush.SetColor(kGreen);
  canvas.FloodFill(5, 5, clBlack, fsBorder);
  EXPECT_EQ(PixelsOf(bitmap, kGreen).size(), 200u);
  // Surface mode paints the connected pixels of the given colour.
  canvas.Brush.SetColor(kBlue);
  canvas.FloodFill(5, 15, clWhite, fsSurface);
  EXPECT_EQ(PixelsOf(bitmap, kBlue).size(), 180u);
}

TEST(RecorderTest, RecordsEachCallWithTheSettingsItDrewWith) {
  Bitmap bitmap(20, 20);
  TextDrawing text;
  TCanvas canvas(bitmap, text);
  std::vector<CanvasCall> calls;
  canvas.SetRecorder(&calls);
  canvas.MoveTo(1, 2);
  canvas.Pen.SetColor(kBlue);
  canvas.Pen.SetWidth(3);
  canvas.LineTo(5, 6);
  canvas.Brush.SetStyle(bsClear);
  canvas.FloodFill(7, 8, kGreen, fsBorder);
  ASSERT_EQ(calls.size(), 3u);
  EXPECT_EQ(calls[0].op, CanvasCall::Op::MoveTo);
  EXPECT_EQ(calls[1].op, CanvasCall::Op::LineTo);
  EXPECT_EQ(calls[1].x, 5);
  EXPECT_EQ(calls[1].pen_color, kBlue);
  EXPECT_EQ(calls[1].pen_width, 3);
  EXPECT_EQ(calls[2].color, kGreen);
  EXPECT_EQ(calls[2].brush_style, bsClear);
}

}  // namespace

}  // namespace yokudeki
