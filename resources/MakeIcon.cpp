// Saves the program's icon at build time: the spiral flower mark, red on a transparent ground.
// Sizes 16 and 32 are kept crisp in 16 colours, as the program's icons always were; larger
// sizes, for launchers that show icons big, have smooth edges. OUT.svg gets the scalable icon.
//
// Usage: make_icon SIZE OUT.png | make_icon SIZE OUT.svg

#include <charconv>
#include <cstdio>
#include <fstream>
#include <string>
#include <string_view>

#include "Icon.h"
#include "Png.h"

int main(int argc, char** argv) {
  int size = 0;
  if (argc != 3 ||
      std::from_chars(argv[1], argv[1] + std::string_view(argv[1]).size(), size).ec !=
          std::errc{} ||
      size < 8 || size > 1024) {
    std::fprintf(stderr, "usage: make_icon SIZE OUT.png|OUT.svg (SIZE 8 to 1024)\n");
    return 2;
  }
  const std::string path = argv[2];
  std::string error;
  if (path.ends_with(".svg")) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << IconSvg(size);
    if (!out.flush()) error = "cannot write " + path;
  } else if (size <= 32) {
    error = WritePng(DrawIcon(size), path, PngFormat::kPalette16);
  } else {
    error = WritePng(DrawSmoothIcon(size), path);
  }
  if (!error.empty()) {
    std::fprintf(stderr, "make_icon: %s\n", error.c_str());
    return 1;
  }
  return 0;
}
