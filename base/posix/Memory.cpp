#include "base/Memory.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>

namespace {

// A block this large gets a mapping of its own, on large pages where the system has them.
constexpr std::size_t kLargePage = std::size_t{2} << 20;
constexpr std::size_t kOwnMapping = kLargePage / 4;

std::size_t MappedSize(std::size_t size) { return (size + kLargePage - 1) & ~(kLargePage - 1); }

void* Map(std::size_t size) {
  void* block = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  return block == MAP_FAILED ? nullptr : block;
}

// `size` bytes starting on a large page's boundary, where the address space has room for a
// large page more; else anywhere.
void* MapAligned(std::size_t size) {
  void* raw = Map(size + kLargePage);
  if (!raw) return Map(size);
  const auto start = reinterpret_cast<std::uintptr_t>(raw);
  const std::uintptr_t aligned = (start + kLargePage - 1) & ~(kLargePage - 1);
  const std::uintptr_t end = start + size + kLargePage;
  if (aligned > start) munmap(raw, aligned - start);
  if (end > aligned + size) munmap(reinterpret_cast<void*>(aligned + size), end - aligned - size);
  return reinterpret_cast<void*>(aligned);
}

}  // namespace

void* AllocatePictureMemory(std::size_t size) {
  if (size < kOwnMapping) return std::malloc(size ? size : 1);
  const std::size_t mapped = MappedSize(size);
  void* block = MapAligned(mapped);
  if (!block) return nullptr;
    // Both are hints. Without large pages the pages come one at a time, in one call where the
    // kernel takes the second (older ones refuse it), else as each is first written.
#ifdef MADV_HUGEPAGE
  madvise(block, mapped, MADV_HUGEPAGE);
#endif
#ifdef MADV_POPULATE_WRITE
  const auto page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
  madvise(block, size & ~(page - 1), MADV_POPULATE_WRITE);
#endif
  return block;
}

void FreePictureMemory(void* block, std::size_t size) {
  if (size < kOwnMapping) {
    std::free(block);
  } else if (block) {
    munmap(block, MappedSize(size));
  }
}
