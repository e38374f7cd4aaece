#include "Png.h"

#include <fcntl.h>
#include <png.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <csetjmp>
#include <cstring>
#include <memory>
#include <random>

#include "Translation.h"

namespace {

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};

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

// The bytes to write, or the reason there are none.
std::optional<Encoded> Encode(const Bitmap& bitmap, PngFormat format, std::string& error) {
  if (bitmap.Width() == 0 || bitmap.Height() == 0) {
    error = _("the picture is empty");
    return std::nullopt;
  }
  Encoded encoded;
  encoded.width = static_cast<png_uint_32>(bitmap.Width());
  encoded.height = static_cast<png_uint_32>(bitmap.Height());
  if (format == PngFormat::kPalette16) {
    std::optional<std::vector<TColor>> colours = Palette(bitmap, 16);
    if (!colours) {
      error = _("the picture has more than 16 colours");
      return std::nullopt;
    }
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
  encoded.stride = std::size_t{encoded.width} * 4;
  encoded.rows.resize(encoded.stride * encoded.height);
  png_byte* out = encoded.rows.data();
  for (TColor color : bitmap.Pixels()) {
    *out++ = RedOf(color);
    *out++ = GreenOf(color);
    *out++ = BlueOf(color);
    *out++ = color == clWhite ? 0 : 255;  // the white ground is not part of the picture
  }
  return encoded;
}

// libpng's own handlers print to stderr; the caller reports what went wrong instead.
[[noreturn]] void JumpOnError(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void IgnoreWarning(png_structp, png_const_charp) {}

// libpng reports errors by longjmp, so everything this function needs was made before: after
// the setjmp it creates nothing a jump could skip.
bool WriteEncoded(std::FILE* file, const Encoded& encoded) {
  png_structp png =
      png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, JumpOnError, IgnoreWarning);
  if (!png) return false;
  png_infop info = png_create_info_struct(png);
  if (!info || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_init_io(png, file);
  png_set_IHDR(png, info, encoded.width, encoded.height, encoded.bit_depth, encoded.color_type,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  if (!encoded.palette.empty()) {
    png_set_PLTE(png, info, encoded.palette.data(), static_cast<int>(encoded.palette.size()));
    static const png_byte kWhiteIsClear = 0;  // entry 0, white, fully transparent
    png_set_tRNS(png, info, &kWhiteIsClear, 1, nullptr);
  }
  // The picture is mostly one transparent colour: the fastest compression is nearly as small
  // and several times quicker than the default.
  png_set_compression_level(png, 1);
  png_write_info(png, info);
  for (png_uint_32 y = 0; y < encoded.height; ++y) {
    png_write_row(png, encoded.rows.data() + encoded.stride * y);
  }
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return true;
}

std::string Failure(int error) { return error ? std::strerror(error) : _("cannot write the PNG"); }

// Follows symbolic links from `path` to the name the picture is to have, which need not exist
// yet. Empty, with `error` set, for a loop.
std::string FollowLinks(std::string path, int& error) {
  for (int hops = 0; hops < 40; ++hops) {
    struct stat status {};
    if (lstat(path.c_str(), &status) != 0 || !S_ISLNK(status.st_mode)) return path;
    std::string target(static_cast<std::size_t>(PATH_MAX), '\0');
    const ssize_t length = readlink(path.c_str(), target.data(), target.size());
    if (length < 0) return path;
    target.resize(static_cast<std::size_t>(length));
    if (!target.starts_with('/')) {
      const std::size_t slash = path.rfind('/');
      if (slash != std::string::npos) target = path.substr(0, slash + 1) + target;
    }
    path = target;
  }
  error = ELOOP;
  return {};
}

// The temporary file being written, removed if SIGINT, SIGTERM or SIGHUP ends the program
// meanwhile. The handler does only what is safe in a handler: unlink, then the signal's own
// ending. Signals the program was started with ignored stay ignored.
char pending_path[PATH_MAX + 1];
volatile sig_atomic_t pending = 0;

void RemovePendingAndEnd(int signal) {
  if (pending) unlink(pending_path);
  ::signal(signal, SIG_DFL);
  raise(signal);
}

class TemporaryFile {
 public:
  // Creates a new file named `.yokudeki-XXXXXX.png` in `folder` (with its trailing slash, or
  // empty for the current folder), with the permissions the umask gives a new file. The short
  // name leaves room for any file name the file system allows.
  TemporaryFile(const std::string& folder, int& error) {
    sigset_t handled, previous;
    sigemptyset(&handled);
    for (int signal : kSignals) sigaddset(&handled, signal);
    // No signal between making the file and noting it down.
    sigprocmask(SIG_BLOCK, &handled, &previous);
    std::random_device random;
    constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    for (int attempt = 0; attempt < 100 && descriptor_ < 0; ++attempt) {
      std::string name = folder + ".yokudeki-";
      for (int i = 0; i < 6; ++i) name += kLetters[random() % (sizeof kLetters - 1)];
      name += ".png";
      if (name.size() > PATH_MAX) {
        errno = ENAMETOOLONG;
        break;
      }
      descriptor_ = open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
      if (descriptor_ >= 0) {
        path_ = name;
        std::memcpy(pending_path, name.c_str(), name.size() + 1);
        pending = 1;
      } else if (errno != EEXIST) {
        break;
      }
    }
    error = descriptor_ < 0 ? errno : 0;
    if (!path_.empty()) {
      for (std::size_t i = 0; i < std::size(kSignals); ++i) {
        struct sigaction action {};
        sigaction(kSignals[i], nullptr, &previous_actions_[i]);
        if (previous_actions_[i].sa_handler == SIG_IGN) continue;
        action.sa_handler = RemovePendingAndEnd;
        sigemptyset(&action.sa_mask);
        sigaction(kSignals[i], &action, nullptr);
      }
    }
    sigprocmask(SIG_SETMASK, &previous, nullptr);
  }

  // Closes the file, and removes it unless it was kept.
  ~TemporaryFile() {
    if (path_.empty()) return;
    if (descriptor_ >= 0) close(descriptor_);
    if (!kept_) unlink(path_.c_str());
    pending = 0;
    for (std::size_t i = 0; i < std::size(kSignals); ++i) {
      sigaction(kSignals[i], &previous_actions_[i], nullptr);
    }
  }

  int Descriptor() const { return descriptor_; }
  // Closes the file; 0, or -1 with errno.
  int Close() {
    const int result = close(descriptor_);
    descriptor_ = -1;
    return result;
  }
  // Renames the file to `target`; it is no longer temporary. False, with errno, on failure.
  bool RenameTo(const std::string& target) {
    if (std::rename(path_.c_str(), target.c_str()) != 0) return false;
    kept_ = true;
    return true;
  }

 private:
  static constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};
  int descriptor_ = -1;
  std::string path_;
  bool kept_ = false;
  struct sigaction previous_actions_[3]{};
};

// Writes into a file that is not an ordinary one, such as a pipe or a device: there is nothing
// to replace, and replacing it would be wrong.
std::string WriteInPlace(const Encoded& encoded, const std::string& path) {
  std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "wb"));
  if (!file) return Failure(errno);
  errno = 0;
  if (!WriteEncoded(file.get(), encoded) || std::fflush(file.get()) != 0) {
    return Failure(errno);
  }
  return {};
}

