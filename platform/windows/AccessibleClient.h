#pragma once

// The window and its client area as a screen reader asks for them (WM_GETOBJECT): the system's
// own accessible objects for them, with the name and description of our choosing instead of
// the window's title. Nothing is loaded until a screen reader or another accessibility client asks;
// oleacc.dll comes in then.

#include <functional>
#include <optional>
#include <string>

#include "base/windows/Win32.h"

namespace yokudeki {

class AccessibleClient {
 public:
  // The name, and the description, made when a client first asks.
  void SetText(std::wstring name, std::function<std::wstring()> description) {
    name_ = std::move(name);
    make_description_ = std::move(description);
    description_.reset();
  }
  // The answer to WM_GETOBJECT with `w` and `l` for `window`; nullopt to leave the message to
  // DefWindowProc (for the frame's parts, before there is a name, or where oleacc cannot
  // help).
  std::optional<LRESULT> Answer(HWND window, WPARAM w, LPARAM l) const;

 private:
  std::wstring name_;
  std::function<std::wstring()> make_description_;
  mutable std::optional<std::wstring> description_;
};

}  // namespace yokudeki
