/*
 * Answers the method calls made on the application object, its window and the cache of both.
 * Answer takes the path, interface and member from the call and starts a reply; calls on either
 * object go to Reply, which picks the handler by interface. The handlers read arguments in turn
 * through Arguments, append to the reply as they go, and return false for what they do not know,
 * at which Answer discards the begun reply and makes an error. Object chooses between the
 * application's and the window's values, so both share the handlers. Setting Id is the only call
 * that changes the AccessibleObjects passed in.
 */
#include "platform/linux/AccessibleObjects.h"

#include <string_view>
#include <vector>

namespace yokudeki {

namespace {

constexpr char kAccessible[] = "org.a11y.atspi.Accessible";
constexpr char kApplication[] = "org.a11y.atspi.Application";
constexpr char kProperties[] = "org.freedesktop.DBus.Properties";
constexpr char kCache[] = "org.a11y.atspi.Cache";
// No object: a child asked for that is not there.
constexpr char kNobodyPath[] = "/org/a11y/atspi/null";

// AT-SPI's numbers for roles and states.
constexpr std::uint32_t kRoleApplication = 75, kRoleFrame = 23;
constexpr int kStateActive = 1, kStateEnabled = 8, kStateFocusable = 11, kStateFocused = 12,
              kStateSensitive = 24, kStateShowing = 25, kStateVisible = 30;

// The arguments of a call, read in turn; empty or zero where the call has none of that type.
class Arguments {
 public:
  // A call without arguments leaves more_ false, so every read gives its empty or zero value
  // without looking at the iterator.
  Arguments(const LibDbus& dbus, DBusMessage* call) : dbus_(dbus) {
    more_ = dbus_.dbus_message_iter_init(call, &iterator_);
  }
  std::string String() {
    const char* text = nullptr;
    // libdbus hands out a pointer into the message; returning a std::string copies the text, so it
    // outlives the call.
    if (Next(DBUS_TYPE_STRING, &text) && text) return text;
    return {};
  }
  std::int64_t Number(int type) {
    std::int32_t value = 0;  // INT32 and UINT32 alike
    Next(type, &value);
    // The 32 bits were read as signed, so a UINT32 passes through the unsigned type before
    // widening: FFFFFFFF gives 4294967295, not -1.
    return type == DBUS_TYPE_UINT32 ? static_cast<std::uint32_t>(value) : value;
  }
  // A variant's int32.
  std::int32_t VariantInt() {
    std::int32_t value = 0;
    // Recursing needs a container, so the type is checked first. Unlike Next, this does not step
    // past the argument.
    if (!more_ || dbus_.dbus_message_iter_get_arg_type(&iterator_) != DBUS_TYPE_VARIANT) return 0;
    DBusMessageIter inner;
    dbus_.dbus_message_iter_recurse(&iterator_, &inner);
    if (dbus_.dbus_message_iter_get_arg_type(&inner) == DBUS_TYPE_INT32) {
      dbus_.dbus_message_iter_get_basic(&inner, &value);
    }
    return value;
  }

 private:
  // Reads the current argument and steps on only if its type matches. On a mismatch neither
  // `value` nor the position changes, so the caller's default stands and a read of another type
  // can still take the argument.
  bool Next(int type, void* value) {
    if (!more_ || dbus_.dbus_message_iter_get_arg_type(&iterator_) != type) return false;
    dbus_.dbus_message_iter_get_basic(&iterator_, value);
    more_ = dbus_.dbus_message_iter_next(&iterator_);
    return true;
  }
  const LibDbus& dbus_;
  DBusMessageIter iterator_{};
  bool more_ = false;
};

// One of the two objects, as far as the calls care.
struct Object {
  bool application;
  // Held by reference: an Object sees an Id set during the call, and must not outlive the struct.
  const AccessibleObjects& all;

