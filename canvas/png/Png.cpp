// PNG files on Linux, through libpng.

#include "canvas/png/Png.h"

#include <algorithm>
#include <cerrno>
#include <csetjmp>
#include <new>

#include "base/Translation.h"
#include "canvas/png/LibPng.h"

namespace yokudeki {

namespace {

// The picture as libpng takes it: whole rows of bytes and, for a palette picture, its colours.
struct Encoded {
  png_uint_32 width = 0, height = 0;
  int bit_depth = 8, color_type = PNG_COLOR_TYPE_RGBA;
  std::size_t stride = 0;
  std::vector<png_byte> rows;
  std::vector<png_color> palette;  // white first, which is made transparent
};

// The picture's colours, white first, if there are at most `limit` of them.
std::optional<std::vector<TColor>> Palette(const Bitmap& bitmap, std::size_t limit) {
  std::vector<TColor> colours{clWhite};
  for (TColor color : bitmap.Pixels()) {
    if (std::find(colours.begin(), colours.end(), color) != colours.end()) continue;
    if (colours.size() == limit) return std::nullopt;
    colours.push_back(color);
  }
  return colours;
}

Result<Encoded> PaletteRows(const Bitmap& bitmap) {
  std::optional<std::vector<TColor>> colours = Palette(bitmap, 16);
  if (!colours) return Failure{_("the picture has more than 16 colours")};
  Encoded encoded;
  encoded.width = static_cast<png_uint_32>(bitmap.Width());
  encoded.height = static_cast<png_uint_32>(bitmap.Height());
  for (TColor color : *colours) {
    encoded.palette.push_back({RedOf(color), GreenOf(color), BlueOf(color)});
  }
  encoded.bit_depth = 4;
  encoded.color_type = PNG_COLOR_TYPE_PALETTE;
  encoded.stride = (encoded.width + 1) / 2;
  encoded.rows.assign(encoded.stride * encoded.height, 0);
  for (int y = 0; y < bitmap.Height(); ++y) {
    png_byte* row = &encoded.rows[encoded.stride * static_cast<std::size_t>(y)];
    for (int x = 0; x < bitmap.Width(); ++x) {
      const auto index =
          std::find(colours->begin(), colours->end(), bitmap.Pixel(x, y)) - colours->begin();
      row[static_cast<std::size_t>(x) / 2] |= static_cast<png_byte>(index << (x % 2 ? 0 : 4));
    }
  }
  return encoded;
}

Encoded RgbaRows(const Bitmap& bitmap) {
  Encoded encoded;
  encoded.width = static_cast<png_uint_32>(bitmap.Width());
  encoded.height = static_cast<png_uint_32>(bitmap.Height());
  encoded.stride = std::size_t{encoded.width} * 4;
  encoded.rows.resize(encoded.stride * encoded.height);
  png_byte* out = encoded.rows.data();
  for (TColor color : bitmap.Pixels()) {
    *out++ = RedOf(color);
    *out++ = GreenOf(color);
    *out++ = BlueOf(color);
    *out++ = IsShown(color) ? 255 : 0;
  }
  return encoded;
}

// libpng's own handlers print to stderr; the caller reports what went wrong instead. An error
// jumps back to the buffer the writer was made with.
[[noreturn]] void JumpOnError(png_structp png, png_const_charp) {
  std::longjmp(*static_cast<std::jmp_buf*>((*LoadLibPng())->png_get_error_ptr(png)), 1);
}
void IgnoreWarning(png_structp, png_const_charp) {}

// Adds what libpng wrote to the file's bytes. Lack of memory for them goes back through libpng
// as its own errors do, by the jump, never as an exception through its C frames.
void Append(png_structp png, png_bytep data, png_size_t length) {
  auto* file = static_cast<std::string*>((*LoadLibPng())->png_get_io_ptr(png));
  bool appended = true;
  try {
    file->append(reinterpret_cast<const char*>(data), length);
  } catch (const std::bad_alloc&) {
    appended = false;
  }
  if (!appended) {
    errno = ENOMEM;
    JumpOnError(png, nullptr);
  }
}
void NoFlush(png_structp) {}

Failure NoMemory() { return Failure{_("not enough memory to make the PNG"), ENOMEM}; }

// libpng reports errors by longjmp, so everything this function needs was made before: after
// the setjmp it creates nothing a jump could skip. A failure says whether it was for lack of
// memory, which is all that can fail in a PNG written to memory, besides libpng itself.
Outcome WriteEncoded(const LibPng& lib, const Encoded& encoded, std::string& file) {
  std::jmp_buf failed;
  errno = 0;
  png_structp png =
      lib.png_create_write_struct(PNG_LIBPNG_VER_STRING, &failed, JumpOnError, IgnoreWarning);
  png_infop info = png ? lib.png_create_info_struct(png) : nullptr;
  if (!info || setjmp(failed)) {
    const bool memory = errno == ENOMEM;
    lib.png_destroy_write_struct(&png, &info);
    if (memory) return NoMemory();
    return Failure{_("cannot write the PNG")};
  }
  lib.png_set_write_fn(png, &file, Append, NoFlush);
  lib.png_set_IHDR(png, info, encoded.width, encoded.height, encoded.bit_depth, encoded.color_type,
                   PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  if (!encoded.palette.empty()) {
    lib.png_set_PLTE(png, info, encoded.palette.data(), static_cast<int>(encoded.palette.size()));
    static const png_byte kWhiteIsClear = 0;  // entry 0, white, fully transparent
    lib.png_set_tRNS(png, info, &kWhiteIsClear, 1, nullptr);
  }
  // The picture is mostly one transparent colour: the fastest compression is nearly as small
  // and several times quicker than the default.
  lib.png_set_compression_level(png, 1);
  lib.png_write_info(png, info);
  for (png_uint_32 y = 0; y < encoded.height; ++y) {
    lib.png_write_row(png, encoded.rows.data() + encoded.stride * y);
  }
  lib.png_write_end(png, info);
  lib.png_destroy_write_struct(&png, &info);
  return {};
}

Result<std::string> FileOf(const Encoded& encoded) {
  const Result<const LibPng*>& lib = LoadLibPng();
  if (!lib.Ok()) return lib.Why();
  std::string file;
  if (Outcome written = WriteEncoded(**lib, encoded, file); !written.Ok()) {
    return written.Why();
  }
  return file;
}

}  // namespace

Result<std::string> EncodePng(const Bitmap& bitmap, PngFormat format) {
  if (bitmap.Width() == 0 || bitmap.Height() == 0) return Failure{_("the picture is empty")};
  try {
    if (format == PngFormat::kRgba) return FileOf(RgbaRows(bitmap));
    Result<Encoded> encoded = PaletteRows(bitmap);
    if (!encoded.Ok()) return encoded.Why();
    return FileOf(*encoded);
  } catch (const std::bad_alloc&) {
    return NoMemory();
  }
}

Result<std::string> EncodePng(const RgbaImage& image) {
  if (image.width <= 0 || image.height <= 0 ||
      image.pixels.size() != std::size_t{4} * image.width * image.height) {
    return Failure{_("the picture is empty")};
  }
  Encoded encoded;
  encoded.width = static_cast<png_uint_32>(image.width);
  encoded.height = static_cast<png_uint_32>(image.height);
  encoded.stride = std::size_t{encoded.width} * 4;
  encoded.rows = image.pixels;
  return FileOf(encoded);
}

std::optional<PngImage> DecodePng(std::string_view bytes) {
  const Result<const LibPng*>& lib = LoadLibPng();
  if (!lib.Ok()) return std::nullopt;
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!(*lib)->png_image_begin_read_from_memory(&image, bytes.data(), bytes.size())) {
    return std::nullopt;
  }
  image.format = PNG_FORMAT_RGBA;
  std::vector<png_byte> data(PNG_IMAGE_SIZE(image));
  if (!(*lib)->png_image_finish_read(&image, nullptr, data.data(), 0, nullptr)) {
    (*lib)->png_image_free(&image);
    return std::nullopt;
  }
  PngImage result{Bitmap(static_cast<int>(image.width), static_cast<int>(image.height)),
                  std::vector<bool>(static_cast<std::size_t>(image.width) * image.height)};
  for (png_uint_32 y = 0; y < image.height; ++y) {
    for (png_uint_32 x = 0; x < image.width; ++x) {
      const png_byte* in = &data[(static_cast<std::size_t>(y) * image.width + x) * 4];
      result.pixels.SetPixel(x, y, RGB(in[0], in[1], in[2]));
      result.transparent[static_cast<std::size_t>(y) * image.width + x] = in[3] == 0;
    }
  }
  return result;
}

}  // namespace yokudeki
