#pragma once

#include <string>

#include "Bitmap.h"
#include "Result.h"

// Saves `picture` as a PNG file with a transparent white ground: to standard output for "-",
// else to the file `output` names, replaced whole (see FileReplacement.h).
[[nodiscard]] Outcome SavePicture(const Bitmap& picture, const std::string& output);
