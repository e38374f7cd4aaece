#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "base/windows/WindowsPaths.h"

namespace yokudeki {

namespace {

TEST(WindowsPathsTest, TheSystemsFullPathNamesTheDevice) {
  struct Case {
    std::wstring full;
    std::optional<std::wstring> device;
  } cases[] = {
      {L"\\\\.\\NUL", L"NUL"},
      {L"\\\\.\\nul", L"NUL"},
      {L"\\\\.\\CON", L"CON"},
      {L"\\\\.\\CONOUT$", L"CONOUT$"},
      {L"\\\\.\\com1", L"COM1"},
      {L"\\\\.\\LPT9", L"LPT9"},
      {L"\\\\.\\COM10", std::nullopt},
      {L"\\\\.\\C:", std::nullopt},  // a volume, never written as a device here
      {L"\\\\.\\pipe\\x", std::nullopt},
      {L"C:\\pictures\\nul.png", std::nullopt},  // a file, as Windows 11 reads it
      {L"", std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DosDevice(c.full), c.device) << std::string(c.full.begin(), c.full.end());
  }
  // What the running system says: the devices' own names are devices wherever they are asked
  // for; names that only look alike are files.
  for (const wchar_t* name : {L"NUL", L"nul", L"CON", L"conout$", L"com1"}) {
    EXPECT_TRUE(DeviceNamed(name)) << name;
  }
  for (const wchar_t* name : {L"picture.png", L"null.png", L"C:\\nul\\picture.png", L"com0"}) {
    EXPECT_FALSE(DeviceNamed(name)) << name;
  }
  EXPECT_TRUE(IsConsoleDevice(L"CON"));
  EXPECT_TRUE(IsConsoleDevice(L"CONOUT$"));
  EXPECT_FALSE(IsConsoleDevice(L"NUL"));
}

TEST(WindowsPathsTest, AbsolutePathsTakeTheirExtendedLengthForm) {
  const std::wstring deep = L"C:\\" + std::wstring(300, L'a') + L"\\picture.png";
  struct Case {
    std::wstring full, extended;
  } cases[] = {
      {L"C:\\pictures\\a.png", L"\\\\?\\C:\\pictures\\a.png"},
      {L"C:/pictures/a.png", L"\\\\?\\C:\\pictures\\a.png"},
      {L"\\\\server\\share\\a.png", L"\\\\?\\UNC\\server\\share\\a.png"},
      {L"\\\\?\\C:\\already", L"\\\\?\\C:\\already"},
      {L"\\\\.\\NUL", L"\\\\.\\NUL"},
      {L"relative.png", L"relative.png"},
      {deep, L"\\\\?\\" + deep},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ExtendedLength(c.full), c.extended) << std::string(c.full.begin(), c.full.end());
  }
}

}  // namespace

}  // namespace yokudeki
