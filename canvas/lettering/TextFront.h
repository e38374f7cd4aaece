#pragma once

// How the Linux canvas puts text down. A TextOut whose lettering an earlier run drew (same
// font, text, place and picture size, same font files) is painted from the lettering cache;
// only otherwise is the text engine module loaded to draw it, and what it drew is remembered.
// Either way the pixels are the same: both paint the lettering the engine produced.

#include <optional>
#include <string_view>

#include "Bitmap.h"
#include "Font.h"

// Draws as the text engine's DrawText does (canvas/text/TextEngine.h).
void LetterText(Bitmap& bitmap, int x, int y, std::string_view text, const LogFont& record,
                TColor color, std::optional<TColor> cell_fill);
