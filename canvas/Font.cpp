/*
 * Keeps a font's separate settings and the shared record behind its handle in step. Setters drop
 * the cached handle, and the next request builds one from the settings. Adopting a handle goes the
 * other way, copying face, height and character set out of its record.
 */
#include "canvas/Font.h"

#include <algorithm>
#include <cstring>

namespace yokudeki {

std::string LogFont::Face() const {
  return std::string(FaceName.data(), strnlen(FaceName.data(), FaceName.size()));
}

void LogFont::SetFace(std::string_view name) {
  // Eleven 3-byte characters make 33 bytes: length starts at 31, inside the last one, and backs up
  // to 30.
  std::size_t length = std::min(name.size(), FaceName.size() - 1);
  // Never keep half of a UTF-8 sequence: back up over continuation bytes.
  while (length > 0 && length < name.size() && (name[length] & 0xC0) == 0x80) --length;
  FaceName.fill('\0');
  std::copy_n(name.data(), length, FaceName.data());
}

bool ReadFontRecord(const FontHandle& handle, LogFont& record) {
  if (!handle) return false;
  record = *handle;
  return true;
}

FontHandle MakeFontFromRecord(const LogFont& record) {
  return std::make_shared<const LogFont>(record);
}

void TFont::SetName(std::string_view name) {
  name_ = name;
  handle_.reset();
}

void TFont::SetHeight(int height) {
  height_ = height;
  handle_.reset();
}

FontHandle TFont::Handle() const {
  if (!handle_) {
    LogFont record;
    record.Height = height_;
    record.CharSet = charset_;
    record.SetFace(name_);
    handle_ = MakeFontFromRecord(record);
  }
  return handle_;
}

void TFont::SetHandle(FontHandle handle) {
  if (!handle) {
    handle_.reset();
    return;
  }
  // The record is read through the handle, so the move into handle_ comes last.
  name_ = handle->Face();
  height_ = handle->Height;
  charset_ = handle->CharSet;
  handle_ = std::move(handle);
}

}  // namespace yokudeki
