#pragma once

// The window's client area as a screen reader asks for it (WM_GETOBJECT): the system's own
// accessible object for it, with the name and description of our choosing instead of the
// window's title. Nothing is loaded until a screen reader or another accessibility client asks;
// oleacc.dll comes in then.

#include <optional>
#include <string>

#include "base/windows/Win32.h"

namespace yokudeki {

class AccessibleClient {
 public:
  void SetText(std::wstring name, std::wstring description) {
    name_ = std::move(name);
    description_ = std::move(description);
  }
  // The answer to WM_GETOBJECT with `w` and `l` for `window`; nullopt to leave the message to
  // DefWindowProc (for other objects, before there is a name, or where oleacc cannot help).
  std::optional<LRESULT> Answer(HWND window, WPARAM w, LPARAM l) const;

 private:
  std::wstring name_, description_;
};

}  // namespace yokudeki
