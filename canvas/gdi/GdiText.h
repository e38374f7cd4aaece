#pragma once

#include <map>
#include <string>

#include "base/windows/Win32.h"
#include "canvas/Font.h"
#include "canvas/TextDrawing.h"
#include "canvas/TextWarnings.h"

namespace yokudeki {

// Text on Windows: GDI finds, shapes and draws the faces. What is left to us is choosing a face
// that is really installed, since GDI quietly draws a missing face with whatever it likes.
class PlatformText {
 public:
  explicit PlatformText(TextSettings settings) : warnings_(std::move(settings.warn)) {}

  // A GDI font for the logical-font record: the same height, escapement, weight and character
  // set, never smoothed (the picture keeps exact colours). A face this system lacks is
  // replaced, once and with a warning, by an installed Japanese gothic face; an "@" face stays
  // vertical. The caller deletes the font; null if GDI cannot make one.
  HFONT MakeFont(const LogFont& record);

 private:
  // The face to draw `face` with, found once per face name.
  std::wstring FaceFor(const std::wstring& face);

  TextWarnings warnings_;
  std::map<std::wstring, std::wstring> chosen_faces_;  // asked for, without "@" -> drawn with
};

}  // namespace yokudeki
