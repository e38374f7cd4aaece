/*
 * Asks for the signal's present action; the null leaves it unchanged.
 */
#include "base/linux/Signals.h"

namespace yokudeki {

bool IgnoredSignal(int signal) {
  struct sigaction action {};
  return sigaction(signal, nullptr, &action) == 0 && action.sa_handler == SIG_IGN;
}

}  // namespace yokudeki
