// clang-format off
#include "base/windows/Win32.h"  // before the other Windows headers, which need it
#include <fcntl.h>
#include <io.h>
#include <shellapi.h>
// clang-format on

#include "platform/Process.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>

#include "base/windows/Unicode.h"
#include "base/windows/WindowsPaths.h"
#include "platform/BoxLayout.h"
#include "platform/windows/TextBox.h"

namespace yokudeki {

namespace {

// True when the handle leads somewhere: a file, a pipe or a console.
bool Usable(HANDLE handle) { return handle && handle != INVALID_HANDLE_VALUE; }

bool IsConsole(HANDLE handle) {
  DWORD mode;
  return Usable(handle) && GetConsoleMode(handle, &mode);
}

// A failure that says the C library's `error` in its words, with `error` as its code, as on
// Linux.
Failure ErrnoFailure(int error) { return Failure{std::strerror(error), error}; }

}  // namespace

void PrepareProcess() {
  // The console of the command line that started the program, if any, so that Ctrl+C and the
  // console closing reach it (yokudeki.com, which a command line runs, hands its streams on).
  // Streams that came with the program are kept; only where none came is the console's used.
  // Started from Explorer there is none, and errors go to a message box (see WriteText).
  const bool out = Usable(GetStdHandle(STD_OUTPUT_HANDLE));
  const bool err = Usable(GetStdHandle(STD_ERROR_HANDLE));
  if (AttachConsole(ATTACH_PARENT_PROCESS)) {
    if (!out) std::freopen("CONOUT$", "w", stdout);
    if (!err) std::freopen("CONOUT$", "w", stderr);
  }
  // Lines end in "\n" as on Linux, in files and pipes too; a console takes them either way.
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
}

std::vector<std::string> ProgramArguments(int, char**) {
  std::vector<std::string> arguments;
  int count = 0;
  LPWSTR* wide = CommandLineToArgvW(GetCommandLineW(), &count);
  if (!wide) return arguments;
  for (int i = 1; i < count; ++i) arguments.push_back(ToUtf8(wide[i]));
  LocalFree(wide);
  return arguments;
}

namespace {

// A text of more lines than this (the help) goes into a box that fits the screen and scrolls,
// since a message box grows past the bottom of a small screen; a shorter one (a message, the
// version) into a message box.
constexpr int kMessageBoxLines = 15;

// Shows `text` in a box of its own, where there is nowhere else to show it.
void ShowInBox(std::string_view text, bool error) {
  // Without the trailing line break, which a box would show as an empty line, and without the
  // program's name before each line, which the box's title says already.
  while (!text.empty() && text.back() == '\n') text.remove_suffix(1);
  std::string lines;
  for (std::size_t start = 0; start <= text.size();) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(start, end - start);
    if (line.starts_with("yokudeki: ")) line.remove_prefix(10);
    lines.append(line).append(end < text.size() ? "\n" : "");
    start = end + 1;
  }
  const std::string laid_out = LaidOutForABox(lines);
  if (std::ranges::count(laid_out, '\n') >= kMessageBoxLines) {
    ShowInTextBox(laid_out, error);
    return;
  }
  MSGBOXPARAMSW box{};
  box.cbSize = sizeof box;
  box.hInstance = GetModuleHandleW(nullptr);
  const std::wstring wide = ToUtf16(laid_out);
  box.lpszText = wide.c_str();
  box.lpszCaption = L"yokudeki";
  // In front, with the keyboard's focus: the box is all the program shows.
  box.dwStyle = MB_OK | MB_SETFOREGROUND | (error ? MB_ICONERROR : MB_USERICON);
  box.lpszIcon = L"MAINICON";  // the program's own, for what it simply says
  MessageBoxIndirectW(&box);
}

}  // namespace

Outcome WriteText(std::FILE* stream, std::string_view text) {
  const HANDLE handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream)));
  if (!Usable(handle)) {
    // Started without a console or a redirection (from Explorer, a shortcut, the Run box):
    // nothing else would show it.
    ShowInBox(text, stream == stderr);
    return {};
  }
  if (IsConsole(handle)) {
    std::fflush(stream);
    const std::wstring wide = ToUtf16(text);
    DWORD written = 0;
    if (!WriteConsoleW(handle, wide.data(), static_cast<DWORD>(wide.size()), &written, nullptr) ||
        written != wide.size()) {
      const DWORD error = GetLastError();
      return Failure{SystemMessage(error), static_cast<int>(error)};
    }
    return {};
  }
  const std::string bytes = ToCodePage(text, OutputCodePage());
  errno = 0;
  if (std::fwrite(bytes.data(), 1, bytes.size(), stream) != bytes.size() ||
      std::fflush(stream) != 0) {
    return ErrnoFailure(errno ? errno : EIO);
  }
  return {};
}

void WriteWarning(std::string_view text) {
  if (!Usable(GetStdHandle(STD_ERROR_HANDLE))) {
    OutputDebugStringW(ToUtf16(text).c_str());
    return;
  }
  [[maybe_unused]] const Outcome written = WriteText(stderr, text);
}

bool IsTerminal(int descriptor) {
  const DWORD kHandles[] = {STD_INPUT_HANDLE, STD_OUTPUT_HANDLE, STD_ERROR_HANDLE};
  return descriptor >= 0 && descriptor <= 2 && IsConsole(GetStdHandle(kHandles[descriptor]));
}

Outcome WriteToDescriptor(int descriptor, std::string_view bytes) {
  std::FILE* stream = descriptor == 1 ? stdout : descriptor == 2 ? stderr : nullptr;
  if (!stream) return ErrnoFailure(EBADF);
  errno = 0;
  if (std::fwrite(bytes.data(), 1, bytes.size(), stream) != bytes.size() ||
      std::fflush(stream) != 0) {
    return ErrnoFailure(errno ? errno : EIO);
  }
  return {};
}

bool NamesTheConsole(std::string_view path) {
  const std::optional<std::wstring> device = DeviceNamed(ToUtf16(path));
  return device && IsConsoleDevice(*device);
}

// Nothing is cached between runs on Windows.
CachePlace UserCachePlace() { return {}; }

}  // namespace yokudeki
