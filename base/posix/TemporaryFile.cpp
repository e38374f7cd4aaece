#include "TemporaryFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <random>

namespace {

// The temporary file being written, removed if a stop signal ends the program meanwhile. The
// handler does only what is safe in a handler: unlinkat, then the signal's own ending.
int pending_folder = -1;
char pending_name[32];
volatile sig_atomic_t pending = 0;

void RemovePendingAndEnd(int signal) {
  if (pending) unlinkat(pending_folder, pending_name, 0);
  ::signal(signal, SIG_DFL);
  raise(signal);
}

}  // namespace

TemporaryFile::TemporaryFile(int folder, mode_t mode, int& error) : folder_(folder) {
  sigset_t handled, previous;
  sigemptyset(&handled);
  for (int signal : kStopSignals) sigaddset(&handled, signal);
  // No signal between making the file and noting it down.
  sigprocmask(SIG_BLOCK, &handled, &previous);
  std::random_device random;
  constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  // The short name leaves room for any file name the file system allows beside it.
  for (int attempt = 0; attempt < 100 && descriptor_ < 0; ++attempt) {
    std::string name = ".yokudeki-";
    for (int i = 0; i < 6; ++i) name += kLetters[random() % (sizeof kLetters - 1)];
    name += ".tmp";
    // O_EXCL with O_CREAT never follows a link someone put at the name: it fails, and the next
    // name is tried.
    descriptor_ = openat(folder, name.c_str(),
                         O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC, mode);
    if (descriptor_ >= 0) {
      name_ = name;
      std::memcpy(pending_name, name.c_str(), name.size() + 1);
      pending_folder = folder;
      pending = 1;
    } else if (errno != EEXIST) {
      break;
    }
  }
  error = descriptor_ < 0 ? errno : 0;
  if (descriptor_ >= 0) {
    for (std::size_t i = 0; i < kStopSignals.size(); ++i) {
      sigaction(kStopSignals[i], nullptr, &previous_actions_[i]);
      if (IgnoredSignal(kStopSignals[i])) continue;
      struct sigaction action {};
      action.sa_handler = RemovePendingAndEnd;
      sigemptyset(&action.sa_mask);
      sigaction(kStopSignals[i], &action, nullptr);
    }
  }
  sigprocmask(SIG_SETMASK, &previous, nullptr);
}

TemporaryFile::~TemporaryFile() {
  if (name_.empty()) return;
  if (descriptor_ >= 0) close(descriptor_);
  if (!renamed_) unlinkat(folder_, name_.c_str(), 0);
  pending = 0;
  for (std::size_t i = 0; i < kStopSignals.size(); ++i) {
    sigaction(kStopSignals[i], &previous_actions_[i], nullptr);
  }
}

int TemporaryFile::Close() {
  const int result = close(descriptor_);
  descriptor_ = -1;
  return result;
}

bool TemporaryFile::RenameTo(const std::string& name) {
  if (renameat(folder_, name_.c_str(), folder_, name.c_str()) != 0) return false;
  renamed_ = true;
  return true;
}
