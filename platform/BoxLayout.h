#pragma once

// Text laid out in columns for a terminal (the help's options, with their descriptions in a
// column of their own and wrapped to 80), laid out again for a box, whose proportional font
// cannot keep columns: each option on a line of its own, its description below it, indented,
// on one line that the box wraps, and the parts of a description that it lists after a ":" on
// lines of their own; a paragraph wrapped to 80 columns on one line too. Other lines stay as
// they are.
#include <string>
#include <string_view>

namespace yokudeki {

std::string LaidOutForABox(std::string_view text);

}  // namespace yokudeki
