#pragma once

// The picture's window as a screen reader hears it: its own name and description (not its
// title), on the accessibility bus. Nothing of this is loaded until the picture is up and the
// window idle, and then only where an accessibility bus is announced: by the display (the root
// window's AT_SPI_BUS) or by the session bus (org.a11y.Bus). NO_AT_BRIDGE=1 keeps the program
// off the bus, as it keeps toolkits off it.

#include <X11/Xlib.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>

#include "platform/linux/AccessibilityBus.h"

namespace yokudeki {

class AccessibleWindow {
 public:
  void SetText(std::string name, std::function<std::string()> description) {
    name_ = std::move(name);
    description_ = std::move(description);
  }
  // Joins the bus, once, where one is announced and the window has a name.
  void Start(Display* display);
  bool Started() const { return started_; }
  // The bus's descriptor to wait on with the display's and what for, or -1.
  int Descriptor() const { return bus_ ? bus_->Descriptor() : -1; }
  short Events() const { return bus_ ? bus_->Events() : 0; }
  void Service(short ready) {
    if (bus_) bus_->Service(ready);
  }
  // The window took the focus or lost it (a FocusIn or FocusOut event of the window's).
  void OnFocus(const XFocusChangeEvent& change);

 private:
  std::string name_;
  std::function<std::string()> description_;
  bool started_ = false;
  bool active_ = false;
  std::unique_ptr<AccessibilityBus> bus_;
};

}  // namespace yokudeki
