#include "WindowsPaths.h"

#include <algorithm>
#include <cwctype>

std::optional<std::wstring> DosDevice(std::wstring_view path) {
  const std::size_t slash = path.find_last_of(L"\\/");
  std::wstring_view name = slash == std::wstring_view::npos ? path : path.substr(slash + 1);
  if (name.size() >= 2 && name[1] == L':' && slash == std::wstring_view::npos && name.size() > 2) {
    name.remove_prefix(2);  // "C:nul"
  }
  name = name.substr(0, name.find(L'.'));
  while (!name.empty() && (name.back() == L' ' || name.back() == L':')) name.remove_suffix(1);
  std::wstring upper(name);
  std::transform(upper.begin(), upper.end(), upper.begin(),
                 [](wchar_t c) { return static_cast<wchar_t>(std::towupper(c)); });
  static const std::wstring_view kNamed[] = {L"CON", L"PRN", L"AUX", L"NUL", L"CONIN$", L"CONOUT$"};
  if (std::find(std::begin(kNamed), std::end(kNamed), upper) != std::end(kNamed)) return upper;
  if (upper.size() == 4 && (upper.starts_with(L"COM") || upper.starts_with(L"LPT")) &&
      upper[3] >= L'1' && upper[3] <= L'9') {
    return upper;
  }
  return std::nullopt;
}

bool IsConsoleDevice(std::wstring_view device) {
  return device == L"CON" || device == L"CONIN$" || device == L"CONOUT$";
}

std::wstring ExtendedLength(std::wstring_view full) {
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
