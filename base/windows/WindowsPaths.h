#pragma once

// What Windows makes of a path, as pure functions of its text.

#include <optional>
#include <string>
#include <string_view>

// The DOS device a path names, in capitals (NUL, CON, COM1 …), or nullopt. Windows takes the
// last part of a path as the device whatever folder, extension or trailing spaces or colon
// come with it: "nul", "C:\pictures\NUL.png" and "con: " all name a device.
std::optional<std::wstring> DosDevice(std::wstring_view path);

// True for the devices that are the console: CON, CONIN$ and CONOUT$.
bool IsConsoleDevice(std::wstring_view device);

// The extended-length form of the absolute path `full` (as GetFullPathNameW makes it), which
// the file system takes at any length, past the 260 characters of MAX_PATH: "C:\a" becomes
// "\\?\C:\a" and "\\server\share\a" "\\?\UNC\server\share\a"; a path already in a \\?\ or
// \\.\ form, and anything not absolute, stays as it is.
std::wstring ExtendedLength(std::wstring_view full);
