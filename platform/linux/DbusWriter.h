#pragma once

// Appends values to a D-Bus message through libdbus's iterators, remembering whether every
// append worked (each fails only when memory runs out): a message that is not whole is not sent.

#include <cstdint>
#include <string>

#include "platform/linux/BusText.h"
#include "platform/linux/LibDbus.h"

namespace yokudeki {

// An object on a bus: the connection's name and the object's path.
struct BusReference {
  std::string bus;
  std::string path;
};

class DbusWriter {
 public:
  DbusWriter(const LibDbus& dbus, DBusMessageIter& iterator) : dbus_(dbus), iterator_(iterator) {}

  bool Whole() const { return whole_; }

  void String(const std::string& text) { Basic(DBUS_TYPE_STRING, WellFormed(text).c_str()); }
  void Path(const std::string& path) { Basic(DBUS_TYPE_OBJECT_PATH, path.c_str()); }
  void Int(std::int32_t value) { Append(DBUS_TYPE_INT32, &value); }
  void Uint(std::uint32_t value) { Append(DBUS_TYPE_UINT32, &value); }

  // A container of `type` (an array, a struct, a variant, a dictionary entry), holding values of
  // `signature` (for an array or a variant), filled by `fill` with a writer of its own.
  template <typename Fill>
  void Container(int type, const char* signature, Fill fill) {
    DBusMessageIter inner;
    if (!dbus_.dbus_message_iter_open_container(&iterator_, type, signature, &inner)) {
      whole_ = false;
      return;
    }
    DbusWriter writer(dbus_, inner);
    fill(writer);
    whole_ =
        whole_ && writer.Whole() && dbus_.dbus_message_iter_close_container(&iterator_, &inner);
  }

  void Reference(const BusReference& reference) {
    Container(DBUS_TYPE_STRUCT, nullptr, [&](DbusWriter& inside) {
      inside.String(reference.bus);
      inside.Path(reference.path);
    });
  }

 private:
  void Basic(int type, const char* text) { Append(type, &text); }
  void Append(int type, const void* value) {
    whole_ = whole_ && dbus_.dbus_message_iter_append_basic(&iterator_, type, value);
  }

  const LibDbus& dbus_;
  DBusMessageIter& iterator_;
  bool whole_ = true;
};

}  // namespace yokudeki
