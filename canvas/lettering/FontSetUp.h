#pragma once

// What tells whether what decided a face lookup has changed since: a file's identity and
// time, and everything fontconfig's answers depend on.

#include <string>
#include <utility>
#include <vector>

namespace yokudeki {

// A file's or folder's identity, size and time, or "-" where there is none.
std::string StatStamp(const std::string& path);

// Everything that decides what fontconfig answers: the variables it reads; the times of its
// configuration files and folders and of the folders its caches are in (a font package's
// install runs fc-cache, which rewrites a cache file and so changes a cache folder's time); and
// the time of every folder, subfolders included, of the usual font folders (/usr/share/fonts,
// /usr/local/share/fonts, ~/.fonts, ~/.local/share/fonts), where adding or removing a font
// changes its folder's time even when nobody runs fc-cache. A font added by hand to a folder that
// only a configuration file names, without fc-cache, goes unnoticed. Kept whole, so that a later
// run can check it again without walking the folders.
struct FontSetUp {
  std::string settings;
  std::vector<std::pair<std::string, std::string>> folders;  // path; identity, size and time
};
FontSetUp ReadFontSetUp();
// True when `recorded` still holds: the same variables and configuration, and every folder
// with the identity and time it had. A folder's time changes when anything is added to it,
// removed or renamed, so no folder can have appeared below them either.
bool StillTheSame(const FontSetUp& recorded);

}  // namespace yokudeki
