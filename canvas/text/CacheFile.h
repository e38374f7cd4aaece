#pragma once

// The files the text drawing keeps in the user's cache folder (the face cache, the lettering
// cache): read only when they are what we wrote, written whole or not at all.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

// The bytes of the file at `path`, if it is an ordinary file of at most `largest` bytes: never
// a pipe that would block, a device that never ends, or a file too large to be ours.
std::optional<std::string> ReadCacheFile(const std::string& path, std::size_t largest);

// Makes the folders above `path`, private to the user, and replaces the file whole with
// `bytes`. The cache is an ordinary file of our own: whatever else has its name (a link, a
// pipe) is taken away, not written through. A cache that cannot be written is only slower next
// time, so failure is quiet.
void WriteCacheFile(const std::string& path, std::string_view bytes);
