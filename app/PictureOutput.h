#pragma once

#include <optional>
#include <string>

#include "base/Bitmap.h"
#include "base/Result.h"

namespace yokudeki {

// The open descriptor that `output` names, which the picture is written into in place as it
// is (an append stays an append, a pipe a pipe): "-" for standard output and, on Linux, any name
// that resolves to one of the process's own descriptors (/dev/stdout, /dev/fd/N,
// /proc/self/fd/N, a link to one of them, however spelt). Nullopt for a name of anything else.
// Asked once at the start, before the program opens any file of its own.
std::optional<int> DescriptorNamed(const std::string& output);

// Saves `picture` as a PNG file with a transparent white ground: into `descriptor` where
// `output` named one (see above), else to the file `output` names, replaced whole (see
// FileReplacement.h).
[[nodiscard]] Outcome SavePicture(const Bitmap& picture, const std::string& output,
                                  std::optional<int> descriptor);

}  // namespace yokudeki
