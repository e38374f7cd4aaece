/*
 * Tells devices from files by a path's text. DeviceNamed has Windows resolve the path and passes
 * the result to DosDevice, whose capitalised answer suits IsConsoleDevice's exact comparison;
 * ExtendedLength works alone on a path already made full.
 */
#include "base/windows/WindowsPaths.h"

#include <algorithm>
#include <cwctype>

#include "base/windows/Win32.h"

namespace yokudeki {

std::optional<std::wstring> DosDevice(std::wstring_view full) {
  constexpr std::wstring_view kDevicePrefix = L"\\\\.\\";
  if (!full.starts_with(kDevicePrefix)) return std::nullopt;
  std::wstring name(full.substr(kDevicePrefix.size()));
  std::transform(name.begin(), name.end(), name.begin(),
                 [](wchar_t c) { return static_cast<wchar_t>(std::towupper(c)); });
  static const std::wstring_view kNamed[] = {L"CON", L"PRN", L"AUX", L"NUL", L"CONIN$", L"CONOUT$"};
  if (std::find(std::begin(kNamed), std::end(kNamed), name) != std::end(kNamed)) return name;
  // One digit from 1 to 9 must follow: COM1 matches, COM0 and COM10 give nullopt.
  if (name.size() == 4 && (name.starts_with(L"COM") || name.starts_with(L"LPT")) &&
      name[3] >= L'1' && name[3] <= L'9') {
    return name;
  }
  return std::nullopt;
}

std::optional<std::wstring> DeviceNamed(const std::wstring& path) {
  const DWORD length = GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
  if (length == 0) return std::nullopt;
  std::wstring full(length, L'\0');
  const DWORD written = GetFullPathNameW(path.c_str(), length, full.data(), nullptr);
  // The sizing call counts the closing null, this one does not: 5, then 4 for C:\a. A result not
  // below length means the path outgrew the buffer between the calls.
  if (written == 0 || written >= length) return std::nullopt;
  full.resize(written);
  return DosDevice(full);
}

bool IsConsoleDevice(std::wstring_view device) {
  return device == L"CON" || device == L"CONIN$" || device == L"CONOUT$";
}

std::wstring ExtendedLength(std::wstring_view full) {
  // Tested before the share form, which also starts with two backslashes and would prefix these
  // again.
  if (full.starts_with(L"\\\\?\\") || full.starts_with(L"\\\\.\\")) return std::wstring(full);
  if (full.starts_with(L"\\\\")) return L"\\\\?\\UNC\\" + std::wstring(full.substr(2));
  if (full.size() >= 3 && full[1] == L':' && (full[2] == L'\\' || full[2] == L'/')) {
    std::wstring extended = L"\\\\?\\" + std::wstring(full);
    // The extended form takes no forward slashes.
    std::replace(extended.begin(), extended.end(), L'/', L'\\');
    return extended;
  }
  return std::wstring(full);
}

}  // namespace yokudeki
