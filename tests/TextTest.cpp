#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "canvas/text/TextEngine.h"
#include "tests/TestSupport.h"

namespace yokudeki {

namespace {

TEST(FaceTest, DefaultFaceAndItsVerticalFormResolveToIPAPGothic) {
  for (const char* name : {"ＭＳ Ｐゴシック", "@ＭＳ Ｐゴシック"}) {
    auto metrics = TextEngine().Measure(name, 75, "よくできました！冠桜花○をクリック");
    ASSERT_TRUE(metrics) << name;
    EXPECT_TRUE(metrics->file.ends_with("/ipagp.ttf")) << name << ": " << metrics->file;
  }
}

TEST(FaceTest, PositiveHeightIsTheWindowsCell) {
  // IPAPGothic: 2048 units per em, Windows ascent 1802 and descent 401.
  struct Case {
    int height;
    double em, ascent, descent;
  } cases[] = {{75, 69.7231, 61.3482, 13.6518},
               {34, 31.6078, 27.8112, 6.1888},
               {32, 29.7485, 26.1752, 5.8248},
               {27, 25.1003, 22.0853, 4.9147}};
  for (const Case& c : cases) {
    auto metrics = TextEngine().Measure("ＭＳ Ｐゴシック", c.height, "冠");
    ASSERT_TRUE(metrics);
    EXPECT_NEAR(metrics->cell, c.height, 1e-9);
    EXPECT_NEAR(metrics->em, c.em, 1e-4) << c.height;
    EXPECT_NEAR(metrics->ascent, c.ascent, 1e-4) << c.height;
    EXPECT_NEAR(metrics->descent, c.descent, 1e-4) << c.height;
  }
  auto em_request = TextEngine().Measure("ＭＳ Ｐゴシック", -30, "冠");
  ASSERT_TRUE(em_request);
  EXPECT_NEAR(em_request->em, 30, 1e-9);
}

TEST(FaceTest, VerticalRunsUseTheFacesVerticalAdvances) {
  // The vertical forms advance by the face's own vertical metrics, 7536 units for these four.
  auto column = TextEngine().Measure("@ＭＳ Ｐゴシック", 75, "よくでき");
  ASSERT_TRUE(column);
  EXPECT_NEAR(column->advance, 256.56, 0.01);
  auto prompt = TextEngine().Measure("ＭＳ Ｐゴシック", 27, "冠をクリック");
  ASSERT_TRUE(prompt);
  EXPECT_NEAR(prompt->advance, 123.48, 0.01);
}

struct Box {
  std::int64_t left = INT64_MAX, top = INT64_MAX, right = INT64_MIN, bottom = INT64_MIN;
};
Box InkBox(const std::vector<Pixel>& pixels) {
  Box box;
  for (const Pixel& p : pixels) {
    box.left = std::min(box.left, p.x);
    box.right = std::max(box.right, p.x);
    box.top = std::min(box.top, p.y);
    box.bottom = std::max(box.bottom, p.y);
  }
  return box;
}

Bitmap DrawTextOnWhite(int x, int y, std::string_view text, std::string_view face, int height,
                       int escapement, std::optional<TColor> brush = std::nullopt) {
  Bitmap bitmap(450, 450);
  TextDrawing drawing;
  TCanvas canvas(bitmap, drawing);
  canvas.Font.SetName(face);
  canvas.Font.SetHeight(height);
  canvas.Font.SetColor(clFuchsia);
  if (escapement != 0) {
    LogFont record;
    ReadFontRecord(canvas.Font.Handle(), record);
    record.Escapement = escapement;
    canvas.Font.SetHandle(MakeFontFromRecord(record));
  }
  if (brush) {
    canvas.Brush.SetColor(*brush);
  } else {
    canvas.Brush.SetStyle(bsClear);
  }
  canvas.TextOut(x, y, text);
  return bitmap;
}

TEST(TextOutTest, UprightTextStaysInItsCellInTheFontColourOnly) {
  const Bitmap bitmap = DrawTextOnWhite(0, 423, "冠をクリック", "ＭＳ Ｐゴシック", 27, 0);
  const std::vector<Pixel> ink = PixelsNot(bitmap, clWhite);
  ASSERT_GT(ink.size(), 300u);
  EXPECT_EQ(PixelsOf(bitmap, clFuchsia).size(), ink.size());  // no smoothing, no fringe
  const Box box = InkBox(ink);
  EXPECT_GE(box.left, 0);
  EXPECT_LE(box.right, 124);
  EXPECT_GE(box.top, 423);
  EXPECT_LE(box.bottom, 449);
  EXPECT_EQ(bitmap.Pixel(0, 449), clWhite);  // the corner the crown's prompt must not cover
}

TEST(TextOutTest, VerticalColumnTurnedByTheEscapementStaysInItsCells) {
  // "よくでき" at (360, 112), escapement -110°: the column runs down and 20° left, the cells
  // reach 75 pixels across it, to the left and slightly up.
  const Bitmap bitmap = DrawTextOnWhite(360, 112, "よくでき", "@ＭＳ Ｐゴシック", 75, -1100);
  const std::vector<Pixel> ink = PixelsNot(bitmap, clWhite);
  ASSERT_GT(ink.size(), 2000u);
  EXPECT_EQ(PixelsOf(bitmap, clFuchsia).size(), ink.size());
  const double pi = std::acos(-1.0), angle = -110 * pi / 180;
  const double base_x = std::cos(angle), base_y = -std::sin(angle);
  const double across_x = std::sin(angle), across_y = std::cos(angle);
  for (const Pixel& p : ink) {
    const double dx = p.x + 0.5 - 360, dy = p.y + 0.5 - 112;
    const double along = dx * base_x + dy * base_y, across = dx * across_x + dy * across_y;
    ASSERT_TRUE(along > -1 && along < 257.6 && across > -1 && across < 76) << p;
  }
  const Box box = InkBox(ink);
  EXPECT_NEAR(box.left, 225, 2);
  EXPECT_NEAR(box.right, 336, 2);
  EXPECT_NEAR(box.top, 101, 2);
  EXPECT_NEAR(box.bottom, 339, 2);
}

TEST(TextOutTest, AQuarterTurnSwapsTheInkBox) {
  const Box flat =
      InkBox(PixelsNot(DrawTextOnWhite(100, 300, "クリック", "IPAPGothic", 40, 0), clWhite));
  const Box up =
      InkBox(PixelsNot(DrawTextOnWhite(100, 300, "クリック", "IPAPGothic", 40, 900), clWhite));
  EXPECT_NEAR(up.right - up.left, flat.bottom - flat.top, 1);
  EXPECT_NEAR(up.bottom - up.top, flat.right - flat.left, 1);
  // Turned counter-clockwise about its corner, the text now runs up from (100, 300).
  EXPECT_LE(up.bottom, 300);
  EXPECT_GE(up.left, 100);
}

TEST(TextOutTest, SolidBrushFillsTheCellsFirst) {
  const Bitmap bitmap =
      DrawTextOnWhite(10, 20, "冠をクリック", "ＭＳ Ｐゴシック", 27, 0, TColor{0x0000AA00});
  const std::vector<Pixel> painted = PixelsNot(bitmap, clWhite);
  const Box box = InkBox(painted);
  EXPECT_EQ(box.left, 10);
  EXPECT_EQ(box.top, 20);
  EXPECT_EQ(box.bottom, 20 + 27 - 1);
  EXPECT_NEAR(box.right, 10 + 123, 1);
  EXPECT_EQ(painted.size(),
            PixelsOf(bitmap, 0x0000AA00).size() + PixelsOf(bitmap, clFuchsia).size());
  EXPECT_GT(PixelsOf(bitmap, clFuchsia).size(), 300u);
}

TEST(TextOutTest, TextFarOutsideTheBitmapIsClipped) {
  // Far out, nothing reaches the bitmap; near its edges, only the text's own colours do.
  for (int x : {INT_MIN, -5000, 440, INT_MAX}) {
    for (int y : {INT_MIN, -20, 445, INT_MAX}) {
      const Bitmap bitmap = DrawTextOnWhite(x, y, "よくでき", "@ＭＳ Ｐゴシック", 75, -1100, clRed);
      const std::vector<Pixel> painted = PixelsNot(bitmap, clWhite);
      if (x != 440 || y == INT_MIN || y == INT_MAX) {
        EXPECT_TRUE(painted.empty()) << x << ", " << y;
      }
      EXPECT_EQ(painted.size(), PixelsOf(bitmap, clRed).size() + PixelsOf(bitmap, clFuchsia).size())
          << x << ", " << y;
    }
  }
  // Invalid UTF-8 draws what it can, and never crashes.
  const Bitmap broken = DrawTextOnWhite(10, 10,
                                        "\xff\xfe"
                                        "ab\xe3\x81",
                                        "IPAPGothic", 20, 0);
  EXPECT_FALSE(PixelsNot(broken, clWhite).empty());
}

TEST(TextOutTest, EachDrawingHasAnEngineOfItsOwnThatGoesWithIt) {
  // Two drawings load the text engine; the second goes; the first then writes what its face
  // cannot, so that its engine looks for another and warns: through its own drawing and
  // nothing else. (Under the address sanitizer a call into the drawing that went fails too.)
  std::vector<TextWarning> warnings;
  auto first = std::make_unique<TextDrawing>(TextSettings{
      .warn = [&warnings](const TextWarning& warning) { warnings.push_back(warning); }});
  Bitmap bitmap(450, 450);
  auto write = [&bitmap](TextDrawing& drawing, std::string_view text) {
    TCanvas canvas(bitmap, drawing);
    canvas.Font.SetName("ＭＳ Ｐゴシック");
    canvas.Font.SetHeight(27);
    canvas.Font.SetColor(clFuchsia);
    canvas.TextOut(10, 10, text);
  };
  write(*first, "冠をクリック");
  {
    TextDrawing second;
    write(second, "冠をクリック");
  }
  ASSERT_TRUE(warnings.empty());
  write(*first, "\U00010380");  // a letter of Ugaritic, which no Japanese face has
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_EQ(warnings[0].kind, TextWarning::Kind::kNoJapaneseFace);
  first.reset();
}

}  // namespace

}  // namespace yokudeki
