#pragma once

// The program on the accessibility bus (AT-SPI 2): joins it, registers its application with
// the registry as a toolkit does, answers what screen readers ask of its objects
// (AccessibleObjects.h) from the window's own event loop, and tells them when the window is
// activated or deactivated (the events that make a screen reader speak its name).
//
// Nothing here waits: each step of joining is a message whose answer the window's loop brings
// (Service), so that a bus that never answers, or never finishes greeting, holds up nothing.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/linux/AccessibleObjects.h"
#include "platform/linux/LibDbus.h"

namespace yokudeki {

class AccessibilityBus {
 public:
  // Begins joining the accessibility bus at `address`, or, without one, the one the session bus
  // at `session` names (org.a11y.Bus). Null where no connection can be opened.
  static std::unique_ptr<AccessibilityBus> Start(const LibDbus& dbus,
                                                 const std::optional<std::string>& address,
                                                 const std::string& session,
                                                 AccessibleObjects objects);
  ~AccessibilityBus();
  AccessibilityBus(const AccessibilityBus&) = delete;
  AccessibilityBus& operator=(const AccessibilityBus&) = delete;

  // The connection's descriptor to wait on with the window's, and what to wait for (poll's
  // events, as libdbus asks for them); -1 once the bus has gone or refused us.
  int Descriptor() const;
  short Events() const;
  // Reads and writes what the descriptor is `ready` for (poll's revents; 0 for nothing),
  // answers what came, and takes the next step of joining.
  void Service(short ready);
  // The window took the focus (true) or lost it; told once the application is registered.
  void SetActive(bool active);

 private:
  enum class Step { kAskingSession, kGreeting, kEmbedding, kJoined };

  AccessibilityBus(const LibDbus& dbus, AccessibleObjects objects);
  bool Connect(const std::string& address);
  bool Ask(DBusMessage* call);
  void Advance(DBusMessage* reply);
  static dbus_bool_t AddWatch(DBusWatch* watch, void* self);
  static void RemoveWatch(DBusWatch* watch, void* self);
  static DBusHandlerResult OnMessage(DBusConnection* connection, DBusMessage* message, void* self);
  void Emit(const char* interface, const char* member, const std::string& detail, int detail1,
            bool name_as_data);
  void Drop();

  const LibDbus& dbus_;
  AccessibleObjects objects_;
  DBusConnection* connection_ = nullptr;
  DBusPendingCall* pending_ = nullptr;  // the step's question, until it is answered
  std::vector<DBusWatch*> watches_;     // what libdbus waits on, all on the one descriptor
  Step step_ = Step::kGreeting;
};

}  // namespace yokudeki
