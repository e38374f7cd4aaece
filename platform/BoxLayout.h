#pragma once

// Text laid out in columns for a terminal (the help's options, with their descriptions in a
// column of their own and wrapped to 80), laid out again for a box, whose proportional font
// cannot keep columns: each option on a line of its own, its description below it, indented,
// on one line that the box wraps, and the parts of a description that it lists after a ":" on
// lines of their own; a paragraph wrapped to 80 columns on one line too. Other lines stay as
// they are.
#include <functional>
#include <string>
#include <string_view>

namespace yokudeki {

std::string LaidOutForABox(std::string_view text);

// `text` with each line that is wider than `width` (as `measure` gives the width of a piece of
// text) broken where lines may break: at a space, which goes, or beside a character of a script
// written without spaces, but never before a closing bracket or mark nor after an opening one.
// A line goes on under its own indent, so that a description stays under its option. A word
// wider than the line is broken where it must be.
std::string WrappedToWidth(std::string_view text, int width,
                           const std::function<int(std::string_view)>& measure);

}  // namespace yokudeki
