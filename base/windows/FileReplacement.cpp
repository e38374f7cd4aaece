// Replacing a file on Windows: a temporary file beside the target, which ReplaceFileW puts in
// the target's place keeping the target's attributes and security, or MoveFileExW where there
// is no target yet.

// clang-format off
// Ours before <windows.h>: its macros would rename our own.
#include "FileReplacement.h"
#include <windows.h>
// clang-format on

#include <random>
#include <string>

#include "Translation.h"
#include "Unicode.h"

namespace {

Failure FailureOf(DWORD error) { return Failure{SystemMessage(error ? error : ERROR_WRITE_FAULT)}; }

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

}  // namespace

Outcome ReplaceWholeFile(const std::string& path, std::string_view bytes) {
  const std::wstring target = FinalPath(ToUtf16(path));
  const DWORD attributes = GetFileAttributesW(target.c_str());
  const bool exists = attributes != INVALID_FILE_ATTRIBUTES;
  if (exists && (attributes & FILE_ATTRIBUTE_DIRECTORY)) return Failure{_("it is a folder")};
  // A file that may not be written is not replaced, as it would not be overwritten.
  if (exists && (attributes & FILE_ATTRIBUTE_READONLY)) return FailureOf(ERROR_ACCESS_DENIED);

  const std::size_t slash = target.find_last_of(L"\\/:");
  const std::wstring folder = slash == std::wstring::npos ? L"" : target.substr(0, slash + 1);
  std::random_device random;
  std::wstring temporary;
  HANDLE handle = INVALID_HANDLE_VALUE;
  for (int attempt = 0; attempt < 100 && handle == INVALID_HANDLE_VALUE; ++attempt) {
    temporary = folder + L".yokudeki-" + std::to_wstring(random()) + L".tmp";
    handle = CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE && GetLastError() != ERROR_FILE_EXISTS) break;
  }
  if (handle == INVALID_HANDLE_VALUE) return FailureOf(GetLastError());
  DWORD written = 0;
  bool good = WriteFile(handle, bytes.data(), DWORD(bytes.size()), &written, nullptr) &&
              written == bytes.size() && FlushFileBuffers(handle);
  DWORD error = good ? 0 : GetLastError();
  CloseHandle(handle);
  if (good) {
    // ReplaceFileW keeps the replaced file's attributes, security and other streams; a file
    // some program holds open fails with a sharing violation, "in use".
    good = exists ? ReplaceFileW(target.c_str(), temporary.c_str(), nullptr,
                                 REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr, nullptr)
                  : MoveFileExW(temporary.c_str(), target.c_str(),
                                MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
    if (!good) error = GetLastError();
  }
  if (!good) {
    DeleteFileW(temporary.c_str());
    return FailureOf(error);
  }
  return {};
}