// Writes a finished PNG to `path` as WritePng promises: whole or not at all, links followed,
// permissions kept, pipes and devices written in place.
std::string WriteEncodedFile(const Encoded& encoded, const std::string& path) {
  if (path.ends_with('/')) return Failure(EISDIR);

  int error = 0;
  const std::string target = FollowLinks(path, error);
  if (error) return Failure(error);
  struct stat status {};
  const bool exists = stat(target.c_str(), &status) == 0;
  if (exists && S_ISDIR(status.st_mode)) return Failure(EISDIR);
  if (exists && !S_ISREG(status.st_mode)) return WriteInPlace(encoded, target);
  // Replace only what we may write, as a redirection would.
  if (exists && faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0) {
    return Failure(errno);
  }

  const std::size_t slash = target.rfind('/');
  TemporaryFile temporary(slash == std::string::npos ? "" : target.substr(0, slash + 1), error);
  if (error) return Failure(error);
  const int descriptor = temporary.Descriptor();
  if (exists) {
    // The new file takes the old one's place: its owner where we may give it, its permissions.
    [[maybe_unused]] const int ignored = fchown(descriptor, status.st_uid, status.st_gid);
    fchmod(descriptor, status.st_mode & 07777);
  }
  std::unique_ptr<std::FILE, FileCloser> file(fdopen(dup(descriptor), "wb"));
  if (!file) return Failure(errno);
  errno = 0;
  bool written = WriteEncoded(file.get(), encoded) && std::fflush(file.get()) == 0;
  error = errno;
  if (written && fsync(descriptor) != 0) {
    written = false;
    error = errno;
  }
  if (std::fclose(file.release()) != 0 && written) {
    written = false;
    error = errno;
  }
  if (temporary.Close() != 0 && written) {
    written = false;
    error = errno;
  }
  if (!written) return Failure(error);
  if (!temporary.RenameTo(target)) return Failure(errno);
  return {};
}

}  // namespace

std::string WritePng(const Bitmap& bitmap, std::FILE* stream, PngFormat format) {
  std::string error;
  const std::optional<Encoded> encoded = Encode(bitmap, format, error);
  if (!encoded) return error;
  errno = 0;
  if (!WriteEncoded(stream, *encoded) || std::fflush(stream) != 0) {
    return errno ? std::strerror(errno) : _("cannot write the PNG");
  }
  return {};
}

std::string WritePng(const Bitmap& bitmap, const std::string& path, PngFormat format) {
  std::string error_text;
  const std::optional<Encoded> encoded = Encode(bitmap, format, error_text);
  if (!encoded) return error_text;
  return WriteEncodedFile(*encoded, path);
}

std::string WritePng(const RgbaImage& image, const std::string& path) {
  if (image.width <= 0 || image.height <= 0 ||
      image.pixels.size() != std::size_t{4} * image.width * image.height) {
    return _("the picture is empty");
  }
  Encoded encoded;
  encoded.width = static_cast<png_uint_32>(image.width);
  encoded.height = static_cast<png_uint_32>(image.height);
  encoded.stride = std::size_t{encoded.width} * 4;
  encoded.rows = image.pixels;
  return WriteEncodedFile(encoded, path);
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
