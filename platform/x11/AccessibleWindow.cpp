#include "platform/x11/AccessibleWindow.h"

#include <X11/Xatom.h>

#include <clocale>
#include <cstdlib>
#include <optional>
#include <string_view>

#include "platform/linux/BusAddress.h"
#include "platform/linux/BusText.h"
#include "platform/linux/LibDbus.h"

namespace yokudeki {

namespace {

// The accessibility bus the display announces on its root window, if it announces one that is
// safe to connect to.
std::optional<std::string> DisplaysBus(Display* display) {
  const Atom property = XInternAtom(display, "AT_SPI_BUS", True);  // made by whoever set it
  if (property == None) return std::nullopt;
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* value = nullptr;
  std::optional<std::string> address;
  if (XGetWindowProperty(display, DefaultRootWindow(display), property, 0, 1024, False, XA_STRING,
                         &type, &format, &count, &after, &value) == Success &&
      value && type == XA_STRING && format == 8 && after == 0) {
    address.emplace(reinterpret_cast<const char*>(value), count);
  }
  if (value) XFree(value);
  if (address && !SafeBusAddress(*address)) address.reset();
  return address;
}

}  // namespace

void AccessibleWindow::Start(Display* display) {
  if (std::exchange(started_, true) || name_.empty()) return;
  if (const char* off = std::getenv("NO_AT_BRIDGE"); off && std::string_view(off) == "1") return;
  std::optional<std::string> address = DisplaysBus(display);
  const std::optional<std::string> session = address ? std::nullopt : SessionBusAddress();
  if (!address && !session) return;  // nothing announced: nothing is loaded
  const Result<const LibDbus*>& dbus = LoadLibDbus();
  if (!dbus.Ok()) return;
  AccessibleObjects objects;
  objects.application_name = "yokudeki";
  objects.name = name_;
  objects.description = description_ ? FromMessages(description_()) : "";
  const char* locale = std::setlocale(LC_MESSAGES, nullptr);
  objects.locale = locale ? locale : "C";
  objects.active = active_;
  bus_ = AccessibilityBus::Start(**dbus, address, session.value_or(""), std::move(objects));
}

void AccessibleWindow::OnFocus(const XFocusChangeEvent& change) {
  // The pointer's passing focus and focus moving inside the window change nothing.
  if (change.detail == NotifyPointer || change.detail == NotifyInferior) return;
  const bool active = change.type == FocusIn;
  if (active == active_) return;
  active_ = active;
  if (bus_) bus_->SetActive(active);
}

}  // namespace yokudeki
