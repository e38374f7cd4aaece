#include "platform/linux/LibDbus.h"

#include <dlfcn.h>

#include <string>

namespace yokudeki {

namespace {

constexpr char kSoname[] = "libdbus-1.so.3";

Result<const LibDbus*> Load() {
  // Kept for the rest of the process: the calls are the program's from now on.
  void* library = dlopen(kSoname, RTLD_NOW | RTLD_LOCAL);
  if (!library) return Failure{std::string(kSoname) + ": " + dlerror()};
  // The library's calls, once for the process: the loader keeps the library once for it too.
  static LibDbus calls;
#define YOKUDEKI_LIBDBUS_LOOK_UP(call)                                        \
  calls.call = reinterpret_cast<decltype(calls.call)>(dlsym(library, #call)); \
  if (!calls.call) return Failure{std::string(kSoname) + ": " + dlerror()};
  YOKUDEKI_LIBDBUS_CALLS(YOKUDEKI_LIBDBUS_LOOK_UP)
#undef YOKUDEKI_LIBDBUS_LOOK_UP
  return &calls;
}

}  // namespace

const Result<const LibDbus*>& LoadLibDbus() {
  static const Result<const LibDbus*> loaded = Load();
  return loaded;
}

}  // namespace yokudeki
