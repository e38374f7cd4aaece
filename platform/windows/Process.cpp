// clang-format off
#include <windows.h>  // before the other Windows headers, which need it
#include <fcntl.h>
#include <io.h>
#include <shellapi.h>
// clang-format on

#include "Process.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>

#include "Unicode.h"
#include "WindowsPaths.h"

namespace {

// True when the handle leads somewhere: a file, a pipe or a console.
bool Usable(HANDLE handle) { return handle && handle != INVALID_HANDLE_VALUE; }

bool IsConsole(HANDLE handle) {
  DWORD mode;
  return Usable(handle) && GetConsoleMode(handle, &mode);
}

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

Outcome WriteText(std::FILE* stream, std::string_view text) {
  const HANDLE handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream)));
  if (!Usable(handle) && stream == stderr) {
    // Started without a console or a redirection (from Explorer, a shortcut, the Run box):
    // nothing else would show the error.
    MessageBoxW(nullptr, ToUtf16(text).c_str(), L"yokudeki", MB_OK | MB_ICONERROR);
    return {};
  }
  if (IsConsole(handle)) {
    std::fflush(stream);
    const std::wstring wide = ToUtf16(text);
    DWORD written = 0;
    if (!WriteConsoleW(handle, wide.data(), static_cast<DWORD>(wide.size()), &written, nullptr) ||
        written != wide.size()) {
      return Failure{SystemMessage(GetLastError())};
    }
    return {};
  }
  errno = 0;
  if (std::fwrite(text.data(), 1, text.size(), stream) != text.size() || std::fflush(stream) != 0) {
    return Failure{std::strerror(errno ? errno : EIO)};
  }
  return {};
}

bool IsTerminal(int descriptor) {
  const DWORD kHandles[] = {STD_INPUT_HANDLE, STD_OUTPUT_HANDLE, STD_ERROR_HANDLE};
  return descriptor >= 0 && descriptor <= 2 && IsConsole(GetStdHandle(kHandles[descriptor]));
}

Outcome WriteToDescriptor(int descriptor, std::string_view bytes) {
  std::FILE* stream = descriptor == 1 ? stdout : descriptor == 2 ? stderr : nullptr;
  if (!stream) return Failure{std::strerror(EBADF)};
  errno = 0;
  if (std::fwrite(bytes.data(), 1, bytes.size(), stream) != bytes.size() ||
      std::fflush(stream) != 0) {
    return Failure{std::strerror(errno ? errno : EIO)};
  }
  return {};
}

bool NamesTheConsole(std::string_view path) {
  const std::optional<std::wstring> device = DosDevice(ToUtf16(path));
  return device && IsConsoleDevice(*device);
}

int ProcessId() { return static_cast<int>(GetCurrentProcessId()); }

// Nothing is cached between runs on Windows.
std::string UserCacheFolder() { return {}; }
