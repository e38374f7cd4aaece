#pragma once

// A new file beside the one it is to replace, taken away again unless it is renamed into
// place: also when a stop signal (SIGINT, SIGTERM, SIGHUP) ends the program meanwhile.

#include <signal.h>

#include <string>

#include "Signals.h"

class TemporaryFile {
 public:
  // Creates a new, empty file `.yokudeki-XXXXXX.tmp` with `mode` (less the umask) in the folder
  // open as `folder`, which must stay open while this lives. It is made afresh and never
  // through a link. On failure Descriptor() is -1 and `error` says why.
  TemporaryFile(int folder, mode_t mode, int& error);
  // Closes the file, and removes it unless it was renamed.
  ~TemporaryFile();
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;

  int Descriptor() const { return descriptor_; }
  // Closes the file; 0, or -1 with errno.
  int Close();
  // Renames the file to `name` in its folder, in place of whatever has that name there (which
  // is replaced, never written through). False, with errno, on failure.
  bool RenameTo(const std::string& name);

 private:
  int folder_;
  int descriptor_ = -1;
  std::string name_;
  bool renamed_ = false;
  struct sigaction previous_actions_[kStopSignals.size()]{};
};
