#pragma once

// Putting a finished file on disk so that it appears whole or not at all: for the pictures the
// program saves and for what it keeps between runs.

#include <optional>
#include <string>
#include <string_view>

#include "base/Result.h"

namespace yokudeki {

// Writes `bytes` as the file at `path` (UTF-8), replacing whatever file is there. On failure
// the reason is in the system's words, such as "Permission denied".
//
// An ordinary file is replaced whole or not at all: the bytes go to a new temporary file in the
// same folder, which is flushed to the disk and then takes the path's place in one step. That
// needs a folder that may be written: a file that may be written in a folder that may not (on
// Linux) is written in place instead, as cp would, and is then not replaced atomically. On any
// failure, and if the program is interrupted meanwhile (SIGINT, SIGTERM or SIGHUP on Linux),
// the temporary file is removed and what was at the path stays as it was.
//
// A symbolic link is followed to the file it names, which is made if it does not exist yet; the
// link stays. On Linux a link is followed only where the kernel would follow it for this user:
// not a link that another user owns in a shared folder such as /tmp (sticky and writable by
// everyone), unless that user owns the folder too. Such a link is refused, naming it, and
// nothing is written.
//
// A file that is already there is replaced only where it may be written, as a shell's
// redirection would overwrite it, and the new file keeps what the user set on the old:
// - on Linux its owner, group and permissions; other hard links to the old file keep the old
//   contents. Where the process cannot give the new file the same owner and group (another
//   user's file that a group lets this one write), or the old file has an access list, the
//   file is written in place instead, as cp would, keeping all of that and its other links.
//   Pipes and devices are written in place, since there is nothing to replace.
// - on Windows its attributes (a hidden file stays hidden) and its security; a file another
//   program has open is reported as in use.
// A folder is refused.
[[nodiscard]] Outcome ReplaceWholeFile(const std::string& path, std::string_view bytes);

// The number of this process's own descriptor that `path` leads to, decided by where the name
// resolves and not by how it is spelt: /dev/stdout, //dev/./stdout, /proc/self/fd/../fd/1 and a
// link to any of them are all descriptor 1. Such a name is written where the descriptor stands,
// never replaced. Nullopt for a path that leads anywhere else, and always on Windows.
std::optional<int> OwnDescriptorAt(const std::string& path);

}  // namespace yokudeki
