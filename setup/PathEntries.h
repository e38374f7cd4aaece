#pragma once

// The one rule by which the installer puts its folder on the user's PATH and takes it away
// again: the PATH is a list of entries parted by ";", every character of which is the user's,
// so adding gives back, on removal, exactly what was there, whatever its length.

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace yokudeki {

// True when two entries name the same folder (Windows compares them without regard to case,
// after expanding %VARIABLES%).
using SameEntry = std::function<bool(std::wstring_view entry, std::wstring_view ours)>;

// What adding did: whether a ";" was put before the entry, which removing then takes too.
struct PathWithEntry {
  std::wstring path;
  bool separator_added;
};

// `path` with `entry` (a folder) added at its end: after a ";" of its own unless the path is
// empty or ends in one already, and in double quotes where its name holds a ";", as Windows
// reads the PATH. Nullopt where an entry the same as it is there already, quoted or not.
std::optional<PathWithEntry> WithEntry(std::wstring_view path, std::wstring_view entry,
                                       const SameEntry& same);

// `path` without its last entry the same as `entry` (quoted or not), and with it the ";" that
// adding put before it (`separator_added`) or else the one after it; every other character as
// it was. Nullopt where there is no such entry.
std::optional<std::wstring> WithoutEntry(std::wstring_view path, std::wstring_view entry,
                                         bool separator_added, const SameEntry& same);

}  // namespace yokudeki
