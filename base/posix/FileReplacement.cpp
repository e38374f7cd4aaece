// Replacing a file on Linux: a temporary file beside the target, renamed over it at the end.

#include "FileReplacement.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <random>

#include "Signals.h"
#include "Translation.h"

namespace {

Failure FailureOf(int error) {
  PrepareMessages();  // the system's words in the user's language
  return Failure{std::strerror(error ? error : EIO)};
}

// Writes all of `bytes` to `descriptor`; 0, or the error.
int WriteAll(int descriptor, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = write(descriptor, bytes.data(), bytes.size());
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return written < 0 ? errno : EIO;
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return 0;
}

// Follows symbolic links from `path` to the name the file is to have, which need not exist
// yet. Empty, with `error` set, for a loop.
std::string FollowLinks(std::string path, int& error) {
  for (int hops = 0; hops < 40; ++hops) {
    struct stat status {};
    if (lstat(path.c_str(), &status) != 0 || !S_ISLNK(status.st_mode)) return path;
    std::string target(static_cast<std::size_t>(PATH_MAX), '\0');
    const ssize_t length = readlink(path.c_str(), target.data(), target.size());
    if (length < 0) return path;
    target.resize(static_cast<std::size_t>(length));
    if (!target.starts_with('/')) {
      const std::size_t slash = path.rfind('/');
      if (slash != std::string::npos) target = path.substr(0, slash + 1) + target;
    }
    path = target;
  }
  error = ELOOP;
  return {};
}

// The temporary file being written, removed if a stop signal ends the program meanwhile. The
// handler does only what is safe in a handler: unlink, then the signal's own ending.
char pending_path[PATH_MAX + 1];
volatile sig_atomic_t pending = 0;

void RemovePendingAndEnd(int signal) {
  if (pending) unlink(pending_path);
  ::signal(signal, SIG_DFL);
  raise(signal);
}

class TemporaryFile {
 public:
  // Creates a new file named `.yokudeki-XXXXXX.tmp` in `folder` (with its trailing slash, or
  // empty for the current folder), with the permissions the umask gives a new file. The short
  // name leaves room for any file name the file system allows.
  TemporaryFile(const std::string& folder, int& error) {
    sigset_t handled, previous;
    sigemptyset(&handled);
    for (int signal : kStopSignals) sigaddset(&handled, signal);
    // No signal between making the file and noting it down.
    sigprocmask(SIG_BLOCK, &handled, &previous);
    std::random_device random;
    constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    for (int attempt = 0; attempt < 100 && descriptor_ < 0; ++attempt) {
      std::string name = folder + ".yokudeki-";
      for (int i = 0; i < 6; ++i) name += kLetters[random() % (sizeof kLetters - 1)];
      name += ".tmp";
      if (name.size() > PATH_MAX) {
        errno = ENAMETOOLONG;
        break;
      }
      descriptor_ = open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
      if (descriptor_ >= 0) {
        path_ = name;
        std::memcpy(pending_path, name.c_str(), name.size() + 1);
        pending = 1;
      } else if (errno != EEXIST) {
        break;
      }
    }
    error = descriptor_ < 0 ? errno : 0;
    if (!path_.empty()) {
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

  // Closes the file, and removes it unless it was kept.
  ~TemporaryFile() {
    if (path_.empty()) return;
    if (descriptor_ >= 0) close(descriptor_);
    if (!kept_) unlink(path_.c_str());
    pending = 0;
    for (std::size_t i = 0; i < kStopSignals.size(); ++i) {
      sigaction(kStopSignals[i], &previous_actions_[i], nullptr);
    }
  }
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;

  int Descriptor() const { return descriptor_; }
  // Closes the file; 0, or -1 with errno.
  int Close() {
    const int result = close(descriptor_);
    descriptor_ = -1;
    return result;
  }
  // Renames the file to `target`; it is no longer temporary. False, with errno, on failure.
  bool RenameTo(const std::string& target) {
    if (std::rename(path_.c_str(), target.c_str()) != 0) return false;
    kept_ = true;
    return true;
  }

 private:
  int descriptor_ = -1;
  std::string path_;
  bool kept_ = false;
  struct sigaction previous_actions_[kStopSignals.size()]{};
};

// Writes into a file that is not an ordinary one, such as a pipe or a device: there is nothing
// to replace, and replacing it would be wrong.
Outcome WriteInPlace(const std::string& path, std::string_view bytes) {
  const int descriptor = open(path.c_str(), O_WRONLY | O_TRUNC | O_NOCTTY | O_CLOEXEC);
  if (descriptor < 0) return FailureOf(errno);
  int error = WriteAll(descriptor, bytes);
  if (close(descriptor) != 0 && !error) error = errno;
  if (error) return FailureOf(error);
  return {};
}

}  // namespace

Outcome ReplaceWholeFile(const std::string& path, std::string_view bytes) {
  if (path.ends_with('/')) return FailureOf(EISDIR);

  int error = 0;
  const std::string target = FollowLinks(path, error);
  if (error) return FailureOf(error);
  struct stat status {};
  const bool exists = stat(target.c_str(), &status) == 0;
  if (exists && S_ISDIR(status.st_mode)) return FailureOf(EISDIR);
  if (exists && !S_ISREG(status.st_mode)) return WriteInPlace(target, bytes);
  // Replace only what we may write, as a redirection would.
  if (exists && faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0) {
    return FailureOf(errno);
  }

  const std::size_t slash = target.rfind('/');
  TemporaryFile temporary(slash == std::string::npos ? "" : target.substr(0, slash + 1), error);
  // A file we may write in a folder we may not: written in place, as cp and a shell's
  // redirection would, since replacing it whole is impossible there.
  if (exists && (error == EACCES || error == EPERM)) return WriteInPlace(target, bytes);
  if (error) return FailureOf(error);
  const int descriptor = temporary.Descriptor();
  if (exists) {
    // The new file takes the old one's place: its owner where we may give it, its permissions.
    [[maybe_unused]] const int ignored = fchown(descriptor, status.st_uid, status.st_gid);
    fchmod(descriptor, status.st_mode & 07777);
  }
  error = WriteAll(descriptor, bytes);
  if (!error && fsync(descriptor) != 0) error = errno;
  if (temporary.Close() != 0 && !error) error = errno;
  if (error) return FailureOf(error);
  if (!temporary.RenameTo(target)) return FailureOf(errno);
  return {};
}
