#pragma once

// X protocol errors and a lost connection, as the program reports them. Xlib reports errors
// through a callback, which must not make requests of its own: the first error since the last
// look is remembered with its text, and the program carries on.

#include <X11/Xlib.h>

#include <optional>
#include <string>

namespace yokudeki {

// Sets Xlib's handlers, before the display is opened: protocol errors are remembered; a
// connection lost inside an Xlib call ends the program at once with our one line and status
// 1, since Xlib would end it anyway. A server that goes away while a request is written makes
// the write fail instead of raising SIGPIPE, which would end the program without a word.
void CatchXErrors();

// Forgets the error remembered so far.
void ForgetXError();
// The words for the first error since the last ForgetXError, or nullopt.
std::optional<std::string> RememberedXError();

// What leaves the window without its picture, as the user is told it: a request the server
// refused (such as sending the picture), or, where `unsent`, a picture that could not be sent
// at all. Better to say so than to wait for a click on nothing.
std::optional<std::string> WindowFailure(bool unsent);

// True when the server has closed the connection: its socket, which poll() reported as
// `revents`, hangs up or reads as ended. Looked at before Xlib reads it, since Xlib would end
// the process.
bool ConnectionClosed(Display* display, short revents);

// Marks the requests made during its life as ones that may fail without harm (following other
// clients' windows, which can change or vanish between a look and a request): their errors,
// which come back later, are let go.
class HarmlessRequests {
 public:
  explicit HarmlessRequests(Display* display) : display_(display), first_(NextRequest(display)) {}
  ~HarmlessRequests();
  HarmlessRequests(const HarmlessRequests&) = delete;
  HarmlessRequests& operator=(const HarmlessRequests&) = delete;

 private:
  Display* display_;
  unsigned long first_;
};

}  // namespace yokudeki
