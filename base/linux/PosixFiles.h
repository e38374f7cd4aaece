#pragma once

// What every file operation of the program on Linux needs: a descriptor that closes itself,
// writing all of a buffer, and a failure in the system's words.

#include <unistd.h>

#include <string>
#include <string_view>
#include <utility>

#include "base/Result.h"

namespace yokudeki {

// An open file descriptor, closed when it goes; -1 for none.
class UniqueFd {
 public:
  UniqueFd() = default;
  explicit UniqueFd(int descriptor) : descriptor_(descriptor) {}
  UniqueFd(UniqueFd&& other) noexcept : descriptor_(std::exchange(other.descriptor_, -1)) {}
  UniqueFd& operator=(UniqueFd&& other) noexcept {
    if (this != &other) {
      Reset();
      descriptor_ = std::exchange(other.descriptor_, -1);
    }
    return *this;
  }
  ~UniqueFd() { Reset(); }

  int Get() const { return descriptor_; }
  explicit operator bool() const { return descriptor_ >= 0; }
  // Closes the descriptor now; 0, or -1 with errno (a delayed write error shows here).
  int Reset() {
    const int result = descriptor_ >= 0 ? close(descriptor_) : 0;
    descriptor_ = -1;
    return result;
  }

 private:
  int descriptor_ = -1;
};

// Writes all of `bytes` to `descriptor`, going on after an interrupted or partial write.
Outcome WriteAll(int descriptor, std::string_view bytes);

// `relative` joined to the folder the running program is in; empty where that is unknown.
std::string BesideProgram(const char* relative);

// A failure that says `error` (an errno; 0 counts as EIO) in the system's words, in the user's
// language, with `error` as its code.
Failure SystemFailure(int error);

}  // namespace yokudeki
