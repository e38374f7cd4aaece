// Writes the picture the picture floor shows (PictureFloor.cpp): yokudeki's own picture for the
// bench's seed and figure, drawn as the program draws it, in the forms an X client sends it
// cheapest. Run at build time. Usage: make_floor_picture OUT.h

#include <cstdio>
#include <fstream>
#include <sstream>

#include "form/Unit5.h"
#include "platform/Clock.h"
#include "platform/Random.h"
#include "platform/x11/PictureRuns.h"

namespace yokudeki {

namespace {

// The rectangles as the elements of an XRectangle array.
void PutRectangles(std::ostream& out, const std::vector<XRectangle>& rectangles) {
  for (const XRectangle& r : rectangles) {
    out << '{' << r.x << ',' << r.y << ',' << r.width << ',' << r.height << "},";
  }
}

}  // namespace

}  // namespace yokudeki

int main(int argc, char** argv) {
  using namespace yokudeki;
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_floor_picture OUT.h\n");
    return 2;
  }
  // The bench's run: the 0th millisecond of the day, figure 1.
  FixedClock clock(0);
  Random random;
  TextDrawing text;
  TForm5 form(clock, random, text);
  form.SetFigureOverride(1);
  form.FormActivate(nullptr);
  const Bitmap& picture = *form.Image1.Picture();
  const PictureRuns runs = RunsOf(picture, picture.Width(), picture.Height());

  std::ostringstream out;
  out << "// Made at build time by make_floor_picture: yokudeki's picture for --seed 0 --figure "
         "1.\n"
      << "#pragma once\n#include <X11/Xlib.h>\n"
      << "inline constexpr int kPictureWidth = " << picture.Width()
      << ", kPictureHeight = " << picture.Height() << ";\n"
      << "// Every pixel as 0x00RRGGBB, row after row, for one XPutImage on a 24-bit TrueColor "
         "visual.\n"
      << "alignas(64) inline unsigned kPicturePixels[] = {";
  for (const TColor colour : picture.Pixels()) out << RgbPixel(colour) << "u,";
  out << "};\n// The shown (non-white) pixels as runs, rows from the top: the window's shape.\n"
      << "inline XRectangle kShownRuns[] = {";
  PutRectangles(out, runs.shown);
  out << "};\n// The shown pixels by colour, runs merged down the rows.\n"
      << "struct ColourRectangles { unsigned long pixel; int first, count; };\n"
      << "inline XRectangle kColourRectangles[] = {";
  for (const auto& group : runs.by_colour) PutRectangles(out, group.second);
  out << "};\ninline constexpr ColourRectangles kColours[] = {";
  int first = 0;
  for (const auto& [colour, rectangles] : runs.by_colour) {
    out << '{' << RgbPixel(colour) << "ul," << first << ',' << rectangles.size() << "},";
    first += static_cast<int>(rectangles.size());
  }
  out << "};\n";
  std::ofstream(argv[1], std::ios::binary | std::ios::trunc) << out.str();
  return 0;
}
