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

LPARAM Id(LONG object) { return static_cast<LPARAM>(object); }

// What a client hears of `object` of `window` through its answer to WM_GETOBJECT.
Heard Ask(const AccessibleClient& client, HWND window, LONG id) {
  const std::optional<LRESULT> answer = client.Answer(window, 0, Id(id));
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

TEST(AccessibleClientTest, TheWindowAndItsClientAreaAreNamedAsTheProgramSaysNotByTheTitle) {
  ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)));
  // A window titled as the picture is; one for messages only, as the unit tests have no display.
  const HWND window = CreateWindowExW(0, L"STATIC", L"1", 0, 0, 0, 450, 450, HWND_MESSAGE, nullptr,
                                      GetModuleHandleW(nullptr), nullptr);
  ASSERT_TRUE(window);
  AccessibleClient client;
  // Before the program has said anything, the system answers as it would.
  EXPECT_FALSE(client.Answer(window, 0, Id(OBJID_CLIENT)));
  int made = 0;
  client.SetText(L"よくできました！", [&made] {
    ++made;
    return L"桜。絵のどこをクリックしても閉じます";
  });
  EXPECT_EQ(made, 0) << "the description is made when first asked for";
  struct Case {
    LONG object;
    long role;  // the system's own; 0 where Wine gives none (a window's)
  } cases[] = {{OBJID_WINDOW, 0}, {OBJID_CLIENT, ROLE_SYSTEM_CLIENT}};
  for (const Case& c : cases) {
    const Heard heard = Ask(client, window, c.object);
    ASSERT_TRUE(SUCCEEDED(heard.result)) << c.object << ": " << std::hex << heard.result;
    EXPECT_TRUE(heard.name == L"よくできました！") << c.object;
    EXPECT_TRUE(heard.description == L"桜。絵のどこをクリックしても閉じます") << c.object;
    if (c.role) {
      EXPECT_EQ(heard.role, c.role) << c.object;
    }
  }
  EXPECT_EQ(made, 1) << "and made once";
  // The frame's parts (its scroll bars, its title bar) are the system's.
  EXPECT_FALSE(client.Answer(window, 0, Id(OBJID_VSCROLL)));
  EXPECT_FALSE(client.Answer(window, 0, Id(OBJID_TITLEBAR)));
  DestroyWindow(window);
  CoUninitialize();
}

}  // namespace

}  // namespace yokudeki
