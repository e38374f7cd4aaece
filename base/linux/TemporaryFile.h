#pragma once

// A new file beside the one it is to replace, which only appears under a name once it is whole.
// Where the folder's file system allows it the file has no name at all while it is written
// (O_TMPFILE), so that nothing is left behind whatever ends the program, even SIGKILL or a
// power cut; elsewhere it is `.yokudeki-XXXXXX.tmp`, taken away again unless it is renamed into
// place, also when a stop signal (SIGINT, SIGTERM, SIGHUP) ends the program meanwhile.

#include <signal.h>
#include <sys/types.h>

#include <memory>
#include <string>

#include "base/Result.h"
#include "base/linux/Signals.h"

namespace yokudeki {

class TemporaryFile {
 public:
  // A new, empty file with `mode` (less the umask) in the folder open as `folder`, which must
  // stay open while the file lives. It is made afresh and never through a link. Where it cannot
  // be made, the failure's code is the system's error number.
  static Result<std::unique_ptr<TemporaryFile>> Make(int folder, mode_t mode);
  // Closes the file, and removes it unless it was given its name.
  ~TemporaryFile();
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;

  int Descriptor() const { return descriptor_; }
  // Closes the file. An unnamed file stays open until it has its name.
  Outcome Close();
  // Gives the file the name `name` in its folder, in place of whatever has that name there
  // (which is replaced, never written through).
  Outcome RenameTo(const std::string& name);

 private:
  explicit TemporaryFile(int folder) : folder_(folder) {}
  // Opens the file, unnamed where the folder's file system allows it.
  Outcome Open(mode_t mode);
  // Makes a file, or a link to the unnamed one, at a new `.yokudeki-XXXXXX.tmp` name that is
  // removed should a stop signal end the program.
  Outcome MakeNamed(mode_t mode, bool link_unnamed);
  // The unnamed file linked as `name` (a failure of code EEXIST where `name` is taken).
  Outcome LinkUnnamedAs(const std::string& name) const;

  int folder_;
  int descriptor_ = -1;
  bool unnamed_ = false;
  bool closed_ = false;
  std::string name_;  // the temporary name, while there is one
  bool renamed_ = false;
  struct sigaction previous_actions_[kStopSignals.size()]{};
};

}  // namespace yokudeki
