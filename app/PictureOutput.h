#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "base/Bitmap.h"
#include "base/Result.h"

// The open descriptor that `output` names, which the picture is written into in place as it
// is (an append stays an append, a pipe a pipe): "-" for standard output and, on Linux, what
// the system offers as names of a process's own descriptors: /dev/stdin, /dev/stdout,
// /dev/stderr, /dev/fd/N, and /proc/self/fd/N (or /proc/<this process>/fd/N,
// /proc/thread-self/fd/N). Nullopt for a name of anything else.
std::optional<int> DescriptorNamed(std::string_view output);

// Saves `picture` as a PNG file with a transparent white ground: into the descriptor `output`
// names (see above), else to the file it names, replaced whole (see FileReplacement.h).
[[nodiscard]] Outcome SavePicture(const Bitmap& picture, const std::string& output);
