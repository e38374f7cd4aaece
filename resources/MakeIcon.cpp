// Saves the program's icon at build time: the spiral flower mark, red on a transparent ground.
// Sizes 16 and 32 are kept in 16 colours, as the program's icons always were; larger sizes are
// for launchers that show icons big.
//
// Usage: make_icon SIZE OUT.png

#include <charconv>
#include <cstdio>
#include <string_view>

#include "Icon.h"
#include "Png.h"

int main(int argc, char** argv) {
  int size = 0;
  if (argc != 3 ||
      std::from_chars(argv[1], argv[1] + std::string_view(argv[1]).size(), size).ec !=
          std::errc{} ||
      size < 8 || size > 1024) {
    std::fprintf(stderr, "usage: make_icon SIZE OUT.png (SIZE 8 to 1024)\n");
    return 2;
  }
  const Bitmap bitmap = DrawIcon(size);
  const PngFormat format = size <= 32 ? PngFormat::kPalette16 : PngFormat::kRgba;
  if (std::string error = WritePng(bitmap, argv[2], format); !error.empty()) {
    std::fprintf(stderr, "make_icon: %s\n", error.c_str());
    return 1;
  }
  return 0;
}
