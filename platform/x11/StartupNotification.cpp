/*
 * Takes the launch's id out of the environment, and tells the root window's listeners in 20-byte
 * pieces that the launch is over.
 */
#include "platform/x11/StartupNotification.h"

#include <algorithm>
#include <cstdlib>

namespace yokudeki {

std::string TakeStartupId() {
  const char* startup = std::getenv("DESKTOP_STARTUP_ID");
  if (!startup || !*startup) return {};
  std::string id = startup;
  // Keeps child processes from inheriting the id; the copy comes first because this may invalidate
  // `startup`.
  unsetenv("DESKTOP_STARTUP_ID");
  return id;
}

void EndStartup(Display* display, Window window, const Atoms& atoms, const std::string& id) {
  std::string message = "remove: ID=\"";
  for (char c : id) {
    if (c == '"' || c == '\\') message += '\\';
    message += c;
  }
  message += '"';
  message += '\0';
  const Window root = RootWindow(display, DefaultScreen(display));
  // A 10-character id without escapes makes 24 bytes with its final zero: a begin message of 20,
  // then one of 4.
  for (std::size_t at = 0; at < message.size(); at += 20) {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = at == 0 ? atoms.startup_info_begin : atoms.startup_info;
    event.xclient.format = 8;
    message.copy(event.xclient.data.b, std::min<std::size_t>(20, message.size() - at), at);
    XSendEvent(display, root, False, PropertyChangeMask, &event);
  }
  XFlush(display);
}

}  // namespace yokudeki
