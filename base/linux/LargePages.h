#pragma once

// Whether a large page can be had at once.

#include <string_view>

namespace yokudeki {

// True when /proc/buddyinfo's text `buddyinfo` shows a free block of 2^`order` pages or more
// in a zone a program's memory comes from (any but DMA). Only then is a large page asked for:
// without one, the kernel would first move memory about to make one, which can hold up the
// start by milliseconds.
bool HasFreeBlock(std::string_view buddyinfo, int order);

}  // namespace yokudeki
