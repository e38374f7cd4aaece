/*
 * Turns a picture into PNG bytes in memory, then sends them to an open descriptor or a named file.
 */
#include "app/PictureOutput.h"

#include "base/FileReplacement.h"
#include "canvas/png/Png.h"
#include "platform/Process.h"

namespace yokudeki {

std::optional<int> DescriptorNamed(const std::string& output) {
  if (output == "-") return 1;
  return OwnDescriptorAt(output);
}

Outcome SavePicture(const Bitmap& picture, const std::string& output,
                    std::optional<int> descriptor) {
  const Result<std::string> png = EncodePng(picture);
  // Nothing has been written yet, so a failed encoding leaves the output as it was.
  if (!png.Ok()) return png.Why();
  if (descriptor) return WriteToDescriptor(*descriptor, *png);
  return ReplaceWholeFile(output, *png);
}

}  // namespace yokudeki
