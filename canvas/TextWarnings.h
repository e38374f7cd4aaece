#pragma once

// The text drawing's rule for its warnings, the same on every platform: one a run at most, the
// first, sent where the program said (canvas/TextDrawing.h).

#include <functional>
#include <utility>

#include "canvas/TextDrawing.h"

namespace yokudeki {

class TextWarnings {
 public:
  explicit TextWarnings(std::function<void(const TextWarning&)> handler)
      : handler_(std::move(handler)) {}

  // Sends `warning` unless one was sent before.
  void Send(const TextWarning& warning) {
    if (sent_) return;
    sent_ = true;
    if (handler_) handler_(warning);
  }
  // True once the text has not been drawn as it should be, somewhere.
  bool Sent() const { return sent_; }

 private:
  std::function<void(const TextWarning&)> handler_;
  bool sent_ = false;
};

}  // namespace yokudeki
