#include "base/Memory.h"

// Windows commits a new block's pages as they are first written; there is nothing to ask.
void PrepareMemory(void*, std::size_t) {}
