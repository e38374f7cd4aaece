#pragma once

#include <algorithm>
#include <utility>
#include <vector>

namespace yokudeki {

namespace raster_detail {

__extension__ typedef __int128 Wide;

// The line along its major axis: pixel k (0 <= k < major_length) sits at
// major0 + major_step * k and minor0 + minor_step * q(k), with
// q(k) = floor((2 k minor_length + major_length - bias) / (2 major_length)).
template <typename Plot>
void WalkMajorAxis(std::int64_t major0, std::int64_t major_step, std::int64_t major_length,
                   std::int64_t minor0, std::int64_t minor_step, std::int64_t minor_length,
                   std::int64_t bias, std::int64_t major_lo, std::int64_t major_hi,
                   std::int64_t minor_lo, std::int64_t minor_hi, Plot plot) {
  // Only the k whose major coordinate lies in the window matter.
  std::int64_t k_lo = major_step > 0 ? major_lo - major0 : major0 - major_hi;
  std::int64_t k_hi = major_step > 0 ? major_hi - major0 : major0 - major_lo;
  k_lo = std::max<std::int64_t>(k_lo, 0);
  k_hi = std::min<std::int64_t>(k_hi, major_length - 1);
  if (k_lo > k_hi) return;

  const Wide twice_major = Wide{2} * major_length;
  const Wide numerator = Wide{2} * k_lo * minor_length + major_length - bias;
  std::int64_t q = static_cast<std::int64_t>(numerator / twice_major);
  std::int64_t error = static_cast<std::int64_t>(numerator % twice_major);
  for (std::int64_t k = k_lo; k <= k_hi; ++k) {
    std::int64_t minor = minor0 + minor_step * q;
    if (minor >= minor_lo && minor <= minor_hi) plot(major0 + major_step * k, minor);
    error += 2 * minor_length;
    if (error >= twice_major) {
      error -= static_cast<std::int64_t>(twice_major);
      ++q;
    }
  }
}

}  // namespace raster_detail

template <typename Plot>
void ForEachLinePixel(std::int64_t x0, std::int64_t y0, std::int64_t x1, std::int64_t y1,
                      std::int64_t min_x, std::int64_t max_x, std::int64_t min_y,
                      std::int64_t max_y, Plot plot) {
  const std::int64_t dx = x1 - x0, dy = y1 - y0;
  const std::int64_t step_x = dx < 0 ? -1 : 1, step_y = dy < 0 ? -1 : 1;
  const std::int64_t length_x = dx < 0 ? -dx : dx, length_y = dy < 0 ? -dy : dy;
  if (length_x >= length_y) {
    if (length_x == 0) return;  // a zero-length line has only its end pixel, which is left out
    // q takes an exact half away from the start; where that is downward, the bias turns the
    // tie back to the smaller y.
    const std::int64_t bias = step_y > 0 ? 1 : 0;
    raster_detail::WalkMajorAxis(x0, step_x, length_x, y0, step_y, length_y, bias, min_x, max_x,
                                 min_y, max_y, plot);
  } else {
    const std::int64_t bias = step_x > 0 ? 1 : 0;  // likewise toward the smaller x
    raster_detail::WalkMajorAxis(y0, step_y, length_y, x0, step_x, length_x, bias, min_y, max_y,
                                 min_x, max_x,
                                 [&plot](std::int64_t y, std::int64_t x) { plot(x, y); });
  }
}

template <typename Enters>
bool SpanFill(Bitmap& bitmap, int seed_x, int seed_y, TColor fill, Enters enters) {
  if (!bitmap.Contains(seed_x, seed_y) || !enters(bitmap.Pixel(seed_x, seed_y))) return false;
  const int width = bitmap.Width(), height = bitmap.Height();
  // "Already painted" cannot mark a visit: the fill colour may be one the fill enters.
  std::vector<bool> visited(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
  auto open = [&](int x, int y) {
    return !visited[static_cast<std::size_t>(y) * width + x] && enters(bitmap.Pixel(x, y));
  };
  std::vector<std::pair<int, int>> pending{{seed_x, seed_y}};
  while (!pending.empty()) {
    auto [x, y] = pending.back();
    pending.pop_back();
    if (!open(x, y)) continue;
    int left = x, right = x;
    while (left > 0 && open(left - 1, y)) --left;
    while (right + 1 < width && open(right + 1, y)) ++right;
    bitmap.FillSpan(left, right + 1, y, fill);
    std::fill_n(visited.begin() + static_cast<std::ptrdiff_t>(y) * width + left, right - left + 1,
                true);
    // One seed per run of open pixels in the rows above and below.
    for (int next_y : {y - 1, y + 1}) {
      if (next_y < 0 || next_y >= height) continue;
      bool in_run = false;
      for (int next_x = left; next_x <= right; ++next_x) {
        bool is_open = open(next_x, next_y);
        if (is_open && !in_run) pending.emplace_back(next_x, next_y);
        in_run = is_open;
      }
    }
  }
  return true;
}

}  // namespace yokudeki
