#pragma once

// The stop signals (SIGINT, SIGTERM, SIGHUP) as readable data beside the X connection, so that
// the event loop ends cleanly on them. Signals the program was started with ignored stay
// ignored (see Signals.h).

#include <signal.h>

#include <optional>

namespace yokudeki {

class SignalFd {
 public:
  // Blocks the signals that are not ignored and reads them from a new signalfd; where none can
  // be made, leaves them as they were (Descriptor() is then -1, which poll passes over).
  SignalFd();
  // Closes the signalfd and gives the process back the signal mask it had.
  ~SignalFd();
  SignalFd(const SignalFd&) = delete;
  SignalFd& operator=(const SignalFd&) = delete;

  // The descriptor to wait on; -1 if there is none.
  int Descriptor() const { return descriptor_; }
  // The signal that arrived, once the descriptor is readable.
  std::optional<int> ReadSignal();

 private:
  int descriptor_ = -1;
  sigset_t previous_mask_{};
};

}  // namespace yokudeki
