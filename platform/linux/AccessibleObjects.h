#pragma once

// The program as a screen reader sees it on the accessibility bus (AT-SPI 2), without a toolkit:
// an application object whose one child is the picture's window, a frame that takes the focus,
// with a name and a description of its own. This answers the calls a screen reader makes of
// them; AccessibilityBus.h carries the calls and tells of the window's activation.

#include <cstdint>
#include <string>

#include "platform/linux/DbusWriter.h"
#include "platform/linux/LibDbus.h"

namespace yokudeki {

// The paths of the two objects, and of the cache of them that a client may ask for at once.
inline constexpr char kApplicationPath[] = "/org/a11y/atspi/accessible/root";
inline constexpr char kWindowPath[] = "/org/a11y/atspi/accessible/window";
inline constexpr char kCachePath[] = "/org/a11y/atspi/cache";

struct AccessibleObjects {
  std::string bus;               // this connection's unique name
  BusReference desktop;          // the registry's desktop, the application's parent
  std::string application_name;  // the program's
  std::string name;              // the window's
  std::string description;       // the window's
  std::string locale;            // the messages' language, as setlocale names it
  bool active = false;           // the window has the focus
  std::int32_t id = 0;           // what the registry numbers the application

  BusReference Application() const { return {bus, kApplicationPath}; }
  BusReference Window() const { return {bus, kWindowPath}; }
};

// The reply to `call`, a method call to one of the objects; an error reply for a method or an
// object they do not have. Null when memory ran out.
DBusMessage* Answer(const LibDbus& dbus, AccessibleObjects& objects, DBusMessage* call);

// The window's states, as AT-SPI numbers them, in its two words.
void AppendWindowStates(DbusWriter& writer, bool active);

}  // namespace yokudeki
