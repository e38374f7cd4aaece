#include "PictureOutput.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "FileReplacement.h"
#include "Png.h"
#include "Translation.h"

namespace {

// Standard output is binary from the start on every platform (see Process.h).
Outcome WriteToStandardOutput(const std::string& bytes) {
  errno = 0;
  if (std::fwrite(bytes.data(), 1, bytes.size(), stdout) != bytes.size() ||
      std::fflush(stdout) != 0) {
    return Failure{errno ? std::strerror(errno) : _("cannot write the PNG")};
  }
  return {};
}

}  // namespace

Outcome SavePicture(const Bitmap& picture, const std::string& output) {
  const Result<std::string> png = EncodePng(picture);
  if (!png.Ok()) return Failure{png.Error()};
  if (output == "-") return WriteToStandardOutput(*png);
  return ReplaceWholeFile(output, *png);
}
