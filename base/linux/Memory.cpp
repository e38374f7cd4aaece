#include "base/Memory.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <bit>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "base/linux/LargePages.h"
#include "base/linux/PosixFiles.h"

namespace yokudeki {

namespace {

// A block this large gets a mapping of its own, on large pages where the system has them.
constexpr std::size_t kLargePage = std::size_t{2} << 20;
constexpr std::size_t kOwnMapping = kLargePage / 4;

std::size_t MappedSize(std::size_t size) { return (size + kLargePage - 1) & ~(kLargePage - 1); }

void* Map(std::size_t size) {
  void* block = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  return block == MAP_FAILED ? nullptr : block;
}

// True when the kernel has a large page free now. Whatever stands at the name is opened
// without waiting and read only if it is an ordinary file, as /proc's are: a pipe bound over it
// must not hold up the start.
bool LargePageFree(std::size_t page) {
  const UniqueFd file(open("/proc/buddyinfo", O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  struct stat status {};
  if (!file || fstat(file.Get(), &status) != 0 || !S_ISREG(status.st_mode)) return false;
  char text[8192];
  const ssize_t got = read(file.Get(), text, sizeof text);
  return got > 0 && HasFreeBlock(std::string_view(text, static_cast<std::size_t>(got)),
                                 std::countr_zero(kLargePage / page));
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
  const auto page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
  const std::size_t mapped = MappedSize(size);
  const bool large = LargePageFree(page);
  void* block = large ? MapAligned(mapped) : Map(mapped);
  if (!block) return nullptr;
  // Hints both. Where the system has no large pages, the small ones come in one call, not a
  // fault each; where the kernel refuses that too (older ones do), as each is first written.
  if (large) madvise(block, mapped, MADV_HUGEPAGE);
  madvise(block, size & ~(page - 1), MADV_POPULATE_WRITE);
  return block;
}

void FreePictureMemory(void* block, std::size_t size) {
  if (size < kOwnMapping) {
    std::free(block);
  } else if (block) {
    munmap(block, MappedSize(size));
  }
}

}  // namespace yokudeki
