#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "base/Bitmap.h"
#include "canvas/TCanvas.h"
#include "canvas/TextDrawing.h"
#include "canvas/png/Png.h"
#include "form/Unit5.h"

namespace yokudeki {

// Pixel coordinates, comparable and printable in test failures.
struct Pixel {
  std::int64_t x, y;
  auto operator<=>(const Pixel&) const = default;
};
std::ostream& operator<<(std::ostream& out, const Pixel& pixel);

// The pixels of `bitmap` whose colour differs from `background`.
std::vector<Pixel> PixelsNot(const Bitmap& bitmap, TColor background);
// The pixels of `bitmap` with colour `color`.
std::vector<Pixel> PixelsOf(const Bitmap& bitmap, TColor color);

// One form activation at the given millisecond of the day, optionally forcing the figure,
// with every canvas call recorded.
struct Activation {
  std::vector<CanvasCall> calls;
  Bitmap picture{0, 0};
  std::string caption;
};
Activation Activate(std::int64_t milliseconds_of_day, std::optional<int> figure = std::nullopt);
// The same, with the text drawn by `text`.
Activation ActivateWith(TextDrawing& text, std::int64_t milliseconds_of_day,
                        std::optional<int> figure = std::nullopt);

// A form beside a fresh 450 × 450 picture whose canvas records its calls, for calling one
// drawing routine directly. The generator starts from `seed`.
struct FormAndCanvas {
  explicit FormAndCanvas(std::uint64_t seed = 0) {
    random.Seed(seed);
    canvas.SetRecorder(&calls);
  }
  FixedClock clock{0};
  Random random;
  TextDrawing text;
  TForm5 form{clock, random, text};
  Bitmap picture{450, 450};
  TCanvas canvas{picture, text};
  std::vector<CanvasCall> calls;
};

// The calls of one kind, in order.
std::vector<CanvasCall> CallsOf(const std::vector<CanvasCall>& calls, CanvasCall::Op op);

// The points of the MoveTo and LineTo calls, in order.
std::vector<Pixel> PathPoints(const std::vector<CanvasCall>& calls);

// A millisecond of the day whose activation picks `figure`, searching upward from `from`.
std::int64_t SeedFor(int figure, std::int64_t from = 0);

// Reads the PNG file at `path`; nullopt where there is none, or it is something else.
std::optional<PngImage> ReadPng(const std::filesystem::path& path);
// Saves `bitmap` as an RGBA PNG file at `path`, replacing it whole; empty, or the reason.
std::string WritePng(const Bitmap& bitmap, const std::filesystem::path& path);

// The names in a folder, sorted.
std::vector<std::string> Entries(const std::filesystem::path& folder);

// A test with a folder of its own under the temporary directory, removed afterwards.
class ScratchFolderTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  std::filesystem::path folder_;
};

}  // namespace yokudeki
