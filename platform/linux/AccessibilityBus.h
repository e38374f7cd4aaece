#pragma once

// The program on the accessibility bus (AT-SPI 2): joins it, registers its application with
// the registry as a toolkit does, answers what screen readers ask of its objects
// (AccessibleObjects.h) from the window's own event loop, and tells them when the window is
// activated or deactivated (the events that make a screen reader speak its name).

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/linux/AccessibleObjects.h"
#include "platform/linux/LibDbus.h"

namespace yokudeki {

// The session bus's address: the environment's, else the user's own bus socket in the runtime
// folder where there is one; never one started for the occasion. Nothing is loaded to know it.
std::optional<std::string> SessionBusAddress();

// True for an address of the accessibility bus that another program gave (the display's
// property, which any client of the display can set): a single local socket, whose connecting
// runs nothing, as the "unixexec:" and "autolaunch:" transports would.
bool SafeBusAddress(std::string_view address);

// The accessibility bus's address as the session bus at `session` gives it (org.a11y.Bus),
// where it has one; asked with a time limit.
std::optional<std::string> AccessibilityBusOfSession(const LibDbus& dbus,
                                                     const std::string& session);

class AccessibilityBus {
 public:
  // Joins the bus at `address` and registers `objects` there; null where that fails, which
  // leaves the program as it was.
  static std::unique_ptr<AccessibilityBus> Join(const LibDbus& dbus, const std::string& address,
                                                AccessibleObjects objects);
  ~AccessibilityBus();
  AccessibilityBus(const AccessibilityBus&) = delete;
  AccessibilityBus& operator=(const AccessibilityBus&) = delete;

  // The connection's descriptor, to wait on with the window's; -1 once the bus has gone.
  int Descriptor() const;
  // Reads what came and answers it, without waiting.
  void Service();
  // The window took the focus (true) or lost it.
  void SetActive(bool active);

 private:
  AccessibilityBus(const LibDbus& dbus, DBusConnection* connection, AccessibleObjects objects);
  static DBusHandlerResult OnMessage(DBusConnection* connection, DBusMessage* message, void* self);
  void Emit(const char* interface, const char* member, const std::string& detail, int detail1,
            bool name_as_data);
  void Drop();

  const LibDbus& dbus_;
  DBusConnection* connection_;
  AccessibleObjects objects_;
};

}  // namespace yokudeki
