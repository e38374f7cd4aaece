// The pictures the program saves, pixel for pixel against the golden files in tests/golden/.
// On a difference the actual picture and a picture of the differing pixels are written beside
// the build for a look. UPDATE_GOLDEN=1 (scripts/update-golden) writes the golden files anew
// and, from the same pictures, the strip at the top of the README.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "canvas/png/Png.h"
#include "canvas/text/TextEngine.h"
#include "tests/TestSupport.h"

namespace yokudeki {

namespace {

namespace fs = std::filesystem;

struct GoldenCase {
  const char* name;
  int seed;
  int figure;
};
// One case per figure, and figure 2 with both of its petal counts.
constexpr GoldenCase kCases[] = {
    {"crown", 0, 0},
    {"blossom", 0, 1},
    {"spiral-five-petals", 2, 2},
    {"spiral-six-petals", 8, 2},
    {"flower-ring", 0, 3},
};

const fs::path kGoldenFolder = fs::path(YOKUDEKI_SOURCE_DIR) / "tests" / "golden";
const fs::path kReadmePicture = fs::path(YOKUDEKI_SOURCE_DIR) / "docs" / "figures.png";

bool Updating() {
  const char* update = std::getenv("UPDATE_GOLDEN");
  return update && std::string(update) == "1";
}

// The program's own picture for a case, as saved by --output.
std::optional<PngImage> Saved(const GoldenCase& c, const fs::path& path) {
  const std::string command = std::string(YOKUDEKI_PROGRAM) + " --seed " + std::to_string(c.seed) +
                              " --figure " + std::to_string(c.figure) + " --output " +
                              path.string();
  if (std::system(command.c_str()) != 0) return std::nullopt;
  return ReadPng(path);
}

// White where the pictures agree, red where they differ.
Bitmap Difference(const PngImage& a, const PngImage& b) {
  Bitmap diff(a.pixels.Width(), a.pixels.Height());
  for (int y = 0; y < diff.Height(); ++y) {
    for (int x = 0; x < diff.Width(); ++x) {
      const std::size_t i = static_cast<std::size_t>(y) * diff.Width() + x;
      if (a.pixels.Pixel(x, y) != b.pixels.Pixel(x, y) || a.transparent[i] != b.transparent[i]) {
        diff.SetPixel(x, y, clRed);
      }
    }
  }
  return diff;
}

// The pictures side by side on a mid-grey ground, with a margin around each.
Bitmap Strip(const std::vector<PngImage>& pictures) {
  constexpr int kMargin = 16;
  constexpr TColor kGrey = RGB(0x80, 0x80, 0x80);
  int width = kMargin, height = 0;
  for (const PngImage& picture : pictures) {
    width += picture.pixels.Width() + kMargin;
    height = std::max(height, picture.pixels.Height() + 2 * kMargin);
  }
  Bitmap strip(width, height, kGrey);
  int left = kMargin;
  for (const PngImage& picture : pictures) {
    for (int y = 0; y < picture.pixels.Height(); ++y) {
      for (int x = 0; x < picture.pixels.Width(); ++x) {
        if (!picture.transparent[static_cast<std::size_t>(y) * picture.pixels.Width() + x]) {
          strip.SetPixel(left + x, kMargin + y, picture.pixels.Pixel(x, y));
        }
      }
    }
    left += picture.pixels.Width() + kMargin;
  }
  return strip;
}

TEST(GoldenTest, SavedPicturesMatchTheirGoldenFiles) {
  // The goldens were drawn with IPAPGothic; another face would draw other letters.
  auto face = TextEngine().Measure(kDefaultFaceName, 75, "よくでき");
  ASSERT_TRUE(face && face->file.ends_with("/ipagp.ttf"))
      << "the goldens need IPAPGothic (fonts-ipafont-gothic)";

  const fs::path out = fs::path(YOKUDEKI_BINARY_DIR) / "golden";
  fs::create_directories(out);
  std::vector<PngImage> pictures;
  for (const GoldenCase& c : kCases) {
    const fs::path golden_path = kGoldenFolder / (std::string(c.name) + ".png");
    const fs::path actual_path = out / (std::string(c.name) + "_actual.png");
    auto actual = Saved(c, actual_path);
    ASSERT_TRUE(actual) << c.name << ": the program did not save a picture";
    if (Updating()) {
      fs::create_directories(kGoldenFolder);
      fs::copy_file(actual_path, golden_path, fs::copy_options::overwrite_existing);
      fs::remove(actual_path);
      pictures.push_back(*actual);
      continue;
    }
    auto golden = ReadPng(golden_path);
    ASSERT_TRUE(golden) << "cannot read " << golden_path;
    const bool same =
        golden->pixels == actual->pixels && golden->transparent == actual->transparent;
    if (same) {
      fs::remove(actual_path);
      continue;
    }
    const fs::path diff_path = out / (std::string(c.name) + "_diff.png");
    if (golden->pixels.Width() == actual->pixels.Width() &&
        golden->pixels.Height() == actual->pixels.Height()) {
      WritePng(Difference(*golden, *actual), diff_path.string());
    }
    ADD_FAILURE() << c.name << " differs from " << golden_path << "\n  actual: " << actual_path
                  << "\n  differences (red): " << diff_path;
  }
  if (Updating()) {
    fs::create_directories(kReadmePicture.parent_path());
    const Bitmap strip = Strip(pictures);
    ASSERT_EQ(WritePng(strip, kReadmePicture.string()), "");
  }
}

}  // namespace

}  // namespace yokudeki
