// Saves the program's icon at build time: the spiral flower mark, red on a transparent ground.
// Sizes 16 and 32 are crisp, every pixel red or transparent, stored in a 16-colour palette: at
// those sizes smoothing only blurs the spiral, and the Windows program's MAINICON is 32 and 16
// pixels in 16 colours. Larger sizes, for launchers that show icons big, have smooth edges.
// OUT.svg gets the scalable icon, OUT.ico a Windows icon: up to 32, the SIZE and SIZE/2 images
// in 16 colours; larger, smooth images with alpha of 16, 24, 32, 48 and SIZE pixels, for
// shortcuts and the Apps list, whichever size their view shows.
//
// Usage: make_icon SIZE OUT.png | make_icon SIZE OUT.svg | make_icon SIZE OUT.ico

#include <charconv>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "base/FileReplacement.h"
#include "canvas/png/Png.h"
#include "form/Icon.h"

namespace yokudeki {

namespace {

void Put16(std::string& out, std::uint16_t value) {
  out += char(value & 0xFF);
  out += char(value >> 8);
}
void Put32(std::string& out, std::uint32_t value) {
  Put16(out, value & 0xFFFF);
  Put16(out, value >> 16);
}

// One icon image as Windows keeps 16-colour icons: a bitmap header, 16 palette entries, the
// 4-bit colour rows and the 1-bit mask rows (set: transparent), both from the bottom up.
// Palette entry 0, black, goes under the transparent (white) pixels. Empty if the picture has
// more colours than fit.
std::string IconImage(const Bitmap& icon) {
  std::vector<TColor> palette{clBlack};
  std::vector<std::uint8_t> indices;
  for (int y = 0; y < icon.Height(); ++y) {
    for (int x = 0; x < icon.Width(); ++x) {
      const TColor color = icon.Pixel(x, y);
      std::size_t index = 0;
      if (color != clWhite) {
        while (index < palette.size() && palette[index] != color) ++index;
        if (index == palette.size()) palette.push_back(color);
      }
      indices.push_back(static_cast<std::uint8_t>(index));
    }
  }
  if (palette.size() > 16) return {};
  palette.resize(16, clBlack);
  const int size = icon.Width();
  const int colour_row = (size * 4 + 31) / 32 * 4, mask_row = (size + 31) / 32 * 4;
  std::string image;
  Put32(image, 40);
  Put32(image, size);
  Put32(image, size * 2);  // the colour rows and the mask rows
  Put16(image, 1);
  Put16(image, 4);
  Put32(image, 0);
  Put32(image, (colour_row + mask_row) * size);
  for (int i = 0; i < 4; ++i) Put32(image, 0);
  for (TColor color : palette) {  // blue, green, red, 0
    Put32(image, ((color & 0xFF) << 16) | (color & 0xFF00) | ((color >> 16) & 0xFF));
  }
  for (int y = size - 1; y >= 0; --y) {
    std::string row(colour_row, '\0');
    for (int x = 0; x < size; ++x) {
      row[x / 2] = char(row[x / 2] | indices[y * size + x] << (x % 2 ? 0 : 4));
    }
    image += row;
  }
  for (int y = size - 1; y >= 0; --y) {
    std::string row(mask_row, '\0');
    for (int x = 0; x < size; ++x) {
      if (icon.Pixel(x, y) == clWhite) row[x / 8] = char(row[x / 8] | 0x80 >> (x % 8));
    }
    image += row;
  }
  return image;
}

// One smooth icon image as Windows keeps icons with alpha: 32-bit rows of blue, green, red and
// alpha from the bottom up, and a mask with nothing set (the alpha decides); at 256 pixels, a
// PNG file, as Windows takes its largest icons.
std::string SmoothImage(const RgbaImage& icon) {
  if (icon.width >= 256) {
    const Result<std::string> png = EncodePng(icon);
    return png.Ok() ? *png : std::string();
  }
  const int size = icon.width, mask_row = (size + 31) / 32 * 4;
  std::string image;
  Put32(image, 40);
  Put32(image, size);
  Put32(image, size * 2);
  Put16(image, 1);
  Put16(image, 32);
  Put32(image, 0);
  Put32(image, (size * 4 + mask_row) * size);
  for (int i = 0; i < 4; ++i) Put32(image, 0);
  for (int y = size - 1; y >= 0; --y) {
    for (int x = 0; x < size; ++x) {
      const std::uint8_t* pixel = &icon.pixels[(std::size_t(y) * size + x) * 4];
      image += char(pixel[2]);
      image += char(pixel[1]);
      image += char(pixel[0]);
      image += char(pixel[3]);
    }
  }
  image.append(std::size_t(mask_row) * size, '\0');
  return image;
}

// An entry of an icon file: the side, the colours of a palette (0 for none), the bits a pixel
// and the image.
struct IconEntry {
  int size, colours, bits;
  std::string image;
};

// The icon file: its directory, then the images. Empty if an image is.
std::string IconFile(const std::vector<IconEntry>& entries) {
  std::string file, images;
  Put16(file, 0);
  Put16(file, 1);  // an icon, not a cursor
  Put16(file, static_cast<std::uint16_t>(entries.size()));
  std::uint32_t offset = 6 + 16 * static_cast<std::uint32_t>(entries.size());
  for (const IconEntry& entry : entries) {
    if (entry.image.empty()) return {};
    file += char(entry.size % 256);  // 0 for 256
    file += char(entry.size % 256);
    file += char(entry.colours);
    file += char(0);
    Put16(file, 1);  // planes
    Put16(file, static_cast<std::uint16_t>(entry.bits));
    Put32(file, static_cast<std::uint32_t>(entry.image.size()));
    Put32(file, offset);
    offset += static_cast<std::uint32_t>(entry.image.size());
    images += entry.image;
  }
  return file + images;
}

// The Windows icon for `size` (see the top of this file).
std::string WindowsIcon(int size) {
  if (size <= 32) {
    return IconFile({{size, 16, 4, IconImage(DrawIcon(size))},
                     {size / 2, 16, 4, IconImage(DrawIcon(size / 2))}});
  }
  // Every size a view asks for, so that none is reduced from a larger one.
  std::vector<IconEntry> entries;
  for (const int each : {16, 24, 32, 48, size}) {
    entries.push_back({each, 0, 32, SmoothImage(DrawSmoothIcon(each))});
  }
  return IconFile(entries);
}

}  // namespace

}  // namespace yokudeki

