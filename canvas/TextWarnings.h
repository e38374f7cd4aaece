#pragma once

// The text drawing's side of its warnings, the same for every platform's text: one warning a
// run at most, the first, sent to the handler the program set (TextSetup.h).

#include "TextSetup.h"

// Sends `warning` to the handler unless a warning was sent before. Safe from any thread.
void WarnOnce(const TextWarning& warning);
