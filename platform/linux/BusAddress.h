#pragma once

// Where the accessibility bus may be: the addresses the program takes, and from whom.

#include <optional>
#include <string>
#include <string_view>

namespace yokudeki {

// The session bus's address: the environment's, else the user's own bus socket in the runtime
// folder where there is one; never one started for the occasion. Nothing is loaded to know it.
std::optional<std::string> SessionBusAddress();

// True for an address of the accessibility bus that another program gave (the display's
// property, which any client of the display can set): a single local socket, whose connecting
// runs nothing, as the "unixexec:" and "autolaunch:" transports would.
bool SafeBusAddress(std::string_view address);

}  // namespace yokudeki
