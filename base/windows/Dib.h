#pragma once

// A 32-bit top-down DIB section with its own memory device context, for GDI to draw into and
// for us to read and write pixel by pixel (0xAARRGGBB).

#include <cstdint>
#include <utility>

#include "base/windows/Win32.h"

namespace yokudeki {

class Dib {
 public:
  Dib() = default;
  Dib(int width, int height);
  ~Dib() { Free(); }
  Dib(const Dib&) = delete;
  Dib& operator=(const Dib&) = delete;
  Dib(Dib&& other) noexcept { *this = std::move(other); }
  Dib& operator=(Dib&& other) noexcept;

  // False when GDI could not make it.
  explicit operator bool() const { return bits_ != nullptr; }
  HDC Dc() const { return dc_; }
  std::uint32_t& At(int x, int y) { return bits_[std::size_t(y) * width_ + x]; }
  int Width() const { return width_; }
  int Height() const { return height_; }

 private:
  void Free();

  int width_ = 0, height_ = 0;
  HDC dc_ = nullptr;
  HBITMAP bitmap_ = nullptr;
  HGDIOBJ previous_ = nullptr;
  std::uint32_t* bits_ = nullptr;
};

}  // namespace yokudeki
