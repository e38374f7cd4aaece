/*
 * Creates a bitmap selected into its own device context, passes both on by moving, and releases
 * them in the order GDI needs.
 */
#include "base/windows/Dib.h"

#include <utility>

namespace yokudeki {

Dib::Dib(int width, int height) : width_(width), height_(height) {
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = -height;  // top-down rows
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  dc_ = CreateCompatibleDC(nullptr);
  bitmap_ =
      CreateDIBSection(dc_, &info, DIB_RGB_COLORS, reinterpret_cast<void**>(&bits_), nullptr, 0);
  if (bitmap_) previous_ = SelectObject(dc_, bitmap_);
}

Dib& Dib::operator=(Dib&& other) noexcept {
  // Leaves null handles for the swaps to give `other`; a newly move-constructed object has nothing
  // to free here.
  Free();
  std::swap(width_, other.width_);
  std::swap(height_, other.height_);
  std::swap(dc_, other.dc_);
  std::swap(bitmap_, other.bitmap_);
  std::swap(previous_, other.previous_);
  std::swap(bits_, other.bits_);
  return *this;
}

void Dib::Free() {
  // GDI won't delete a bitmap while it is selected into a device context, so the original goes
  // back first.
  if (previous_) SelectObject(dc_, previous_);
  if (bitmap_) DeleteObject(bitmap_);
  if (dc_) DeleteDC(dc_);
  dc_ = nullptr;
  bitmap_ = nullptr;
  previous_ = nullptr;
  bits_ = nullptr;
}

}  // namespace yokudeki
