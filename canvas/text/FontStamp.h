#pragma once

// Stamps that tell whether what decided a face lookup has changed since: a file's identity
// and time, and one line for everything fontconfig's answers depend on.

#include <string>

// A file's or folder's identity, size and time, or "-" where there is none.
std::string StatStamp(const std::string& path);

// Everything that decides what fontconfig answers, as one line: the variables it reads; the
// times of its configuration files and folders and of the folders its caches are in (a font
// package's install runs fc-cache, which rewrites a cache file and so changes a cache folder's
// time); and the time of every folder, subfolders included, of the usual font folders
// (/usr/share/fonts, /usr/local/share/fonts, ~/.fonts, ~/.local/share/fonts), where adding or
// removing a font changes its folder's time even when nobody runs fc-cache. A font added by
// hand to a folder that only a configuration file names, without fc-cache, goes unnoticed.
std::string FontconfigStamp();
