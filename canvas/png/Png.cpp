#include "Png.h"

#include <png.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <vector>

namespace {

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};

// libpng's own handlers print to stderr; the caller reports what went wrong instead.
[[noreturn]] void JumpOnError(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void IgnoreWarning(png_structp, png_const_charp) {}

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

// libpng reports errors by longjmp; everything it may skip here is plain memory. With a
// palette the picture is written as 4-bit indices into it, else as RGBA.
bool WriteRows(std::FILE* file, const Bitmap& bitmap,
               const std::optional<std::vector<TColor>>& palette) {
  png_structp png =
      png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, JumpOnError, IgnoreWarning);
  if (!png) return false;
  png_infop info = png_create_info_struct(png);
  std::vector<png_byte> row(static_cast<std::size_t>(bitmap.Width()) * 4);
  if (!info || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_init_io(png, file);
  png_set_IHDR(png, info, static_cast<png_uint_32>(bitmap.Width()),
               static_cast<png_uint_32>(bitmap.Height()), palette ? 4 : 8,
               palette ? PNG_COLOR_TYPE_PALETTE : PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  if (palette) {
    std::vector<png_color> entries;
    for (TColor color : *palette) entries.push_back({RedOf(color), GreenOf(color), BlueOf(color)});
    png_set_PLTE(png, info, entries.data(), static_cast<int>(entries.size()));
    png_byte white_is_clear = 0;  // entry 0, white, fully transparent
    png_set_tRNS(png, info, &white_is_clear, 1, nullptr);
  }
  // The picture is mostly one transparent colour: the fastest compression is nearly as small
  // and several times quicker than the default.
  png_set_compression_level(png, 1);
  png_write_info(png, info);
  for (int y = 0; y < bitmap.Height(); ++y) {
    if (palette) {
      std::fill(row.begin(), row.end(), 0);
      for (int x = 0; x < bitmap.Width(); ++x) {
        const auto index =
            std::find(palette->begin(), palette->end(), bitmap.Pixel(x, y)) - palette->begin();
        row[static_cast<std::size_t>(x) / 2] |= static_cast<png_byte>(index << (x % 2 ? 0 : 4));
      }
      png_write_row(png, row.data());
      continue;
    }
    for (int x = 0; x < bitmap.Width(); ++x) {
      const TColor color = bitmap.Pixel(x, y);
      png_byte* out = &row[static_cast<std::size_t>(x) * 4];
      out[0] = RedOf(color);
      out[1] = GreenOf(color);
      out[2] = BlueOf(color);
      out[3] = color == clWhite ? 0 : 255;  // the white ground is not part of the picture
    }
    png_write_row(png, row.data());
  }
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return true;
}

// Writes straight into something that is not an ordinary file, such as a pipe or a device:
// there is nothing to replace, and replacing it would be wrong.
std::string WriteInPlace(const Bitmap& bitmap, const std::string& path,
                         const std::optional<std::vector<TColor>>& palette) {
  std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "wb"));
  if (!file) return path + ": " + std::strerror(errno);
  errno = 0;
  if (!WriteRows(file.get(), bitmap, palette) || std::fflush(file.get()) != 0) {
    return path + ": " + (errno ? std::strerror(errno) : "cannot write the PNG");
  }
  return {};
}

}  // namespace

std::string WritePng(const Bitmap& bitmap, const std::string& path, PngFormat format) {
  if (bitmap.Width() == 0 || bitmap.Height() == 0) return path + ": the picture is empty";
  std::optional<std::vector<TColor>> palette;
  if (format == PngFormat::kPalette16) {
    palette = Palette(bitmap, 16);
    if (!palette) return path + ": the picture has more than 16 colours";
  }
  // A link is followed, so that the file it names gets the picture and the link stays.
  std::string target = path;
  struct stat status {};
  if (lstat(path.c_str(), &status) == 0 && S_ISLNK(status.st_mode)) {
    std::unique_ptr<char, decltype(&std::free)> resolved(realpath(path.c_str(), nullptr),
                                                         &std::free);
    if (resolved) target = resolved.get();
  }
  if (stat(target.c_str(), &status) == 0 && !S_ISREG(status.st_mode) && !S_ISDIR(status.st_mode)) {
    return WriteInPlace(bitmap, target, palette);
  }

  std::string temporary = target + ".XXXXXX";
  const int descriptor = mkstemp(temporary.data());
  if (descriptor < 0) return path + ": " + std::strerror(errno);
  std::unique_ptr<std::FILE, FileCloser> file(fdopen(descriptor, "wb"));
  if (!file) {
    const int error = errno;
    close(descriptor);
    unlink(temporary.c_str());
    return path + ": " + std::strerror(error);
  }
  // mkstemp makes the file private; a picture is an ordinary file.
  const mode_t mask = umask(0);
  umask(mask);
  fchmod(descriptor, 0666 & ~mask);

  errno = 0;
  bool written = WriteRows(file.get(), bitmap, palette) && std::fflush(file.get()) == 0;
  int error = errno;
  if (written && fsync(descriptor) != 0) {
    written = false;
    error = errno;
  }
  if (std::fclose(file.release()) != 0 && written) {
    written = false;
    error = errno;
  }
  if (!written || std::rename(temporary.c_str(), target.c_str()) != 0) {
    if (written) error = errno;
    unlink(temporary.c_str());
    return path + ": " + (error ? std::strerror(error) : "cannot write the PNG");
  }
  return {};
}

std::optional<PngImage> ReadPng(const std::string& path) {
  std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "rb"));
  if (!file) return std::nullopt;
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_stdio(&image, file.get())) return std::nullopt;
  image.format = PNG_FORMAT_RGBA;
  std::vector<png_byte> data(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, data.data(), 0, nullptr)) {
    png_image_free(&image);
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
