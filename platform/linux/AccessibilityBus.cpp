#include "platform/linux/AccessibilityBus.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <utility>

#include "platform/linux/DbusWriter.h"

namespace yokudeki {

namespace {

// How long a call to a bus may keep the window from its events. The picture is up already.
constexpr int kCallLimitMs = 1000;

// A private connection to the bus at `address`, said hello to; null where that fails.
DBusConnection* Open(const LibDbus& dbus, const std::string& address) {
  DBusError error;
  dbus.dbus_error_init(&error);
  DBusConnection* connection = dbus.dbus_connection_open_private(address.c_str(), &error);
  if (connection) {
    // The bus going away is no reason for the picture to end.
    dbus.dbus_connection_set_exit_on_disconnect(connection, FALSE);
    if (!dbus.dbus_bus_register(connection, &error)) {
      dbus.dbus_connection_close(connection);
      dbus.dbus_connection_unref(connection);
      connection = nullptr;
    }
  }
  dbus.dbus_error_free(&error);
  return connection;
}

void Close(const LibDbus& dbus, DBusConnection* connection) {
  dbus.dbus_connection_close(connection);
  dbus.dbus_connection_unref(connection);
}

// The reply to `call` (which is given up), or null.
DBusMessage* Call(const LibDbus& dbus, DBusConnection* connection, DBusMessage* call) {
  DBusError error;
  dbus.dbus_error_init(&error);
  DBusMessage* reply =
      dbus.dbus_connection_send_with_reply_and_block(connection, call, kCallLimitMs, &error);
  dbus.dbus_error_free(&error);
  dbus.dbus_message_unref(call);
  return reply;
}

// The first argument of `reply` as a string, or nothing.
std::optional<std::string> StringOf(const LibDbus& dbus, DBusMessage* reply) {
  DBusMessageIter iterator;
  std::optional<std::string> text;
  const char* value = nullptr;
  if (dbus.dbus_message_iter_init(reply, &iterator) &&
      dbus.dbus_message_iter_get_arg_type(&iterator) == DBUS_TYPE_STRING) {
    dbus.dbus_message_iter_get_basic(&iterator, &value);
    if (value) text = value;
  }
  return text;
}

}  // namespace

std::optional<std::string> SessionBusAddress() {
  if (const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS"); address && *address) {
    return address;
  }
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (!runtime || *runtime != '/') return std::nullopt;
  const std::string socket = std::string(runtime) + "/bus";
  struct stat status;
  if (stat(socket.c_str(), &status) != 0 || !S_ISSOCK(status.st_mode) ||
      status.st_uid != getuid()) {
    return std::nullopt;
  }
  // A D-Bus address escapes every byte but these as %XX.
  std::string address = "unix:path=";
  for (const char byte : socket) {
    const auto value = static_cast<unsigned char>(byte);
    if (std::isalnum(value) || std::string_view("-_/.\\*").find(byte) != std::string_view::npos) {
      address += byte;
    } else {
      constexpr char kHex[] = "0123456789abcdef";
      address += {'%', kHex[value >> 4], kHex[value & 15]};
    }
  }
  return address;
}

bool SafeBusAddress(std::string_view address) {
  return address.starts_with("unix:") && address.find(';') == std::string_view::npos;
}

std::optional<std::string> AccessibilityBusOfSession(const LibDbus& dbus,
                                                     const std::string& session) {
  DBusConnection* connection = Open(dbus, session);
  if (!connection) return std::nullopt;
  std::string address;  // none while empty
  if (DBusMessage* call = dbus.dbus_message_new_method_call("org.a11y.Bus", "/org/a11y/bus",
                                                            "org.a11y.Bus", "GetAddress")) {
    if (DBusMessage* reply = Call(dbus, connection, call)) {
      address = StringOf(dbus, reply).value_or("");
      dbus.dbus_message_unref(reply);
    }
  }
  Close(dbus, connection);
  if (address.empty()) return std::nullopt;
  return address;
}

std::unique_ptr<AccessibilityBus> AccessibilityBus::Join(const LibDbus& dbus,
                                                         const std::string& address,
                                                         AccessibleObjects objects) {
  DBusConnection* connection = Open(dbus, address);
  if (!connection) return nullptr;
  const char* unique = dbus.dbus_bus_get_unique_name(connection);
  objects.bus = unique ? unique : "";
  std::unique_ptr<AccessibilityBus> bus(new AccessibilityBus(dbus, connection, std::move(objects)));
  static const DBusObjectPathVTable kTable{
      nullptr, &AccessibilityBus::OnMessage, nullptr, nullptr, nullptr, nullptr};
  if (!dbus.dbus_connection_register_fallback(connection, "/org/a11y/atspi", &kTable, bus.get())) {
    return nullptr;
  }
  // The registry embeds the application in its desktop and hands back the desktop, its parent.
  DBusMessage* embed = dbus.dbus_message_new_method_call(
      "org.a11y.atspi.Registry", kApplicationPath, "org.a11y.atspi.Socket", "Embed");
  if (!embed) return nullptr;
  DBusMessageIter iterator;
  dbus.dbus_message_iter_init_append(embed, &iterator);
  DbusWriter writer(dbus, iterator);
  writer.Reference(bus->objects_.Application());
  if (!writer.Whole()) {
    dbus.dbus_message_unref(embed);
    return nullptr;
  }
  DBusMessage* desktop = Call(dbus, connection, embed);
  if (!desktop) return nullptr;
  DBusMessageIter reply, inside;
  const char *name = nullptr, *path = nullptr;
  if (dbus.dbus_message_iter_init(desktop, &reply) &&
      dbus.dbus_message_iter_get_arg_type(&reply) == DBUS_TYPE_STRUCT) {
    dbus.dbus_message_iter_recurse(&reply, &inside);
    if (dbus.dbus_message_iter_get_arg_type(&inside) == DBUS_TYPE_STRING) {
      dbus.dbus_message_iter_get_basic(&inside, &name);
      dbus.dbus_message_iter_next(&inside);
      if (dbus.dbus_message_iter_get_arg_type(&inside) == DBUS_TYPE_OBJECT_PATH) {
        dbus.dbus_message_iter_get_basic(&inside, &path);
      }
    }
  }
  if (name && path) bus->objects_.desktop = {name, path};
  dbus.dbus_message_unref(desktop);
  // Whatever came meanwhile (the registry asking after us), answered now.
  bus->Service();
  if (bus->objects_.active) bus->SetActive(true);
  return bus;
}

AccessibilityBus::AccessibilityBus(const LibDbus& dbus, DBusConnection* connection,
                                   AccessibleObjects objects)
    : dbus_(dbus), connection_(connection), objects_(std::move(objects)) {}

AccessibilityBus::~AccessibilityBus() { Drop(); }

void AccessibilityBus::Drop() {
  if (connection_) Close(dbus_, std::exchange(connection_, nullptr));
}

int AccessibilityBus::Descriptor() const {
  int descriptor = -1;
  if (connection_ && !dbus_.dbus_connection_get_unix_fd(connection_, &descriptor)) return -1;
  return descriptor;
}

void AccessibilityBus::Service() {
  if (!connection_) return;
  // False once the connection has closed: the bus went away, and with it the screen readers.
  if (!dbus_.dbus_connection_read_write(connection_, 0)) {
    Drop();
    return;
  }
  while (dbus_.dbus_connection_dispatch(connection_) == DBUS_DISPATCH_DATA_REMAINS) {
  }
  dbus_.dbus_connection_flush(connection_);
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
  if (!connection_) return;
  Emit("org.a11y.atspi.Event.Object", "StateChanged", "active", active, false);
  Emit("org.a11y.atspi.Event.Object", "StateChanged", "focused", active, false);
  Emit("org.a11y.atspi.Event.Window", active ? "Activate" : "Deactivate", "", 0, true);
  dbus_.dbus_connection_flush(connection_);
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
