#pragma once

// What Windows makes of a path: pure functions of its text, and what the running system says.

#include <optional>
#include <string>
#include <string_view>

namespace yokudeki {

// The DOS device (NUL, CON, COM1 …, in capitals) that `full`, a path as GetFullPathNameW makes
// it, names: "\\.\NUL" names NUL. Nullopt for any other path, and for a \\.\ path that is
// not one of those devices (a volume, a pipe).
std::optional<std::wstring> DosDevice(std::wstring_view full);

// The DOS device the running system takes `path` for, as CreateFileW would open it, or
// nullopt. Windows decides itself which names are devices: "nul" and "con:" always; "nul.png"
// and "C:\pictures\NUL.png" on Windows 10 (and Wine), where Windows 11 takes them for files.
std::optional<std::wstring> DeviceNamed(const std::wstring& path);

// True for the devices that are the console: CON, CONIN$ and CONOUT$.
bool IsConsoleDevice(std::wstring_view device);

// The extended-length form of the absolute path `full` (as GetFullPathNameW makes it), which
// the file system takes at any length, past the 260 characters of MAX_PATH: "C:\a" becomes
// "\\?\C:\a" and "\\server\share\a" "\\?\UNC\server\share\a"; a path already in a \\?\ or
// \\.\ form, and anything not absolute, stays as it is.
std::wstring ExtendedLength(std::wstring_view full);

}  // namespace yokudeki