int main(int argc, char** argv) {
  using namespace yokudeki;
  int size = 0;
  if (argc != 3 ||
      std::from_chars(argv[1], argv[1] + std::string_view(argv[1]).size(), size).ec !=
          std::errc{} ||
      size < 8 || size > 1024) {
    std::fprintf(stderr, "usage: make_icon SIZE OUT.png|OUT.svg|OUT.ico (SIZE 8 to 1024)\n");
    return 2;
  }
  const std::string path = argv[2];
  std::string error;
  if (path.ends_with(".ico")) {
    const std::string file = WindowsIcon(size);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << file;
    if (file.empty())
      error = "the icon has more than 16 colours";
    else if (!out.flush())
      error = "cannot write " + path;
  } else if (path.ends_with(".svg")) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << IconSvg(size);
    if (!out.flush()) error = "cannot write " + path;
  } else {
    const Result<std::string> png = size <= 32 ? EncodePng(DrawIcon(size), PngFormat::kPalette16)
                                               : EncodePng(DrawSmoothIcon(size));
    error = png.Ok() ? ReplaceWholeFile(path, *png).Error() : png.Error();
  }
  if (!error.empty()) {
    std::fprintf(stderr, "make_icon: %s\n", error.c_str());
    return 1;
  }
  return 0;
}
