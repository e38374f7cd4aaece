#pragma once

// libpng, loaded the first time a PNG is made or read. Showing the window never needs it, and
// the dynamic linker loading it (and relocating it) at every start would cost the window a few
// per cent of its first paint.

#include <png.h>

#include "base/Result.h"

namespace yokudeki {

// The calls this program makes, each under its own name.
#define YOKUDEKI_LIBPNG_CALLS(CALL)      \
  CALL(png_create_write_struct)          \
  CALL(png_create_info_struct)           \
  CALL(png_destroy_write_struct)         \
  CALL(png_get_error_ptr)                \
  CALL(png_set_write_fn)                 \
  CALL(png_get_io_ptr)                   \
  CALL(png_set_IHDR)                     \
  CALL(png_set_PLTE)                     \
  CALL(png_set_tRNS)                     \
  CALL(png_set_compression_level)        \
  CALL(png_write_info)                   \
  CALL(png_write_row)                    \
  CALL(png_write_end)                    \
  CALL(png_image_begin_read_from_memory) \
  CALL(png_image_finish_read)            \
  CALL(png_image_free)

struct LibPng {
#define YOKUDEKI_LIBPNG_MEMBER(name) decltype(&::name) name = nullptr;
  YOKUDEKI_LIBPNG_CALLS(YOKUDEKI_LIBPNG_MEMBER)
#undef YOKUDEKI_LIBPNG_MEMBER
};

// The library the program was built against (by its soname, where the dynamic linker looks
// for any library), loaded once for the whole process; or why it cannot be.
const Result<const LibPng*>& LoadLibPng();

}  // namespace yokudeki
