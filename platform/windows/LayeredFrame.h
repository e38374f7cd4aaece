#pragma once

// What the Windows window shows, composed in a DIB section: the picture's non-white pixels and,
// where it is white, whatever stands for the desktop in the window's mode.

#include "base/Bitmap.h"
#include "base/windows/Dib.h"

namespace yokudeki {

// What lies on the screen in `place` now: read before the window shows, it stands for the
// desktop beneath a window that cannot be see-through. Empty if GDI cannot make it.
Dib TakeBackdrop(const RECT& place);

// The frame for `picture` (at the window's scale). Where the picture is white it shows:
// - the window's own background, where the form counts its background as not `erased`;
// - in a `layered` window, a white at alpha 1/255: the eye cannot tell it from the desktop,
//   but Windows still hands its clicks to the window, where fully transparent pixels would let
//   them fall through to whatever is beneath;
// - else the `backdrop` (white where it has no pixel), so the picture stands on the desktop as
//   it was.
// Empty if GDI cannot make it.
Dib ComposeFrame(const Bitmap& picture, bool erased, bool layered, Dib& backdrop);

}  // namespace yokudeki