  std::string Name() const { return application ? all.application_name : all.name; }
  std::string Description() const { return application ? "" : all.description; }
  BusReference Parent() const { return application ? all.desktop : all.Application(); }
  int ChildCount() const { return application ? 1 : 0; }
  std::uint32_t Role() const { return application ? kRoleApplication : kRoleFrame; }
  std::string RoleName() const { return application ? "application" : "frame"; }
  std::vector<std::string> Interfaces() const {
    if (application) return {kAccessible, kApplication};
    return {kAccessible};
  }
  void States(DbusWriter& writer) const {
    if (application) {
      // No state is set, but the reply keeps the two-word form that AppendWindowStates gives the
      // window.
      writer.Container(DBUS_TYPE_ARRAY, "u", [](DbusWriter& words) {
        words.Uint(0);
        words.Uint(0);
      });
    } else {
      AppendWindowStates(writer, all.active);
    }
  }
};

void Variant(DbusWriter& writer, const char* signature, auto fill) {
  writer.Container(DBUS_TYPE_VARIANT, signature, fill);
}

// The property `name` of `interface`, as a variant; false for one the object does not have.
bool Property(DbusWriter& writer, const Object& object, std::string_view interface,
              std::string_view name) {
  const AccessibleObjects& all = object.all;
  const auto string = [&](const std::string& text) {
    Variant(writer, "s", [&](DbusWriter& value) { value.String(text); });
  };
  if (interface == kAccessible) {
    if (name == "Name")
      string(object.Name());
    else if (name == "Description")
      string(object.Description());
    else if (name == "Locale")
      string(all.locale);
    else if (name == "AccessibleId" || name == "HelpText")
      string("");
    else if (name == "Parent") {
      Variant(writer, "(so)", [&](DbusWriter& value) { value.Reference(object.Parent()); });
    } else if (name == "ChildCount") {
      Variant(writer, "i", [&](DbusWriter& value) { value.Int(object.ChildCount()); });
    } else {
      return false;
    }
    return true;
  }
  // The window has no application properties. Here, as for an unknown name, false is returned
  // before anything is appended.
  if (interface != kApplication || !object.application) return false;
  if (name == "ToolkitName")
    string("yokudeki");
  else if (name == "Version")
    string("");
  else if (name == "AtspiVersion")
    string("2.1");
  else if (name == "Id")
    Variant(writer, "i", [&](DbusWriter& value) { value.Int(all.id); });
  else
    return false;
  return true;
}

// Row 0 lists the accessible interface's properties, row 1 the application's. Row 1 names four, so
// its last three pointers are null, which is where GetAll stops. A property added to Property
// needs its name here too, or GetAll leaves it out.
constexpr const char* kPropertyNames[2][7] = {
    {"Name", "Description", "Parent", "ChildCount", "Locale", "AccessibleId", "HelpText"},
    {"ToolkitName", "Version", "AtspiVersion", "Id"}};

// One object of the cache, in the form GetItems gives it.
void CacheItem(DbusWriter& writer, const Object& object, const BusReference& self) {
  // The order of these appends must match the item signature given in Answer,
  // (so)(so)(so)iiassusau: itself, application, parent, index in parent, child count, interfaces,
  // name, role, description, states.
  writer.Container(DBUS_TYPE_STRUCT, nullptr, [&](DbusWriter& item) {
    item.Reference(self);
    item.Reference(object.all.Application());
    item.Reference(object.Parent());
    // The window is child 0 of the application; the application gives -1 for its own index, as
    // GetIndexInParent does.
    item.Int(object.application ? -1 : 0);
    item.Int(object.ChildCount());
    item.Container(DBUS_TYPE_ARRAY, "s", [&](DbusWriter& names) {
      for (const std::string& interface : object.Interfaces()) names.String(interface);
    });
    item.String(object.Name());
    item.Uint(object.Role());
    item.String(object.Description());
    object.States(item);
  });
}

// Writes the reply to `member` of the properties interface on `object`; false for a call or a
// property it does not have.
bool ReplyProperties(AccessibleObjects& all, const Object& object, std::string_view member,
                     Arguments& arguments, DbusWriter& reply) {
  // The interface is the first argument of Get, GetAll and Set alike. Reading it in a statement of
  // its own makes sure that the next String() yields the property's name.
  const std::string asked = arguments.String();
  if (member == "Get") return Property(reply, object, asked, arguments.String());
  if (member == "GetAll") {
    reply.Container(DBUS_TYPE_ARRAY, "{sv}", [&](DbusWriter& entries) {
      for (const char* name : kPropertyNames[asked == kApplication ? 1 : 0]) {
        if (!name) break;
        entries.Container(DBUS_TYPE_DICT_ENTRY, nullptr, [&](DbusWriter& entry) {
          entry.String(name);
          Property(entry, object, asked, name);
        });
      }
    });
    return asked == kAccessible || (asked == kApplication && object.application);
  }
  // The name is read last, once the other tests have passed, which leaves the iterator on the
  // variant that VariantInt takes. Any property but Id is refused.
  if (member == "Set" && asked == kApplication && object.application &&
      arguments.String() == "Id") {
    all.id = arguments.VariantInt();
    return true;
  }
  return false;
}

// Writes the reply to `member` of the accessible interface on `object`; false for a call it
// does not have.
bool ReplyAccessible(const AccessibleObjects& all, const Object& object, std::string_view member,
                     Arguments& arguments, DbusWriter& reply) {
  if (member == "GetChildAtIndex") {
    // Only index 0 of the application gives the window. Other indexes, and any index on the
    // window, get the null path with an empty bus name rather than an error.
    const bool child = object.application && arguments.Number(DBUS_TYPE_INT32) == 0;
    reply.Reference(child ? all.Window() : BusReference{"", kNobodyPath});
  } else if (member == "GetChildren") {
    reply.Container(DBUS_TYPE_ARRAY, "(so)", [&](DbusWriter& children) {
      if (object.application) children.Reference(all.Window());
    });
  } else if (member == "GetIndexInParent") {
    reply.Int(object.application ? -1 : 0);
  } else if (member == "GetRelationSet") {
    reply.Container(DBUS_TYPE_ARRAY, "(ua(so))", [](DbusWriter&) {});
  } else if (member == "GetRole") {
    reply.Uint(object.Role());
  } else if (member == "GetRoleName" || member == "GetLocalizedRoleName") {
    reply.String(object.RoleName());
  } else if (member == "GetState") {
    object.States(reply);
  } else if (member == "GetAttributes") {
    reply.Container(DBUS_TYPE_ARRAY, "{ss}", [](DbusWriter&) {});
  } else if (member == "GetApplication") {
    reply.Reference(all.Application());
  } else if (member == "GetInterfaces") {
    reply.Container(DBUS_TYPE_ARRAY, "s", [&](DbusWriter& names) {
      for (const std::string& name : object.Interfaces()) names.String(name);
    });
  } else {
    return false;
  }
  return true;
}

// Writes the reply to `member` of `interface` on `object`; false for a call it does not have.
bool Reply(const LibDbus& dbus, AccessibleObjects& all, const Object& object,
           std::string_view interface, std::string_view member, DBusMessage* call,
           DbusWriter& reply) {
  Arguments arguments(dbus, call);
  if (interface == kProperties) return ReplyProperties(all, object, member, arguments, reply);
  if (interface == kApplication && object.application) {
    if (member == "GetLocale") {
      reply.String(all.locale);
    } else if (member == "GetApplicationBusAddress") {
      reply.String("");
    } else {
      return false;
    }
    return true;
  }
  // D-Bus lets a method call leave out its interface, so an empty one is taken as the accessible
  // interface.
  if (interface != kAccessible && !interface.empty()) return false;
  return ReplyAccessible(all, object, member, arguments, reply);
}

// libdbus returns null for a header field the message lacks, and a string_view must not be built
// from null.
std::string_view OrEmpty(const char* text) { return text ? text : ""; }

}  // namespace

// Sets bit `state` % 32 of the word that holds it. An inactive window has states 8, 11, 24, 25 and
// 30, so the low word is 0x43000900; active adds 1 and 12, making 0x43001902. The high word stays
// 0, as no state here reaches 32.
void AppendWindowStates(DbusWriter& writer, bool active) {
  std::uint32_t low = 0, high = 0;
  for (const int state : {kStateEnabled, kStateFocusable, kStateSensitive, kStateShowing,
                          kStateVisible, active ? kStateActive : -1, active ? kStateFocused : -1}) {
    // -1 stands for a state that does not apply now; it must be skipped before the shift, which a
    // negative count would make undefined.
    if (state < 0) continue;
    (state < 32 ? low : high) |= 1u << (state % 32);
  }
  writer.Container(DBUS_TYPE_ARRAY, "u", [&](DbusWriter& words) {
    words.Uint(low);
    words.Uint(high);
  });
}

// The caller owns the returned message and must unref it. The views below point into `call`, which
// has to stay alive until this returns.
DBusMessage* Answer(const LibDbus& dbus, AccessibleObjects& objects, DBusMessage* call) {
  const std::string_view path = OrEmpty(dbus.dbus_message_get_path(call));
  const std::string_view interface = OrEmpty(dbus.dbus_message_get_interface(call));
  const std::string_view member = OrEmpty(dbus.dbus_message_get_member(call));
  DBusMessage* reply = dbus.dbus_message_new_method_return(call);
  if (!reply) return nullptr;
  DBusMessageIter iterator;
  dbus.dbus_message_iter_init_append(reply, &iterator);
  DbusWriter writer(dbus, iterator);
  bool known = false;
  if (path == kCachePath) {
    known = interface == kCache && member == "GetItems";
    if (known) {
      writer.Container(DBUS_TYPE_ARRAY, "((so)(so)(so)iiassusau)", [&](DbusWriter& items) {
        CacheItem(items, Object{true, objects}, objects.Application());
        CacheItem(items, Object{false, objects}, objects.Window());
      });
    }
  } else if (path == kApplicationPath || path == kWindowPath) {
    known = Reply(dbus, objects, Object{path == kApplicationPath, objects}, interface, member, call,
                  writer);
  }
  // Unknown calls and failed appends both end here without a usable reply. The begun one may be
  // partly filled, so it is released; a known call then gives null, and an unknown one an error
  // built afresh from `call`.
  if (known && writer.Whole()) return reply;
  dbus.dbus_message_unref(reply);
  if (known) return nullptr;
  return dbus.dbus_message_new_error(call, "org.freedesktop.DBus.Error.UnknownMethod",
                                     "no such method");
}

}  // namespace yokudeki
