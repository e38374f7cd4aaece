#include "platform/linux/AccessibilityBus.h"

#include <poll.h>

#include <algorithm>
#include <new>
#include <utility>
#include <vector>

#include "platform/linux/DbusWriter.h"

namespace yokudeki {

namespace {

DBusMessage* BusCall(const LibDbus& dbus, const char* member) {
  return dbus.dbus_message_new_method_call("org.freedesktop.DBus", "/org/freedesktop/DBus",
                                           "org.freedesktop.DBus", member);
}

// The first argument of the answer `reply` as a string; nothing for an error or another type.
std::optional<std::string> StringOf(const LibDbus& dbus, DBusMessage* reply) {
  DBusMessageIter iterator;
  const char* value = nullptr;
  if (!reply || dbus.dbus_message_get_type(reply) != DBUS_MESSAGE_TYPE_METHOD_RETURN ||
      !dbus.dbus_message_iter_init(reply, &iterator) ||
      dbus.dbus_message_iter_get_arg_type(&iterator) != DBUS_TYPE_STRING) {
    return std::nullopt;
  }
  dbus.dbus_message_iter_get_basic(&iterator, &value);
  if (!value) return std::nullopt;
  return std::string(value);
}

// The object the answer `reply` gives as its first argument, a (so) struct.
std::optional<BusReference> ReferenceOf(const LibDbus& dbus, DBusMessage* reply) {
  DBusMessageIter iterator, inside;
  const char *name = nullptr, *path = nullptr;
  if (!reply || dbus.dbus_message_get_type(reply) != DBUS_MESSAGE_TYPE_METHOD_RETURN ||
      !dbus.dbus_message_iter_init(reply, &iterator) ||
      dbus.dbus_message_iter_get_arg_type(&iterator) != DBUS_TYPE_STRUCT) {
    return std::nullopt;
  }
  dbus.dbus_message_iter_recurse(&iterator, &inside);
  if (dbus.dbus_message_iter_get_arg_type(&inside) != DBUS_TYPE_STRING) return std::nullopt;
  dbus.dbus_message_iter_get_basic(&inside, &name);
  dbus.dbus_message_iter_next(&inside);
  if (dbus.dbus_message_iter_get_arg_type(&inside) != DBUS_TYPE_OBJECT_PATH) return std::nullopt;
  dbus.dbus_message_iter_get_basic(&inside, &path);
  if (!name || !path) return std::nullopt;
  return BusReference{name, path};
}

}  // namespace

std::unique_ptr<AccessibilityBus> AccessibilityBus::Start(const LibDbus& dbus,
                                                          const std::optional<std::string>& address,
                                                          const std::string& session,
                                                          AccessibleObjects objects) {
  std::unique_ptr<AccessibilityBus> bus(new AccessibilityBus(dbus, std::move(objects)));
  if (address) {
    if (!bus->Connect(*address)) return nullptr;
  } else {
    // The session bus is asked where the accessibility bus is; the greeting and the question
    // go together, and only the question's answer is waited for.
    bus->step_ = Step::kAskingSession;
    if (!bus->Connect(session)) return nullptr;
    DBusMessage* question = dbus.dbus_message_new_method_call("org.a11y.Bus", "/org/a11y/bus",
                                                              "org.a11y.Bus", "GetAddress");
    if (!question || !bus->Ask(question)) return nullptr;
  }
  bus->Service(0);
  return bus;
}

AccessibilityBus::AccessibilityBus(const LibDbus& dbus, AccessibleObjects objects)
    : dbus_(dbus), objects_(std::move(objects)) {}

AccessibilityBus::~AccessibilityBus() { Drop(); }

// Opens a private connection to the bus at `address` and greets it: the bus's answer, our
// name there, is waited for on the accessibility bus (kGreeting) and let go on the session bus.
bool AccessibilityBus::Connect(const std::string& address) {
  DBusError error;
  dbus_.dbus_error_init(&error);
  connection_ = dbus_.dbus_connection_open_private(address.c_str(), &error);
  dbus_.dbus_error_free(&error);
  if (!connection_) return false;
  // The bus going away is no reason for the picture to end.
  dbus_.dbus_connection_set_exit_on_disconnect(connection_, FALSE);
  // What to wait for is libdbus's to say: reading, and writing only while it has something to
  // write (its greeting's lines, messages once that is done).
  if (!dbus_.dbus_connection_set_watch_functions(connection_, &AccessibilityBus::AddWatch,
                                                 &AccessibilityBus::RemoveWatch, nullptr, this,
                                                 nullptr)) {
    return false;
  }
  DBusMessage* hello = BusCall(dbus_, "Hello");
  if (!hello) return false;
  if (step_ == Step::kGreeting) return Ask(hello);
  const bool sent = dbus_.dbus_connection_send(connection_, hello, nullptr);
  dbus_.dbus_message_unref(hello);
  return sent;
}

// Sends `call` (which it gives up) as the step's question.
bool AccessibilityBus::Ask(DBusMessage* call) {
  // No time limit: nothing waits for the answer, and the connection goes with the program.
  const bool sent =
      dbus_.dbus_connection_send_with_reply(connection_, call, &pending_, DBUS_TIMEOUT_INFINITE);
  dbus_.dbus_message_unref(call);
  return sent && pending_;
}

void AccessibilityBus::Drop() {
  if (pending_) {
    dbus_.dbus_pending_call_cancel(pending_);
    dbus_.dbus_pending_call_unref(std::exchange(pending_, nullptr));
  }
  if (connection_) {
    DBusConnection* connection = std::exchange(connection_, nullptr);
    dbus_.dbus_connection_close(connection);
    dbus_.dbus_connection_unref(connection);
  }
  watches_.clear();
}

dbus_bool_t AccessibilityBus::AddWatch(DBusWatch* watch, void* self) {
  auto& bus = *static_cast<AccessibilityBus*>(self);
  try {
    bus.watches_.push_back(watch);
  } catch (const std::bad_alloc&) {
    return FALSE;  // libdbus's own answer to memory running out
  }
  return TRUE;
}

void AccessibilityBus::RemoveWatch(DBusWatch* watch, void* self) {
  std::erase(static_cast<AccessibilityBus*>(self)->watches_, watch);
}

int AccessibilityBus::Descriptor() const {
  int descriptor = -1;
  if (connection_ && !dbus_.dbus_connection_get_unix_fd(connection_, &descriptor)) return -1;
  return descriptor;
}

short AccessibilityBus::Events() const {
  short events = 0;
  for (DBusWatch* watch : watches_) {
    if (!dbus_.dbus_watch_get_enabled(watch)) continue;
    const unsigned flags = dbus_.dbus_watch_get_flags(watch);
    if (flags & DBUS_WATCH_READABLE) events |= POLLIN;
    if (flags & DBUS_WATCH_WRITABLE) events |= POLLOUT;
  }
  return events;
}

void AccessibilityBus::Service(short ready) {
  unsigned condition = 0;
  if (ready & POLLIN) condition |= DBUS_WATCH_READABLE;
  if (ready & POLLOUT) condition |= DBUS_WATCH_WRITABLE;
  if (ready & POLLHUP) condition |= DBUS_WATCH_HANGUP;
  if (ready & POLLERR) condition |= DBUS_WATCH_ERROR;
  if (condition && connection_) {
    // Handling one may add or remove others.
    const std::vector<DBusWatch*> watches = watches_;
    for (DBusWatch* watch : watches) {
      if (std::ranges::find(watches_, watch) == watches_.end() ||
          !dbus_.dbus_watch_get_enabled(watch)) {
        continue;
      }
      dbus_.dbus_watch_handle(watch, condition & (dbus_.dbus_watch_get_flags(watch) |
                                                  DBUS_WATCH_HANGUP | DBUS_WATCH_ERROR));
    }
  }
  while (connection_) {
    // The bus went away, and with it the screen readers.
    if (!dbus_.dbus_connection_get_is_connected(connection_)) {
      Drop();
      return;
    }
    while (dbus_.dbus_connection_dispatch(connection_) == DBUS_DISPATCH_DATA_REMAINS) {
    }
    if (!pending_ || !dbus_.dbus_pending_call_get_completed(pending_)) return;
    DBusMessage* reply = dbus_.dbus_pending_call_steal_reply(pending_);
    dbus_.dbus_pending_call_unref(std::exchange(pending_, nullptr));
    Advance(reply);  // and round again, to send what the next step asks
    if (reply) dbus_.dbus_message_unref(reply);
  }
}

// Takes the next step of joining with the answer to the last one; drops the bus where the
// answer is not one.
void AccessibilityBus::Advance(DBusMessage* reply) {
  switch (step_) {
    case Step::kAskingSession: {
      const std::optional<std::string> address = StringOf(dbus_, reply);
      Drop();  // the session bus has said all it can
      step_ = Step::kGreeting;
      if (!address || address->empty() || !Connect(*address)) Drop();
      return;
    }
    case Step::kGreeting: {
      objects_.bus = StringOf(dbus_, reply).value_or("");
      static const DBusObjectPathVTable kTable{
          nullptr, &AccessibilityBus::OnMessage, nullptr, nullptr, nullptr, nullptr};
      DBusMessage* embed = objects_.bus.empty() ? nullptr
                                                : dbus_.dbus_message_new_method_call(
                                                      "org.a11y.atspi.Registry", kApplicationPath,
                                                      "org.a11y.atspi.Socket", "Embed");
      if (!embed ||
          !dbus_.dbus_connection_register_fallback(connection_, "/org/a11y/atspi", &kTable, this)) {
        if (embed) dbus_.dbus_message_unref(embed);
        Drop();
        return;
      }
      // The registry embeds the application in its desktop and hands back the desktop.
      DBusMessageIter iterator;
      dbus_.dbus_message_iter_init_append(embed, &iterator);
      DbusWriter writer(dbus_, iterator);
      writer.Reference(objects_.Application());
      step_ = Step::kEmbedding;
      if (!writer.Whole()) {
        dbus_.dbus_message_unref(embed);
        Drop();
      } else if (!Ask(embed)) {
        Drop();
      }
      return;
    }
    case Step::kEmbedding:
      if (const std::optional<BusReference> desktop = ReferenceOf(dbus_, reply)) {
        objects_.desktop = *desktop;
      }
      step_ = Step::kJoined;
      if (objects_.active) SetActive(true);
      return;
    case Step::kJoined:
      return;
  }
}

DBusHandlerResult AccessibilityBus::OnMessage(DBusConnection* connection, DBusMessage* message,
                                              void* self) {
  auto& bus = *static_cast<AccessibilityBus*>(self);
  if (bus.dbus_.dbus_message_get_type(message) != DBUS_MESSAGE_TYPE_METHOD_CALL) {
    return DBUS_HANDLER_RESULT_NOT_YET_HANDLED;
  }
  DBusMessage* reply = Answer(bus.dbus_, bus.objects_, message);
  if (!reply) return DBUS_HANDLER_RESULT_NEED_MEMORY;
  bus.dbus_.dbus_connection_send(connection, reply, nullptr);
  bus.dbus_.dbus_message_unref(reply);
  return DBUS_HANDLER_RESULT_HANDLED;
}

void AccessibilityBus::SetActive(bool active) {
  objects_.active = active;
  if (!connection_ || step_ != Step::kJoined) return;
  Emit("org.a11y.atspi.Event.Object", "StateChanged", "active", active, false);
  Emit("org.a11y.atspi.Event.Object", "StateChanged", "focused", active, false);
  Emit("org.a11y.atspi.Event.Window", active ? "Activate" : "Deactivate", "", 0, true);
  // Written when the connection is ready for them (libdbus asks to write now).
}

// An event of the window's: its kind (`interface`, `member` and `detail`), a number, and the
// window's name as its data or none.
void AccessibilityBus::Emit(const char* interface, const char* member, const std::string& detail,
                            int detail1, bool name_as_data) {
  DBusMessage* event = dbus_.dbus_message_new_signal(kWindowPath, interface, member);
  if (!event) return;
  DBusMessageIter iterator;
  dbus_.dbus_message_iter_init_append(event, &iterator);
  DbusWriter writer(dbus_, iterator);
  writer.String(detail);
  writer.Int(detail1);
  writer.Int(0);
  if (name_as_data) {
    writer.Container(DBUS_TYPE_VARIANT, "s", [&](DbusWriter& data) { data.String(objects_.name); });
  } else {
    writer.Container(DBUS_TYPE_VARIANT, "i", [](DbusWriter& data) { data.Int(0); });
  }
  writer.Container(DBUS_TYPE_ARRAY, "{sv}", [](DbusWriter&) {});
  if (writer.Whole()) dbus_.dbus_connection_send(connection_, event, nullptr);
  dbus_.dbus_message_unref(event);
}

}  // namespace yokudeki
