#pragma once

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "Bitmap.h"

// How the picture is stored: 8-bit RGBA in which white is fully transparent and every other
// colour opaque; or, as icons of that many colours are kept, a 4-bit palette of at most 16
// colours with white among them, transparent (a picture with more colours fails).
enum class PngFormat { kRgba, kPalette16 };

// Writes the bitmap as a PNG file at `path`. Returns an empty string on success, else the
// reason, such as "Permission denied".
//
// An ordinary file appears whole or not at all: the picture is written to a temporary file in
// the same folder, which is renamed over the path at the end and removed on any failure or on
// SIGINT, SIGTERM or SIGHUP. A file that is already there is replaced only where it may be
// written, as a shell's redirection would, and keeps its permissions (and its owner, where the
// process may give it); other hard links to it keep the old contents. A symbolic link is
// followed to the file it names, which is made if it does not exist yet; the link stays. Pipes
// and devices are written in place. A folder is refused.
std::string WritePng(const Bitmap& bitmap, const std::string& path,
                     PngFormat format = PngFormat::kRgba);

// A picture with an alpha channel of its own: width × height pixels of 8-bit red, green, blue
// and alpha, row after row.
struct RgbaImage {
  int width = 0, height = 0;
  std::vector<std::uint8_t> pixels;
};
// Writes `image` as an 8-bit RGBA PNG file at `path`, as the Bitmap form above does.
std::string WritePng(const RgbaImage& image, const std::string& path);

// Writes the PNG to an open stream, such as standard output. An empty string, or the reason.
std::string WritePng(const Bitmap& bitmap, std::FILE* stream, PngFormat format = PngFormat::kRgba);

// A picture read back from a PNG: the colours, and per pixel whether it is transparent.
struct PngImage {
  Bitmap pixels{0, 0};
  std::vector<bool> transparent;
};
// Reads any PNG libpng understands; nullopt if the file cannot be read as one.
std::optional<PngImage> ReadPng(const std::string& path);
