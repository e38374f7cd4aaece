#include "platform/x11/XErrors.h"

#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "base/Translation.h"
#include "base/linux/PosixFiles.h"

namespace yokudeki {

namespace {

// What the last X error was, which the error handler records: global, since Xlib calls the
// handler with nothing of ours to hand it to.
int last_error = 0;
char last_error_text[128];

struct SerialRange {
  unsigned long first, last;
};
// The requests whose errors are expected, which the same handler must see.
std::vector<SerialRange> harmless;

int RecordXError(Display* display, XErrorEvent* event) {
  for (const SerialRange& range : harmless) {
    if (event->serial >= range.first && event->serial <= range.last) return 0;
  }
  if (last_error) return 0;
  last_error = event->error_code;
  XGetErrorText(display, event->error_code, last_error_text, sizeof last_error_text);
  return 0;
}

// The event loop notices a server that goes away while it waits before Xlib does, and reports
// it in the ordinary way; this is for a connection lost inside an Xlib call. Xlib calls it as
// an ordinary function, not from a signal, so it may make its message then: a start that never
// loses its server never loads the user's language for it.
int LostConnection(Display*) {
  const std::string line =
      std::string("yokudeki: ") + _("lost the connection to the X server") + "\n";
  [[maybe_unused]] auto written = write(STDERR_FILENO, line.data(), line.size());
  _exit(1);
}

}  // namespace

void CatchXErrors() {
  signal(SIGPIPE, SIG_IGN);
  XSetErrorHandler(RecordXError);
  XSetIOErrorHandler(LostConnection);
}

void ForgetXError() { last_error = 0; }

std::optional<std::string> RememberedXError() {
  if (!last_error) return std::nullopt;
  return std::string(last_error_text);
}

std::optional<std::string> WindowFailure(bool unsent) {
  if (std::optional<std::string> error = RememberedXError()) {
    return Format(_("the X server refused a request: %s"), error->c_str());
  }
  if (unsent) return Format(_("cannot show the picture: %s"), SystemFailure(ENOMEM).why.c_str());
  return std::nullopt;
}

bool ConnectionClosed(Display* display, short revents) {
  if (revents & (POLLHUP | POLLERR)) return true;
  if (!(revents & POLLIN)) return false;
  char byte;
  return recv(ConnectionNumber(display), &byte, 1, MSG_PEEK | MSG_DONTWAIT) == 0;
}

HarmlessRequests::~HarmlessRequests() {
  // Keep the ranges of the last few rounds: their errors come back later.
  if (harmless.size() == 16) harmless.erase(harmless.begin());
  harmless.push_back({first_, NextRequest(display_) - 1});
}

}  // namespace yokudeki
