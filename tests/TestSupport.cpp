/*
 * Turns files, bitmaps and form activations into plain values that tests can compare. Activate
 * runs a form through ActivateWith, which returns the recorded canvas calls, the picture and the
 * caption. CallsOf and PathPoints then pick from those calls, PixelsNot and PixelsOf from a
 * picture, and SeedFor repeats whole activations until the caption fits. ScratchFolderTest gives
 * each test its own folder for the files it makes.
 */
#include "tests/TestSupport.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <ostream>
#include <random>

#include "base/FileReplacement.h"

#ifndef _WIN32
// The programs the tests start speak English, whatever the language of whoever runs the tests;
// the test of the translations asks for its language itself.
[[maybe_unused]] const bool kTestsInEnglish = [] {
  setenv("LC_ALL", "C.UTF-8", 1);
  // GNU gettext can prefer LANGUAGE to LC_ALL, so setting LC_ALL alone might not be enough.
  unsetenv("LANGUAGE");
  return true;
}();
#endif

namespace yokudeki {

std::optional<PngImage> ReadPng(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  return DecodePng(std::string(std::istreambuf_iterator<char>(in), {}));
}

std::string WritePng(const Bitmap& bitmap, const std::filesystem::path& path) {
  const Result<std::string> png = EncodePng(bitmap);
  // Encoding comes first, so a bitmap that cannot be encoded leaves any file already at the path
  // untouched.
  if (!png.Ok()) return png.Error();
  return ReplaceWholeFile(path.string(), *png).Error();
}

std::ostream& operator<<(std::ostream& out, const Pixel& pixel) {
  return out << "(" << pixel.x << ", " << pixel.y << ")";
}

// Pixels come row by row, (5, 0) before (0, 1), whereas Pixel's own ordering compares x first;
// sort them or use a set before comparing with sorted pixels.
std::vector<Pixel> PixelsNot(const Bitmap& bitmap, TColor background) {
  std::vector<Pixel> pixels;
  for (int y = 0; y < bitmap.Height(); ++y) {
    for (int x = 0; x < bitmap.Width(); ++x) {
      if (bitmap.Pixel(x, y) != background) pixels.push_back({x, y});
    }
  }
  return pixels;
}

std::vector<Pixel> PixelsOf(const Bitmap& bitmap, TColor color) {
  std::vector<Pixel> pixels;
  for (int y = 0; y < bitmap.Height(); ++y) {
    for (int x = 0; x < bitmap.Width(); ++x) {
      if (bitmap.Pixel(x, y) == color) pixels.push_back({x, y});
    }
  }
  return pixels;
}

Activation Activate(std::int64_t milliseconds_of_day, std::optional<int> figure) {
  TextDrawing text;
  return ActivateWith(text, milliseconds_of_day, figure);
}

Activation ActivateWith(TextDrawing& text, std::int64_t milliseconds_of_day,
                        std::optional<int> figure) {
  FixedClock clock(milliseconds_of_day);
  Random random;
  TForm5 form(clock, random, text);
  form.SetFigureOverride(figure);
  Activation activation;
  // The recorder must be in place before FormActivate, or the calls made there would be missed.
  form.Image1.Canvas().SetRecorder(&activation.calls);
  form.FormActivate(nullptr);
  activation.picture = *form.Image1.Picture();
  activation.caption = form.Caption;
  return activation;
}

std::vector<CanvasCall> CallsOf(const std::vector<CanvasCall>& calls, CanvasCall::Op op) {
  std::vector<CanvasCall> found;
  for (const CanvasCall& call : calls) {
    if (call.op == op) found.push_back(call);
  }
  return found;
}

// Separate strokes run together in the result, since nothing marks which points came from a
// MoveTo.
std::vector<Pixel> PathPoints(const std::vector<CanvasCall>& calls) {
  std::vector<Pixel> points;
  for (const CanvasCall& call : calls) {
    if (call.op == CanvasCall::Op::MoveTo || call.op == CanvasCall::Op::LineTo) {
      points.push_back({call.x, call.y});
    }
  }
  return points;
}

std::int64_t SeedFor(int figure, std::int64_t from) {
  // The search has no upper end, so the figure must be one that an activation can pick.
  for (std::int64_t seed = from;; ++seed) {
    if (Activate(seed).caption == std::to_string(figure)) return seed;
  }
}

std::vector<std::string> Entries(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    names.push_back(entry.path().filename().string());
  }
  // Directory iteration has no specified order.
  std::sort(names.begin(), names.end());
  return names;
}

void ScratchFolderTest::SetUp() {
  const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
  // The random number keeps apart runs of the same test that overlap.
  folder_ = std::filesystem::temp_directory_path() /
            ("yokudeki-" + std::to_string(std::random_device{}()) + "-" + test->test_suite_name() +
             "-" + test->name());
  std::filesystem::create_directories(folder_);
}

void ScratchFolderTest::TearDown() { std::filesystem::remove_all(folder_); }

}  // namespace yokudeki
