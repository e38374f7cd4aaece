#pragma once

// What the program needs of its process before it does anything else.

#include <string>

// Makes sure descriptors 0, 1 and 2 are open, on /dev/null where they were closed, so that no
// file or connection opened later takes one of their numbers and gets the program's messages
// or output written into it.
void OpenStandardStreams();

// True when standard output is a terminal.
bool StandardOutputIsTerminal();

// The user's cache folder: $XDG_CACHE_HOME, or ~/.cache; empty when neither names an absolute
// path.
std::string UserCacheFolder();
