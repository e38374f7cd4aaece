// Loaded before the program by a test (LD_PRELOAD): fchmod fails, as it does on a file system
// that keeps no permissions or under a security module that forbids the change.
#include <sys/stat.h>

#include <cerrno>

extern "C" __attribute__((visibility("default"))) int fchmod(int, mode_t) {
  errno = EPERM;
  return -1;
}
