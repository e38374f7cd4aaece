#pragma once

// Memory a large new picture is about to fill whole.

#include <cstddef>

// Asks the system for the pages of [data, data + size) at once, where it can, instead of one
// page at a time as each is first written: on a virtual machine each such fault costs several
// microseconds, and a 450 × 450 picture has two hundred pages. Only a hint: nothing changes
// where the system cannot.
void PrepareMemory(void* data, std::size_t size);
