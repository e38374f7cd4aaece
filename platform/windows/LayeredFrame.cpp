/*
 * Copies a piece of the screen and builds the window's frame pixel by pixel, where the picture's
 * own shown pixels win over the mode.
 */
#include "platform/windows/LayeredFrame.h"

#include <cstdint>

namespace yokudeki {

Dib TakeBackdrop(const RECT& place) {
  Dib backdrop(place.right - place.left, place.bottom - place.top);
  if (!backdrop) return backdrop;
  const HDC screen = GetDC(nullptr);
  BitBlt(backdrop.Dc(), 0, 0, backdrop.Width(), backdrop.Height(), screen, place.left, place.top,
         SRCCOPY);
  ReleaseDC(nullptr, screen);
  return backdrop;
}

Dib ComposeFrame(const Bitmap& picture, bool erased, bool layered, Dib& backdrop) {
  Dib frame(picture.Width(), picture.Height());
  if (!frame) return frame;
  for (int y = 0; y < frame.Height(); ++y) {
    for (int x = 0; x < frame.Width(); ++x) {
      const TColor color = picture.Pixel(x, y);
      std::uint32_t& pixel = frame.At(x, y);
      if (IsShown(color)) {
        pixel = OpaqueArgb(color);
      } else if (!erased) {
        pixel = OpaqueArgb(clBtnFace);  // the window's own background
      } else if (layered) {
        // Premultiplied, white's channels are 255 * 1 / 255 = 1, the same as the alpha, so all
        // four bytes are 1.
        pixel = 0x01010101u;  // white at alpha 1/255, premultiplied
      } else {
        // The backdrop may be missing or smaller than the picture, hence the bounds. The OR forces
        // alpha to 255: 0x00336699 becomes 0xFF336699.
        pixel = backdrop && x < backdrop.Width() && y < backdrop.Height()
                    ? backdrop.At(x, y) | 0xFF000000u
                    : OpaqueArgb(clWhite);
      }
    }
  }
  return frame;
}

}  // namespace yokudeki
