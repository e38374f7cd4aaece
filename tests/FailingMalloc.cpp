// Loaded before the program by a test (LD_PRELOAD): the allocation numbered
// YOKUDEKI_FAIL_ALLOCATION (from 1) fails, as one does when memory runs out, and every other
// succeeds. With YOKUDEKI_COUNT_ALLOCATIONS set to a file, the number of allocations made is
// written there at exit, so that a test can try every one in turn.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>

extern "C" {
void* __libc_malloc(std::size_t);
void* __libc_calloc(std::size_t, std::size_t);
void* __libc_realloc(void*, std::size_t);
void* __libc_memalign(std::size_t, std::size_t);
}

namespace {

unsigned long count = 0;
unsigned long failing = 0;  // 0 for none
bool read_setting = false;

// True for the allocation that is to fail. The setting is read without allocating.
bool Fails() {
  if (!read_setting) {
    read_setting = true;
    if (const char* setting = getenv("YOKUDEKI_FAIL_ALLOCATION"))
      failing = strtoul(setting, nullptr, 10);
  }
  if (++count != failing) return false;
  errno = ENOMEM;
  return true;
}

__attribute__((destructor)) void WriteCount() {
  const char* file = getenv("YOKUDEKI_COUNT_ALLOCATIONS");
  if (!file) return;
  const int descriptor = open(file, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (descriptor < 0) return;
  char text[32];
  const int length = snprintf(text, sizeof text, "%lu\n", count);
  if (length > 0) [[maybe_unused]]
    const ssize_t written = write(descriptor, text, length);
  close(descriptor);
}

}  // namespace

extern "C" __attribute__((visibility("default"))) void* malloc(std::size_t size) {
  return Fails() ? nullptr : __libc_malloc(size);
}
extern "C" __attribute__((visibility("default"))) void* calloc(std::size_t count,
                                                               std::size_t size) {
  return Fails() ? nullptr : __libc_calloc(count, size);
}
extern "C" __attribute__((visibility("default"))) void* realloc(void* block, std::size_t size) {
  return Fails() ? nullptr : __libc_realloc(block, size);
}
extern "C" __attribute__((visibility("default"))) void* aligned_alloc(std::size_t alignment,
                                                                      std::size_t size) {
  return Fails() ? nullptr : __libc_memalign(alignment, size);
}
extern "C" __attribute__((visibility("default"))) int posix_memalign(void** block,
                                                                     std::size_t alignment,
                                                                     std::size_t size) {
  if (Fails()) return ENOMEM;
  *block = __libc_memalign(alignment, size);
  return *block ? 0 : ENOMEM;
}
