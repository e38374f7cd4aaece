/*
 * Finds the session bus's address from the environment or the user's runtime folder, and tests
 * whether an address from elsewhere is a single unix: one.
 */
#include "platform/linux/BusAddress.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cstdlib>

namespace yokudeki {

std::optional<std::string> SessionBusAddress() {
  // A variable that is set but empty counts as unset.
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
      // Two hex digits, high half first: a space, 0x20, becomes %20.
      address += {'%', kHex[value >> 4], kHex[value & 15]};
    }
  }
  return address;
}

bool SafeBusAddress(std::string_view address) {
  // A semicolon separates alternative addresses, and the prefix test sees only the first of them.
  return address.starts_with("unix:") && address.find(';') == std::string_view::npos;
}

}  // namespace yokudeki
