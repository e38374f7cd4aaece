#include "canvas/png/LibPng.h"

#include <dlfcn.h>

#include <string>

#include "base/Translation.h"

namespace yokudeki {

namespace {

Result<const LibPng*> Load() {
  const std::string name = "libpng" + std::to_string(PNG_LIBPNG_VER_DLLNUM) + ".so." +
                           std::to_string(PNG_LIBPNG_VER_SONUM);
  // Kept for the rest of the process: the calls are the program's from now on.
  void* library = dlopen(name.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!library) {
    return Failure{Format(_("cannot load the PNG library %s: %s"), name.c_str(), dlerror())};
  }
  // The library's calls, once for the process: the loader keeps the library once for it too.
  static LibPng calls;
#define YOKUDEKI_LIBPNG_LOOK_UP(call)                                                         \
  calls.call = reinterpret_cast<decltype(calls.call)>(dlsym(library, #call));                 \
  if (!calls.call) {                                                                          \
    return Failure{Format(_("cannot load the PNG library %s: %s"), name.c_str(), dlerror())}; \
  }
  YOKUDEKI_LIBPNG_CALLS(YOKUDEKI_LIBPNG_LOOK_UP)
#undef YOKUDEKI_LIBPNG_LOOK_UP
  return &calls;
}

}  // namespace

const Result<const LibPng*>& LoadLibPng() {
  static const Result<const LibPng*> loaded = Load();
  return loaded;
}

}  // namespace yokudeki
