#include "base/Memory.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>

void PrepareMemory([[maybe_unused]] void* data, [[maybe_unused]] std::size_t size) {
#ifdef MADV_POPULATE_WRITE
  // Whole pages within the block only: the pages at its ends may hold other allocations.
  const auto page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
  const auto start = reinterpret_cast<std::uintptr_t>(data);
  const std::uintptr_t first = (start + page - 1) & ~(page - 1);
  const std::uintptr_t end = (start + size) & ~(page - 1);
  // Older kernels refuse it (EINVAL): the pages then come one at a time, as always.
  if (end > first) madvise(reinterpret_cast<void*>(first), end - first, MADV_POPULATE_WRITE);
#endif
}
