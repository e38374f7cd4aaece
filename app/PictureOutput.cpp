#include "app/PictureOutput.h"

#include <charconv>

#include "base/FileReplacement.h"
#include "canvas/png/Png.h"
#include "platform/Process.h"

namespace {

#ifndef _WIN32
// N of "<prefix>N", a descriptor number, or nullopt.
std::optional<int> NumberAfter(std::string_view text, std::string_view prefix) {
  if (!text.starts_with(prefix)) return std::nullopt;
  text.remove_prefix(prefix.size());
  int number = -1;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
  if (text.empty() || error != std::errc{} || end != text.data() + text.size() || number < 0) {
    return std::nullopt;
  }
  return number;
}
#endif

}  // namespace

std::optional<int> DescriptorNamed(std::string_view output) {
  if (output == "-") return 1;
#ifndef _WIN32
  if (output == "/dev/stdin") return 0;
  if (output == "/dev/stdout") return 1;
  if (output == "/dev/stderr") return 2;
  for (const std::string& prefix :
       {std::string("/dev/fd/"), std::string("/proc/self/fd/"),
        std::string("/proc/thread-self/fd/"), "/proc/" + std::to_string(ProcessId()) + "/fd/"}) {
    if (std::optional<int> number = NumberAfter(output, prefix)) return number;
  }
#endif
  return std::nullopt;
}

Outcome SavePicture(const Bitmap& picture, const std::string& output) {
  const Result<std::string> png = EncodePng(picture);
  if (!png.Ok()) return Failure{png.Error()};
  if (std::optional<int> descriptor = DescriptorNamed(output)) {
    return WriteToDescriptor(*descriptor, *png);
  }
  return ReplaceWholeFile(output, *png);
}
