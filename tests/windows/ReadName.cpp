// Reads what a screen reader hears of a window, as Narrator and NVDA ask for it (through
// Microsoft Active Accessibility), for the window test: ReadName.exe TITLE finds the picture's
// window of that title and prints, a line each, in UTF-8: whether the window answers
// WM_GETOBJECT for its client area itself ("answered" or "not answered"), then the accessible
// name, description and role of the window, then of its client area. Exit status: 0, or 3
// with no such window, 4 when an object cannot be had, 5 when it has no name; the call's result
// is printed then.
#include <oleacc.h>
#include <windows.h>

#include <cstdio>
#include <string>

namespace {

std::string Utf8(const wchar_t* text) {
  if (!text) return "";
  const int size = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
  std::string bytes(static_cast<std::size_t>(size > 0 ? size - 1 : 0), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text, -1, bytes.data(), size, nullptr, nullptr);
  return bytes;
}

// Writes `text` as it is: lines end in "\n", as the test reads them.
void Print(const std::string& text) {
  DWORD written = 0;
  WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), text.data(), static_cast<DWORD>(text.size()), &written,
            nullptr);
}

std::string Hex(HRESULT result) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%08lx", static_cast<unsigned long>(result));
  return text;
}

// Prints the name, description and role of `window`'s `object`; 0, or the exit status.
int Read(HWND window, LONG object) {
  IAccessible* accessible = nullptr;
  HRESULT result = AccessibleObjectFromWindow(window, static_cast<DWORD>(object), IID_IAccessible,
                                              reinterpret_cast<void**>(&accessible));
  if (FAILED(result) || !accessible) {
    Print("AccessibleObjectFromWindow: " + Hex(result) + "\n");
    return 4;
  }
  VARIANT self;
  VariantInit(&self);
  self.vt = VT_I4;
  self.lVal = CHILDID_SELF;
  BSTR name = nullptr, description = nullptr;
  result = accessible->get_accName(self, &name);
  if (FAILED(result) || !name) {
    Print("get_accName: " + Hex(result) + "\n");
    accessible->Release();
    return 5;
  }
  accessible->get_accDescription(self, &description);
  VARIANT role;
  VariantInit(&role);
  accessible->get_accRole(self, &role);
  Print(Utf8(name) + "\n" + Utf8(description) + "\n" +
        std::to_string(role.vt == VT_I4 ? role.lVal : -1L) + "\n");
  SysFreeString(name);
  SysFreeString(description);
  accessible->Release();
  return 0;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc != 2) return 2;
  const HWND window = FindWindowW(L"Yokudeki", argv[1]);
  if (!window) return 3;
  CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  // A window that leaves the message to the system answers 0.
  DWORD_PTR answer = 0;
  SendMessageTimeoutW(window, WM_GETOBJECT, 0, static_cast<LPARAM>(static_cast<LONG>(OBJID_CLIENT)),
                      SMTO_ABORTIFHUNG, 10000, &answer);
  Print(answer ? "answered\n" : "not answered\n");
  int status = Read(window, OBJID_WINDOW);
  if (status == 0) status = Read(window, OBJID_CLIENT);
  CoUninitialize();
  return status;
}
