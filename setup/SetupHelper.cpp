// yokudeki-setup.exe: what the installer and the uninstaller need done whole, which their own
// script can only do in strings of a fixed length. It is carried inside them and never
// installed; it shows nothing, and answers with its exit status, which they turn into words.
//
//   path-add FOLDER     put FOLDER on the user's PATH, noting in the program's Apps entry what
//                       was added, so that path-remove takes away exactly that
//   path-remove FOLDER  take away what path-add added, if it added anything
//   running FOLDER      whether a picture is running from FOLDER (exit status 4), to ask first
//   close FOLDER        close the pictures running from FOLDER, and make sure every file of
//                       ours there may be replaced or removed; only yokudeki.exe and
//                       yokudeki.com there are ours to close, never another program the user
//                       keeps there
//
// Exit status: 0 done; 1 the PATH could not be read or written whole, and was left as it was;
// 2 a file of ours in FOLDER is still in use; 3 a wrong command line; 4 a picture is running.

// clang-format off
#include "base/windows/Win32.h"  // before the other Windows headers, which need it
#include <shellapi.h>
#include <tlhelp32.h>
// clang-format on

#include <cstdint>
#include <cwchar>
#include <optional>
#include <string>
#include <vector>

#include "setup/PathEntries.h"

namespace yokudeki {

namespace {

constexpr int kDone = 0, kPathTrouble = 1, kInUse = 2, kUsage = 3, kRunning = 4;

constexpr wchar_t kEnvironment[] = L"Environment";
constexpr wchar_t kAppsEntry[] =
    L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\yokudeki";
// In the Apps entry: 1 where path-add put the folder on the PATH, 2 where it put a ";" before
// it too, 0 where the folder was on the PATH already (the user's own entry, which stays); and
// 1 where there was no PATH at all before.
constexpr wchar_t kAddedValue[] = L"PathEntryAdded";
constexpr DWORD kNothingAdded = 0, kFolderAdded = 1, kSeparatorAdded = 2;
constexpr wchar_t kMadeValue[] = L"PathMade";

// The user's PATH as the registry holds it, unexpanded, and its type.
struct UserPath {
  std::wstring text;
  DWORD type = REG_EXPAND_SZ;
  bool exists = false;
};

// Reads the PATH whole, however long; nullopt where it cannot be (or is not a string).
std::optional<UserPath> ReadUserPath() {
  UserPath path;
  const DWORD flags = RRF_RT_REG_SZ | RRF_RT_REG_EXPAND_SZ | RRF_NOEXPAND;
  for (int attempt = 0; attempt < 8; ++attempt) {
    DWORD bytes = 0;
    LSTATUS status =
        RegGetValueW(HKEY_CURRENT_USER, kEnvironment, L"Path", flags, &path.type, nullptr, &bytes);
    if (status == ERROR_FILE_NOT_FOUND) return UserPath{};
    if (status != ERROR_SUCCESS) return std::nullopt;
    std::vector<wchar_t> text(bytes / sizeof(wchar_t) + 1);
    bytes = static_cast<DWORD>(text.size() * sizeof(wchar_t));
    status = RegGetValueW(HKEY_CURRENT_USER, kEnvironment, L"Path", flags, &path.type, text.data(),
                          &bytes);
    if (status == ERROR_MORE_DATA) continue;  // it grew meanwhile
    if (status != ERROR_SUCCESS) return std::nullopt;
    path.text.assign(text.data(), wcsnlen(text.data(), text.size()));
    path.exists = true;
    return path;
  }
  return std::nullopt;
}

// Writes the PATH whole, of its type, and tells running programs that the environment changed.
bool WriteUserPath(const UserPath& path) {
  HKEY key = nullptr;
  if (RegCreateKeyExW(HKEY_CURRENT_USER, kEnvironment, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key,
                      nullptr) != ERROR_SUCCESS) {
    return false;
  }
  const LSTATUS status =
      path.exists ? RegSetValueExW(key, L"Path", 0, path.type,
                                   reinterpret_cast<const BYTE*>(path.text.c_str()),
                                   static_cast<DWORD>((path.text.size() + 1) * sizeof(wchar_t)))
                  : RegDeleteValueW(key, L"Path");
  RegCloseKey(key);
  if (status != ERROR_SUCCESS) return false;
  SendMessageTimeoutW(HWND_BROADCAST, WM_SETTINGCHANGE, 0, reinterpret_cast<LPARAM>(kEnvironment),
                      SMTO_ABORTIFHUNG, 5000, nullptr);
  return true;
}

std::optional<DWORD> ReadRecord(const wchar_t* name) {
  DWORD value = 0, bytes = sizeof value;
  if (RegGetValueW(HKEY_CURRENT_USER, kAppsEntry, name, RRF_RT_REG_DWORD, nullptr, &value,
                   &bytes) != ERROR_SUCCESS) {
    return std::nullopt;
  }
  return value;
}

bool WriteRecord(const wchar_t* name, DWORD value) {
  return RegSetKeyValueW(HKEY_CURRENT_USER, kAppsEntry, name, REG_DWORD, &value, sizeof value) ==
         ERROR_SUCCESS;
}

// A folder as Windows compares it: variables expanded, quotes and a last "\" left off.
std::wstring Comparable(std::wstring_view entry) {
  std::wstring text(entry);
  if (text.size() >= 2 && text.front() == L'"' && text.back() == L'"') {
    text = text.substr(1, text.size() - 2);
  }
  if (const DWORD size = ExpandEnvironmentStringsW(text.c_str(), nullptr, 0); size > 0) {
    std::wstring expanded(size, L'\0');
    if (ExpandEnvironmentStringsW(text.c_str(), expanded.data(), size) == size) {
      text = expanded.substr(0, size - 1);
    }
  }
  while (text.size() > 3 && (text.back() == L'\\' || text.back() == L'/')) text.pop_back();
  return text;
}

bool SameFolder(std::wstring_view a, std::wstring_view b) {
  const std::wstring left = Comparable(a), right = Comparable(b);
  return CompareStringOrdinal(left.c_str(), static_cast<int>(left.size()), right.c_str(),
                              static_cast<int>(right.size()), TRUE) == CSTR_EQUAL;
}

int AddToPath(const std::wstring& folder) {
  std::optional<UserPath> path = ReadUserPath();
  if (!path) return kPathTrouble;
  if (!path->exists) {
    if (!WriteRecord(kMadeValue, 1) || !WriteRecord(kAddedValue, kFolderAdded)) {
      return kPathTrouble;
    }
    return WriteUserPath({folder, REG_EXPAND_SZ, true}) ? kDone : kPathTrouble;
  }
  const std::optional<PathWithEntry> added = WithEntry(path->text, folder, SameFolder);
  if (!added) {
    // Already there: ours from an earlier install, whose note stays; or, at a first install,
    // the user's own, noted as nothing added so that no later install or uninstall takes it
    // for ours. Only where there is no note at all beside an install is it an install older
    // than the note, which always added ";" and the folder, and took them away.
    if (ReadRecord(kAddedValue)) return kDone;
    const DWORD note = ReadRecord(L"EstimatedSize") ? kSeparatorAdded : kNothingAdded;
    return WriteRecord(kAddedValue, note) ? kDone : kPathTrouble;
  }
  if (!WriteRecord(kAddedValue, added->separator_added ? kSeparatorAdded : kFolderAdded)) {
    return kPathTrouble;
  }
  path->text = added->path;
  return WriteUserPath(*path) ? kDone : kPathTrouble;
}

int RemoveFromPath(const std::wstring& folder) {
  const std::optional<DWORD> added = ReadRecord(kAddedValue);
  // The folder was on the PATH before: it is the user's.
  if (!added || *added == kNothingAdded) return kDone;
  std::optional<UserPath> path = ReadUserPath();
  if (!path) return kPathTrouble;
  if (!path->exists) return kDone;
  const std::optional<std::wstring> without =
      WithoutEntry(path->text, folder, *added == kSeparatorAdded, SameFolder);
  if (!without) return kDone;  // the user took it away meanwhile
  path->text = *without;
  if (path->text.empty() && ReadRecord(kMadeValue) == 1) path->exists = false;
  return WriteUserPath(*path) ? kDone : kPathTrouble;
}

// The programs of ours that the installer may close: the picture and its console program. Any
// other program in the folder is the user's (an editor kept there, say), and the installer and
// its uninstaller are the ones asking.
constexpr const wchar_t* kOurPrograms[] = {L"yokudeki.exe", L"yokudeki.com"};
// The files the installer puts in the folder and replaces or removes, which are checked before
// it changes anything (the uninstaller, rewritten by the installer and run by the uninstall,
// aside).
constexpr const wchar_t* kOurFiles[] = {L"yokudeki.exe", L"yokudeki.com", L"README.md", L"LICENSE"};

// True when `program` (a full path) is one of ours in `folder`.
bool OursIn(std::wstring_view program, const std::wstring& folder) {
  const std::size_t slash = program.find_last_of(L"\\/");
  if (slash == std::wstring_view::npos || !SameFolder(program.substr(0, slash), folder)) {
    return false;
  }
  const std::wstring_view name = program.substr(slash + 1);
  for (const wchar_t* ours : kOurPrograms) {
    if (CompareStringOrdinal(name.data(), static_cast<int>(name.size()), ours, -1, TRUE) ==
        CSTR_EQUAL) {
      return true;
    }
  }
  return false;
}

// The processes of our programs in `folder` (never this one), open to be waited for and ended.
std::vector<PROCESS_INFORMATION> RunningFrom(const std::wstring& folder) {
  std::vector<PROCESS_INFORMATION> found;
  const HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  if (snapshot == INVALID_HANDLE_VALUE) return found;
  PROCESSENTRY32W entry{};
  entry.dwSize = sizeof entry;
  for (BOOL more = Process32FirstW(snapshot, &entry); more;
       more = Process32NextW(snapshot, &entry)) {
    if (entry.th32ProcessID == GetCurrentProcessId()) continue;
    const HANDLE process =
        OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION | SYNCHRONIZE | PROCESS_TERMINATE, FALSE,
                    entry.th32ProcessID);
    if (!process) continue;
    wchar_t image[32768];
    DWORD size = ARRAYSIZE(image);
    std::wstring program;
    if (QueryFullProcessImageNameW(process, 0, image, &size)) program.assign(image, size);
    if (OursIn(program, folder)) {
      found.push_back({process, nullptr, entry.th32ProcessID, 0});
    } else {
      CloseHandle(process);
    }
  }
  CloseHandle(snapshot);
  return found;
}

BOOL CALLBACK AskToClose(HWND window, LPARAM process) {
  DWORD owner = 0;
  GetWindowThreadProcessId(window, &owner);
  if (owner == static_cast<DWORD>(process)) PostMessageW(window, WM_CLOSE, 0, 0);
  return TRUE;
}

// True once every one of `processes` has ended, within `milliseconds`.
bool Ended(const std::vector<PROCESS_INFORMATION>& processes, DWORD milliseconds) {
  const DWORD until = GetTickCount() + milliseconds;
  for (const PROCESS_INFORMATION& process : processes) {
    const DWORD now = GetTickCount();
    const DWORD left = static_cast<LONG>(until - now) > 0 ? until - now : 0;
    if (WaitForSingleObject(process.hProcess, left) != WAIT_OBJECT_0) return false;
  }
  return true;
}

// True when the file `path` may be replaced or removed: nobody has it open (an editor showing
// it, a scanner or Explorer's preview reading it).
bool Free(const std::wstring& path) {
  const HANDLE file = CreateFileW(path.c_str(), DELETE | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
  }
  CloseHandle(file);
  return true;
}

// A reward picture loses nothing by closing: it is asked as its window manager would ask it,
// and ended where it does not.
int CloseRunning(const std::wstring& folder) {
  std::vector<PROCESS_INFORMATION> running = RunningFrom(folder);
  for (const PROCESS_INFORMATION& process : running) {
    EnumWindows(AskToClose, static_cast<LPARAM>(process.dwProcessId));
  }
  if (!Ended(running, 5000)) {
    for (const PROCESS_INFORMATION& process : running) TerminateProcess(process.hProcess, 0);
    Ended(running, 5000);
  }
  for (const PROCESS_INFORMATION& process : running) CloseHandle(process.hProcess);
  for (const wchar_t* name : kOurFiles) {
    if (!Free(folder + L"\\" + name)) return kInUse;
  }
  return kDone;
}

}  // namespace

}  // namespace yokudeki

int main() {
  using namespace yokudeki;
  int count = 0;
  wchar_t** arguments = CommandLineToArgvW(GetCommandLineW(), &count);
  if (!arguments || count != 3) return kUsage;
  const std::wstring command = arguments[1], folder = Comparable(arguments[2]);
  if (command == L"path-add") return AddToPath(folder);
  if (command == L"path-remove") return RemoveFromPath(folder);
  if (command == L"close") return CloseRunning(folder);
  if (command == L"running") {
    const std::vector<PROCESS_INFORMATION> running = RunningFrom(folder);
    for (const PROCESS_INFORMATION& process : running) CloseHandle(process.hProcess);
    return running.empty() ? kDone : kRunning;
  }
  return kUsage;
}
