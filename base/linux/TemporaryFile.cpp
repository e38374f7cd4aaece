#include "base/linux/TemporaryFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <cassert>
#include <cerrno>
#include <cstring>
#include <random>

#include "base/linux/PosixFiles.h"

namespace yokudeki {

namespace {

// The temporary file being written, removed if a stop signal ends the program meanwhile. Global,
// since a signal handler can reach nothing else; one slot, since the program writes one file at
// a time. The handler does only what is safe in a handler: unlinkat, then the signal's own
// ending.
int pending_folder = -1;
char pending_name[32];
volatile sig_atomic_t pending = 0;

void RemovePendingAndEnd(int signal) {
  if (pending) unlinkat(pending_folder, pending_name, 0);
  ::signal(signal, SIG_DFL);
  raise(signal);
}

// The name through which the kernel reaches the open `descriptor`.
std::string ProcName(int descriptor) { return "/proc/self/fd/" + std::to_string(descriptor); }

}  // namespace

Result<std::unique_ptr<TemporaryFile>> TemporaryFile::Make(int folder, mode_t mode) {
  std::unique_ptr<TemporaryFile> file(new TemporaryFile(folder));
  if (Outcome opened = file->Open(mode); !opened.Ok()) return opened.Why();
  return file;
}

Outcome TemporaryFile::Open(mode_t mode) {
  descriptor_ = openat(folder_, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, mode);
  // It is given its name through /proc, which must be there to reach it.
  if (descriptor_ >= 0 && access(ProcName(descriptor_).c_str(), F_OK) == 0) {
    unnamed_ = true;
    return {};
  }
  if (descriptor_ >= 0) {
    close(descriptor_);
    descriptor_ = -1;
  } else if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) {
    // The folder takes no new file at all (it may not be written, say): no use trying names.
    return SystemFailure(errno);
  }
  return MakeNamed(mode, false);
}

Outcome TemporaryFile::MakeNamed(mode_t mode, bool link_unnamed) {
  sigset_t handled, previous;
  sigemptyset(&handled);
  for (int signal : kStopSignals) sigaddset(&handled, signal);
  // No signal between making the name and noting it down.
  sigprocmask(SIG_BLOCK, &handled, &previous);
  std::random_device random;
  // Room for the name before a file has it: nothing may fail between making the file and
  // noting it down, or it would stay behind.
  name_.reserve(sizeof pending_name);
  constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  int error = EEXIST;
  // The short name leaves room for any file name the file system allows beside it.
  for (int attempt = 0; attempt < 100 && error == EEXIST; ++attempt) {
    std::string name = ".yokudeki-";
    for (int i = 0; i < 6; ++i) name += kLetters[random() % (sizeof kLetters - 1)];
    name += ".tmp";
    if (link_unnamed) {
      error = LinkUnnamedAs(name).Code();
    } else {
      // O_EXCL with O_CREAT never follows a link someone put at the name: it fails, and the
      // next name is tried.
      descriptor_ = openat(folder_, name.c_str(),
                           O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC, mode);
      error = descriptor_ < 0 ? errno : 0;
    }
    if (!error) {
      name_ = name;
      assert(!pending && "one temporary file with a name at a time");
      std::memcpy(pending_name, name.c_str(), name.size() + 1);
      pending_folder = folder_;
      pending = 1;
    }
  }
  if (!error) {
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
  if (error) return SystemFailure(error);
  return {};
}

Outcome TemporaryFile::LinkUnnamedAs(const std::string& name) const {
  if (linkat(AT_FDCWD, ProcName(descriptor_).c_str(), folder_, name.c_str(), AT_SYMLINK_FOLLOW)) {
    return SystemFailure(errno);
  }
  return {};
}

TemporaryFile::~TemporaryFile() {
  if (descriptor_ >= 0 && !closed_) close(descriptor_);
  if (name_.empty()) return;
  if (!renamed_) unlinkat(folder_, name_.c_str(), 0);
  pending = 0;
  for (std::size_t i = 0; i < kStopSignals.size(); ++i) {
    sigaction(kStopSignals[i], &previous_actions_[i], nullptr);
  }
}

Outcome TemporaryFile::Close() {
  // The unnamed file is given its name through its descriptor, which closes after that.
  if (unnamed_) return {};
  closed_ = true;
  if (close(descriptor_) != 0) return SystemFailure(errno);
  return {};
}

Outcome TemporaryFile::RenameTo(const std::string& name) {
  if (unnamed_) {
    // Straight to its name where nothing has it yet; else beside it first, then renamed over
    // it, since a link never takes the place of a name that is there.
    Outcome linked = LinkUnnamedAs(name);
    if (linked.Code() == EEXIST) linked = MakeNamed(0, true);
    if (!linked.Ok()) return linked;
    if (name_.empty()) {
      renamed_ = true;
      return {};
    }
  }
  if (renameat(folder_, name_.c_str(), folder_, name.c_str()) != 0) return SystemFailure(errno);
  renamed_ = true;
  return {};
}

}  // namespace yokudeki
