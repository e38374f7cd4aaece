#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "WindowsPaths.h"

namespace {

TEST(WindowsPathsTest, DeviceNamesAreDevicesWhateverComesWithThem) {
  struct Case {
    std::wstring path;
    std::optional<std::wstring> device;
  } cases[] = {
      {L"NUL", L"NUL"},
      {L"nul", L"NUL"},
      {L"nul.png", L"NUL"},
      {L"C:\\pictures\\NUL.png", L"NUL"},
      {L"con", L"CON"},
      {L"con: ", L"CON"},
      {L"CONOUT$", L"CONOUT$"},
      {L"com1", L"COM1"},
      {L"lpt9.txt", L"LPT9"},
      {L"C:nul", L"NUL"},
      {L"picture.png", std::nullopt},
      {L"null.png", std::nullopt},
      {L"console.png", std::nullopt},
      {L"com0", std::nullopt},
      {L"com10", std::nullopt},
      {L"C:\\nul\\picture.png", std::nullopt},  // a folder named so is not the device
      {L"", std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DosDevice(c.path), c.device) << std::string(c.path.begin(), c.path.end());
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
