#pragma once

#include <optional>
#include <string>
#include <vector>

#include "Bitmap.h"

// Writes the bitmap as an 8-bit RGBA PNG in which white is fully transparent and every other
// colour opaque. An ordinary file appears whole or not at all: it is written under a temporary
// name in the same folder and renamed into place (through a symbolic link, onto the file it
// names). Something else that exists, such as a pipe or a device, is written in place.
// Returns an empty string on success, else a message that names the path and the reason.
// kPalette16 writes at most 16 colours, white among them, as a 4-bit palette, as icons of
// that many colours are kept; a picture with more fails.
enum class PngFormat { kRgba, kPalette16 };
std::string WritePng(const Bitmap& bitmap, const std::string& path,
                     PngFormat format = PngFormat::kRgba);

// A picture read back from a PNG: the colours, and per pixel whether it is transparent.
struct PngImage {
  Bitmap pixels{0, 0};
  std::vector<bool> transparent;
};
// Reads any PNG libpng understands; nullopt if the file cannot be read as one.
std::optional<PngImage> ReadPng(const std::string& path);
