// Replacing a file on Windows: a temporary file beside the target, which ReplaceFileW puts in
// the target's place keeping the target's security and other streams, or MoveFileExW where
// there is no target yet. Every path goes to the file system in its extended-length form, so
// that no length limit applies.

#include "base/FileReplacement.h"

#include <random>
#include <string>

#include "base/Translation.h"
#include "base/windows/Unicode.h"
#include "base/windows/Win32.h"
#include "base/windows/WindowsPaths.h"

namespace yokudeki {

namespace {

Failure FailureOf(DWORD error) {
  if (!error) error = ERROR_WRITE_FAULT;
  return Failure{SystemMessage(error), static_cast<int>(error)};
}

// The absolute, extended-length form of `path`.
std::wstring FullPath(const std::wstring& path) {
  const DWORD length = GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
  if (length == 0) return path;
  std::wstring full(length, L'\0');
  const DWORD written = GetFullPathNameW(path.c_str(), length, full.data(), nullptr);
  if (written == 0 || written >= length) return path;
  full.resize(written);
  return ExtendedLength(full);
}

// The file `path` finally names once every symbolic link and junction on the way is followed,
// or `path` itself where it names nothing yet (a new file, or a link to nothing).
std::wstring FinalPath(const std::wstring& path) {
  const HANDLE handle =
      CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                  OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return path;
  std::wstring final(MAX_PATH, L'\0');
  DWORD length = GetFinalPathNameByHandleW(handle, final.data(), DWORD(final.size()), 0);
  if (length >= final.size()) {
    final.resize(length);
    length = GetFinalPathNameByHandleW(handle, final.data(), DWORD(final.size()), 0);
  }
  CloseHandle(handle);
  if (length == 0 || length >= final.size()) return path;
  final.resize(length);
  return final;
}

// Writes all of `bytes` to the open `handle`.
Outcome WriteAll(HANDLE handle, std::string_view bytes) {
  while (!bytes.empty()) {
    DWORD written = 0;
    const DWORD chunk = DWORD(std::min<std::size_t>(bytes.size(), 1u << 30));
    if (!WriteFile(handle, bytes.data(), chunk, &written, nullptr))
      return FailureOf(GetLastError());
    if (written == 0) return FailureOf(ERROR_WRITE_FAULT);
    bytes.remove_prefix(written);
  }
  return {};
}

// A device such as NUL is written as it is, as on Linux /dev/null is: there is nothing to
// replace.
Outcome WriteToDevice(const std::wstring& device, std::string_view bytes) {
  const HANDLE handle =
      CreateFileW((L"\\\\.\\" + device).c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                  nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return FailureOf(GetLastError());
  const Outcome written = WriteAll(handle, bytes);
  CloseHandle(handle);
  return written;
}

// Errors of a file that some program holds open for a moment (another yokudeki replacing it
// too, a virus scanner, a viewer reading it), which may go away if asked again.
bool Busy(DWORD error) {
  return error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION ||
         error == ERROR_ACCESS_DENIED || error == ERROR_UNABLE_TO_REMOVE_REPLACED ||
         error == ERROR_UNABLE_TO_MOVE_REPLACEMENT;
}

// Zero where `target` may be taken away now, as replacing it does: nobody holds it open but
// sharing its deletion. Else why not, such as ERROR_SHARING_VIOLATION.
DWORD Takeable(const std::wstring& target) {
  const HANDLE handle =
      CreateFileW(target.c_str(), DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                  nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return GetLastError();
  CloseHandle(handle);
  return 0;
}

// Puts the finished `temporary` in the place of `target`, asking again for about a second
// while the target is busy. A busy target is found so before ReplaceFileW is tried: a failed
// attempt may leave a file of the system's beside it (Wine's rf*.tmp), and nothing is to be
// left behind.
Outcome TakePlace(const std::wstring& temporary, const std::wstring& target, bool exists) {
  DWORD error = 0;
  for (int attempt = 0; attempt < 20; ++attempt) {
    if (exists) {
      error = Takeable(target);
      if (error == ERROR_FILE_NOT_FOUND) {
        exists = false;  // gone since it was looked at: the new file is moved into place
      } else if (error) {
        if (!Busy(error)) return FailureOf(error);
        Sleep(50);
        continue;
      }
    }
    const bool done = exists ? ReplaceFileW(target.c_str(), temporary.c_str(), nullptr,
                                            REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr, nullptr)
                             : MoveFileExW(temporary.c_str(), target.c_str(),
                                           MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
    if (done) return {};
    error = GetLastError();
    if (exists && (error == ERROR_FILE_NOT_FOUND || error == ERROR_UNABLE_TO_MOVE_REPLACEMENT_2)) {
      // Gone since it was looked at (another program replacing it too), or gone in the attempt
      // with the new file still at its temporary name: the new file is moved into place.
      exists = false;
      continue;
    }
    if (!Busy(error)) return FailureOf(error);
    Sleep(50);
  }
  // Still busy: another program has the file open.
  return FailureOf(error == ERROR_ACCESS_DENIED ? ERROR_SHARING_VIOLATION : error);
}

}  // namespace

Outcome ReplaceWholeFile(const std::string& path, std::string_view bytes) {
  const std::wstring wide = ToUtf16(path);
  if (std::optional<std::wstring> device = DeviceNamed(wide)) return WriteToDevice(*device, bytes);
  const std::wstring target = FinalPath(FullPath(wide));
  const DWORD attributes = GetFileAttributesW(target.c_str());
  const bool exists = attributes != INVALID_FILE_ATTRIBUTES;
  if (exists && (attributes & FILE_ATTRIBUTE_DIRECTORY)) return Failure{_("it is a folder")};
  // A file that may not be written is not replaced, as it would not be overwritten.
  if (exists && (attributes & FILE_ATTRIBUTE_READONLY)) return FailureOf(ERROR_ACCESS_DENIED);

  // The temporary file is hidden and marked temporary: Explorer does not show it for the
  // moment it exists, and the system keeps it in memory where it can.
  const std::size_t slash = target.find_last_of(L"\\/");
  const std::wstring folder = slash == std::wstring::npos ? L"" : target.substr(0, slash + 1);
  std::random_device random;
  std::wstring temporary;
  HANDLE handle = INVALID_HANDLE_VALUE;
  for (int attempt = 0; attempt < 100 && handle == INVALID_HANDLE_VALUE; ++attempt) {
    temporary = folder + L".yokudeki-" + std::to_wstring(random()) + L".tmp";
    handle = CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                         FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_TEMPORARY, nullptr);
    if (handle == INVALID_HANDLE_VALUE && GetLastError() != ERROR_FILE_EXISTS) break;
  }
  if (handle == INVALID_HANDLE_VALUE) return FailureOf(GetLastError());
  Outcome written = WriteAll(handle, bytes);
  if (written.Ok() && !FlushFileBuffers(handle)) written = FailureOf(GetLastError());
  CloseHandle(handle);
  if (written.Ok()) written = TakePlace(temporary, target, exists);
  if (!written.Ok()) {
    DeleteFileW(temporary.c_str());
    return written;
  }
  // The file has the attributes the user gave the one it replaces (hidden stays hidden), or,
  // new, those of any new file: never the temporary file's.
  const DWORD kept = exists ? attributes & ~FILE_ATTRIBUTE_TEMPORARY
                            : GetFileAttributesW(target.c_str()) &
                                  ~(FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_TEMPORARY);
  SetFileAttributesW(target.c_str(), kept ? kept : FILE_ATTRIBUTE_NORMAL);
  return {};
}

// Windows has no names for a process's descriptors; "-" alone names standard output.
std::optional<int> OwnDescriptorAt(const std::string&) { return std::nullopt; }

}  // namespace yokudeki
