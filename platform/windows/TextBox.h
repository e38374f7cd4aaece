#pragma once

// A text too long for a message box, such as the help: shown in a box of its own that fits the
// work area and scrolls what does not fit, with the lines broken to the box's width under their
// own indent. OK, Return or Esc closes it.
#include <string_view>

namespace yokudeki {

void ShowInTextBox(std::string_view text, bool error);

}  // namespace yokudeki
