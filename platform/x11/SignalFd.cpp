#include "platform/x11/SignalFd.h"

#include <sys/signalfd.h>
#include <unistd.h>

#include "base/linux/Signals.h"

namespace yokudeki {

SignalFd::SignalFd() {
  sigset_t handled;
  sigemptyset(&handled);
  for (int signal : kStopSignals) {
    // Blocking an ignored signal would make it pending, and so delivered after all.
    if (!IgnoredSignal(signal)) sigaddset(&handled, signal);
  }
  sigprocmask(SIG_BLOCK, &handled, &previous_mask_);
  descriptor_ = signalfd(-1, &handled, SFD_CLOEXEC);
  // Without the descriptor nobody would read them: they end the program as they always would.
  if (descriptor_ < 0) sigprocmask(SIG_SETMASK, &previous_mask_, nullptr);
}

SignalFd::~SignalFd() {
  if (descriptor_ >= 0) close(descriptor_);
  sigprocmask(SIG_SETMASK, &previous_mask_, nullptr);
}

std::optional<int> SignalFd::ReadSignal() {
  signalfd_siginfo info{};
  if (read(descriptor_, &info, sizeof info) != sizeof info) return std::nullopt;
  return static_cast<int>(info.ssi_signo);
}

}  // namespace yokudeki
