#include "TextWarnings.h"

#include <mutex>

namespace {

std::mutex warning_mutex;
std::function<void(const TextWarning&)> warning_handler;
bool warned = false;

}  // namespace

void SetTextWarningHandler(std::function<void(const TextWarning&)> handler) {
  std::lock_guard lock(warning_mutex);
  warning_handler = std::move(handler);
}

void WarnOnce(const TextWarning& warning) {
  std::function<void(const TextWarning&)> handler;
  {
    std::lock_guard lock(warning_mutex);
    if (warned) return;
    warned = true;
    handler = warning_handler;
  }
  // Called outside the lock: the handler may take its time, or draw.
  if (handler) handler(warning);
}
