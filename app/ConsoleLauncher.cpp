// yokudeki.com: the program as the command line knows it on Windows. yokudeki.exe has a window
// of its own (the GUI subsystem), so cmd and PowerShell would not wait for it: its output would
// come after the prompt, and its exit status would be lost. Typed as `yokudeki`, this console
// program is found first (.COM comes before .EXE in PATHEXT); it runs yokudeki.exe beside it
// with the same arguments and the same standard streams, waits, and ends with its exit status.
// Found by the Run box or Explorer, it has a console nobody reads: it lets it go, and the
// program behaves as yokudeki.exe started there would.

#include <string>

#include "base/Quote.h"
#include "base/Translation.h"
#include "base/windows/Unicode.h"
#include "base/windows/Win32.h"
#include "platform/Process.h"

namespace yokudeki {

namespace {

// The command line after the program's own name, as the user typed it.
const wchar_t* Arguments(const wchar_t* line) {
  bool quoted = false;
  for (; *line; ++line) {
    if (*line == L'"') quoted = !quoted;
    if (!quoted && (*line == L' ' || *line == L'\t')) break;
  }
  while (*line == L' ' || *line == L'\t') ++line;
  return line;
}

// Ctrl+C, Ctrl+Break and the console closing are yokudeki.exe's to act on; this program only
// waits for it. (A handler, not the inherited "ignore Ctrl+C" flag, which the child would get.)
BOOL WINAPI LeaveToTheProgram(DWORD) { return TRUE; }

// True when this program is alone on its console: Windows made the console for it, as it does
// when the Run box or Explorer finds `yokudeki` as yokudeki.com (PATH comes before App Paths,
// and .COM before .EXE), and nobody is there to read it.
bool AloneOnItsConsole() {
  DWORD processes[2];
  return GetConsoleProcessList(processes, 2) == 1;
}

}  // namespace

}  // namespace yokudeki

int main() {
  using namespace yokudeki;
  PrepareProcess();
  SetUpTranslation();
  std::wstring program(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length = GetModuleFileNameW(nullptr, program.data(), DWORD(program.size()));
    if (length < program.size()) {
      program.resize(length);
      break;
    }
    program.resize(program.size() * 2);
  }
  const std::size_t dot = program.find_last_of(L'.');
  program = program.substr(0, dot) + L".exe";

  std::wstring command = L"\"" + program + L"\" " + Arguments(GetCommandLineW());
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  // Started with a console of its own, it is yokudeki.exe started from Explorer: the console
  // goes (and its window with it), and the program starts as it would by itself, with nothing
  // to write to, so that help and messages show in its boxes. At a prompt, it shares the
  // prompt's console and standard streams.
  const bool alone = AloneOnItsConsole();
  if (alone) {
    FreeConsole();
    // The Run box or Explorer gave this program the right to come to the front, which the
    // program's box and picture need: it is passed on.
    AllowSetForegroundWindow(ASFW_ANY);
  } else {
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
    startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    // Ctrl+C and a closing console reach yokudeki.exe too, which ends by them as it would by
    // a signal on Linux; this program waits for that and passes the status on.
    SetConsoleCtrlHandler(LeaveToTheProgram, TRUE);
  }
  PROCESS_INFORMATION child{};
  if (!CreateProcessW(program.c_str(), command.data(), nullptr, nullptr, !alone, 0, nullptr,
                      nullptr, &startup, &child)) {
    const std::string why = SystemMessage(GetLastError());
    [[maybe_unused]] const Outcome said = WriteText(
        stderr, "yokudeki: " +
                    Format(_("cannot start %s: %s"), Quoted(ToUtf8(program)).c_str(), why.c_str()) +
                    "\n");
    return 1;
  }
  CloseHandle(child.hThread);
  WaitForSingleObject(child.hProcess, INFINITE);
  DWORD status = 1;
  GetExitCodeProcess(child.hProcess, &status);
  CloseHandle(child.hProcess);
  return static_cast<int>(status);
}
