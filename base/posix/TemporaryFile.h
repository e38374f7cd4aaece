#pragma once

// A new file beside the one it is to replace, which only appears under a name once it is whole.
// Where the folder's file system allows it the file has no name at all while it is written
// (O_TMPFILE), so that nothing is left behind whatever ends the program, even SIGKILL or a
// power cut; elsewhere it is `.yokudeki-XXXXXX.tmp`, taken away again unless it is renamed into
// place, also when a stop signal (SIGINT, SIGTERM, SIGHUP) ends the program meanwhile.

#include <signal.h>
#include <sys/types.h>

#include <string>

#include "Signals.h"

class TemporaryFile {
 public:
  // Creates a new, empty file with `mode` (less the umask) in the folder open as `folder`, which
  // must stay open while this lives. It is made afresh and never through a link. On failure
  // Descriptor() is -1 and Error() says why (an errno).
  TemporaryFile(int folder, mode_t mode);
  // Closes the file, and removes it unless it was given its name.
  ~TemporaryFile();
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;

  int Descriptor() const { return descriptor_; }
  int Error() const { return error_; }
  // Closes the file; 0, or -1 with errno. An unnamed file stays open until it has its name.
  int Close();
  // Gives the file the name `name` in its folder, in place of whatever has that name there
  // (which is replaced, never written through). False, with errno, on failure.
  bool RenameTo(const std::string& name);

 private:
  // Makes a file, or a link to the unnamed one, at a new `.yokudeki-XXXXXX.tmp` name that is
  // removed should a stop signal end the program; 0, or an errno.
  int MakeNamed(mode_t mode, bool link_unnamed);
  // The unnamed file linked as `name`; 0, or an errno (EEXIST where `name` is taken).
  int LinkUnnamedAs(const std::string& name) const;

  int folder_;
  int descriptor_ = -1;
  int error_ = 0;
  bool unnamed_ = false;
  bool closed_ = false;
  std::string name_;  // the temporary name, while there is one
  bool renamed_ = false;
  struct sigaction previous_actions_[kStopSignals.size()]{};
};
