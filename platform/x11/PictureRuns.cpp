/*
 * Turns a bitmap's shown pixels into rectangles in one scan from the top left. RunsOf records each
 * shown stretch whole and, while the colours stay few, files its one-colour pieces by colour;
 * MergedDown then joins each colour's pieces down the rows, relying on the order the scan left
 * them in.
 */
#include "platform/x11/PictureRuns.h"

#include <algorithm>

namespace yokudeki {

std::vector<XRectangle> MergedDown(const std::vector<XRectangle>& runs) {
  std::vector<XRectangle> merged;
  // The rectangles that end on the row above, from the left.
  std::vector<std::size_t> above, below;
  for (std::size_t i = 0; i < runs.size();) {
    const short y = runs[i].y;
    below.clear();
    // Both rows go from left to right, so this index only moves forward and one sweep matches the
    // whole row.
    std::size_t next_above = 0;
    for (; i < runs.size() && runs[i].y == y; ++i) {
      const XRectangle& run = runs[i];
      while (next_above < above.size() && merged[above[next_above]].x < run.x) ++next_above;
      if (next_above < above.size()) {
        XRectangle& rectangle = merged[above[next_above]];
        // The last test refuses a rectangle that ended before a skipped row: one at y 3 of height
        // 2 takes a run at y 5, but not at y 6.
        if (rectangle.x == run.x && rectangle.width == run.width &&
            rectangle.y + rectangle.height == y) {
          ++rectangle.height;
          below.push_back(above[next_above++]);
          continue;
        }
      }
      merged.push_back(run);
      // Indexes rather than pointers, as `merged` may reallocate while it grows.
      below.push_back(merged.size() - 1);
    }
    above.swap(below);
  }
  return merged;
}

PictureRuns RunsOf(const Bitmap& bitmap, int width, int height) {
  constexpr std::size_t kMostColours = 256;
  PictureRuns runs;
  for (int y = 0; y < height; ++y) {
    const TColor* row = bitmap.Pixels().data() + static_cast<std::ptrdiff_t>(y) * bitmap.Width();
    for (int x = 0; x < width;) {
      x = NextShownPixel(row, x, width);
      if (x == width) break;
      const int start = x;
      while (x < width && IsShown(row[x])) {
        const int colour_start = x;
        const TColor colour = ColorBits(row[x]);
        while (x < width && ColorBits(row[x]) == colour) ++x;
        // `x` is already past this colour, so the scan goes on for `shown` alone.
        if (!runs.flat) continue;
        auto same = std::find_if(runs.by_colour.begin(), runs.by_colour.end(),
                                 [colour](const auto& group) { return group.first == colour; });
        if (same == runs.by_colour.end()) {
          // Beyond a few hundred colours this is no flat picture; stop sorting it.
          if (runs.by_colour.size() == kMostColours) {
            runs.flat = false;
            runs.by_colour.clear();
            continue;
          }
          same = runs.by_colour.insert(same, {colour, {}});
        }
        same->second.push_back({static_cast<short>(colour_start), static_cast<short>(y),
                                static_cast<unsigned short>(x - colour_start), 1});
      }
      // Three shown pixels of one colour from x 4 and three of another give one run here, x 4 and
      // width 6, but two coloured ones of width 3.
      runs.shown.push_back({static_cast<short>(start), static_cast<short>(y),
                            static_cast<unsigned short>(x - start), 1});
      runs.shown_pixels += static_cast<std::size_t>(x - start);
    }
  }
  for (auto& [colour, rectangles] : runs.by_colour) {
    rectangles = MergedDown(rectangles);
    runs.coloured += rectangles.size();
  }
  return runs;
}

}  // namespace yokudeki
