// The window's answer to a screen reader, asked inside the program as the system asks it: the
// client area's accessible object, named as the program says.
// clang-format off
#include "base/windows/Win32.h"
#include <oleacc.h>
// clang-format on

#include <gtest/gtest.h>

#include <string>

#include "platform/windows/AccessibleClient.h"

namespace yokudeki {

namespace {

struct Heard {
  HRESULT result = E_FAIL;
  std::wstring name, description;
  long role = 0;
};

// What a client hears of `window`'s client area through its answer to WM_GETOBJECT.
Heard Ask(const AccessibleClient& client, HWND window) {
  const std::optional<LRESULT> answer =
      client.Answer(window, 0, static_cast<LPARAM>(static_cast<LONG>(OBJID_CLIENT)));
  Heard heard;
  if (!answer) return heard;
  IAccessible* object = nullptr;
  heard.result = ObjectFromLresult(*answer, IID_IAccessible, 0, reinterpret_cast<void**>(&object));
  if (FAILED(heard.result)) return heard;
  VARIANT self;
  VariantInit(&self);
  self.vt = VT_I4;
  self.lVal = CHILDID_SELF;
  BSTR name = nullptr, description = nullptr;
  if (SUCCEEDED(object->get_accName(self, &name)) && name) heard.name = name;
  if (SUCCEEDED(object->get_accDescription(self, &description)) && description) {
    heard.description = description;
  }
  VARIANT role;
  VariantInit(&role);
  if (SUCCEEDED(object->get_accRole(self, &role)) && role.vt == VT_I4) heard.role = role.lVal;
  SysFreeString(name);
  SysFreeString(description);
  object->Release();
  return heard;
}

TEST(AccessibleClientTest, TheClientAreaIsNamedAsTheProgramSaysNotByItsTitle) {
  ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)));
  // A window of no display's (the unit tests have none), titled as the picture is.
  const HWND window = CreateWindowExW(0, L"STATIC", L"1", 0, 0, 0, 450, 450, HWND_MESSAGE, nullptr,
                                      GetModuleHandleW(nullptr), nullptr);
  ASSERT_TRUE(window);
  AccessibleClient client;
  // Before the program has said anything, the system answers as it would.
  EXPECT_FALSE(client.Answer(window, 0, static_cast<LPARAM>(static_cast<LONG>(OBJID_CLIENT))));
  client.SetText(L"よくできました！", [] { return L"桜。絵のどこをクリックしても閉じます"; });
  const Heard heard = Ask(client, window);
  ASSERT_TRUE(SUCCEEDED(heard.result)) << std::hex << heard.result;
  EXPECT_TRUE(heard.name == L"よくできました！");
  EXPECT_TRUE(heard.description == L"桜。絵のどこをクリックしても閉じます");
  EXPECT_EQ(heard.role, ROLE_SYSTEM_CLIENT) << "the system's own role for a client area";
  // Other objects of the window (its frame, its scroll bars) are the system's.
  EXPECT_FALSE(client.Answer(window, 0, static_cast<LPARAM>(static_cast<LONG>(OBJID_WINDOW))));
  DestroyWindow(window);
  CoUninitialize();
}

}  // namespace

}  // namespace yokudeki
