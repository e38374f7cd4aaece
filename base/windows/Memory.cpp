#include "base/Memory.h"

#include <cstdlib>

namespace yokudeki {

// Windows commits a block's pages as they are first written, and large pages need a privilege
// users do not have: a picture's memory is the heap's.
void* AllocatePictureMemory(std::size_t size) { return std::malloc(size ? size : 1); }

void FreePictureMemory(void* block, std::size_t) { std::free(block); }

}  // namespace yokudeki
