// clang-format off
#include "base/windows/Win32.h"  // before the other Windows headers, which need it
#include <oleacc.h>
// clang-format on

#include "platform/windows/AccessibleClient.h"

#include <atomic>

namespace yokudeki {

namespace {

// The calls of oleacc.dll (and of oleaut32.dll, which it uses itself) the answer needs, looked
// up the first time a client asks: the program does not import them.
struct Oleacc {
  decltype(&CreateStdAccessibleObject) create = nullptr;
  decltype(&LresultFromObject) result = nullptr;
  decltype(&SysAllocStringLen) allocate = nullptr;
};

// `name` of the system's DLL `library`, loaded from the system folder only, never from beside
// the program or the working folder.
template <typename Call>
void LookUp(const wchar_t* library, const char* name, Call& call) {
  if (HMODULE module = LoadLibraryExW(library, nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32)) {
    call = reinterpret_cast<Call>(reinterpret_cast<void*>(GetProcAddress(module, name)));
  }
}

const Oleacc* LoadOleacc() {
  static const Oleacc calls = [] {
    Oleacc found;
    LookUp(L"oleacc.dll", "CreateStdAccessibleObject", found.create);
    LookUp(L"oleacc.dll", "LresultFromObject", found.result);
    LookUp(L"oleaut32.dll", "SysAllocStringLen", found.allocate);
    return found;
  }();
  return calls.create && calls.result && calls.allocate ? &calls : nullptr;
}

bool IsSelf(const VARIANT& child) { return child.vt == VT_I4 && child.lVal == CHILDID_SELF; }

// The system's object for the window or its client area, whose name and description are ours:
// every other question goes to the system's.
class NamedObject final : public IAccessible {
 public:
  NamedObject(const Oleacc& oleacc, IAccessible* inner, const std::wstring& name,
              const std::wstring& description)
      : oleacc_(oleacc), inner_(inner), name_(name), description_(description) {}

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID id, void** object) override {
    if (!object) return E_POINTER;
    if (id == IID_IUnknown || id == IID_IDispatch || id == IID_IAccessible) {
      *object = static_cast<IAccessible*>(this);
      AddRef();
      return S_OK;
    }
    // Nothing else: COM marshals this object to the screen reader through IAccessible alone,
    // and the system's other interfaces would lead it to the system's object instead.
    *object = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++references_; }
  ULONG STDMETHODCALLTYPE Release() override {
    const ULONG left = --references_;
    if (left == 0) {
      inner_->Release();
      delete this;
    }
    return left;
  }

  HRESULT STDMETHODCALLTYPE get_accName(VARIANT child, BSTR* name) override {
    if (!IsSelf(child)) return inner_->get_accName(child, name);
    return Text(name_, name);
  }
  HRESULT STDMETHODCALLTYPE get_accDescription(VARIANT child, BSTR* description) override {
    if (!IsSelf(child)) return inner_->get_accDescription(child, description);
    return Text(description_, description);
  }

  // The rest is the system's.
  HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override {
    return inner_->GetTypeInfoCount(count);
  }
  HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT index, LCID locale, ITypeInfo** info) override {
    return inner_->GetTypeInfo(index, locale, info);
  }
  HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID id, LPOLESTR* names, UINT count, LCID locale,
                                          DISPID* ids) override {
    return inner_->GetIDsOfNames(id, names, count, locale, ids);
  }
  HRESULT STDMETHODCALLTYPE Invoke(DISPID member, REFIID id, LCID locale, WORD flags,
                                   DISPPARAMS* parameters, VARIANT* result, EXCEPINFO* exception,
                                   UINT* wrong) override {
    return inner_->Invoke(member, id, locale, flags, parameters, result, exception, wrong);
  }
  HRESULT STDMETHODCALLTYPE get_accParent(IDispatch** parent) override {
    return inner_->get_accParent(parent);
  }
  HRESULT STDMETHODCALLTYPE get_accChildCount(long* count) override {
    return inner_->get_accChildCount(count);
  }
  HRESULT STDMETHODCALLTYPE get_accChild(VARIANT child, IDispatch** object) override {
    return inner_->get_accChild(child, object);
  }
  HRESULT STDMETHODCALLTYPE get_accValue(VARIANT child, BSTR* value) override {
    return inner_->get_accValue(child, value);
  }
  HRESULT STDMETHODCALLTYPE get_accRole(VARIANT child, VARIANT* role) override {
    return inner_->get_accRole(child, role);
  }
  HRESULT STDMETHODCALLTYPE get_accState(VARIANT child, VARIANT* state) override {
    return inner_->get_accState(child, state);
  }
  HRESULT STDMETHODCALLTYPE get_accHelp(VARIANT child, BSTR* help) override {
    return inner_->get_accHelp(child, help);
  }
  HRESULT STDMETHODCALLTYPE get_accHelpTopic(BSTR* file, VARIANT child, long* topic) override {
    return inner_->get_accHelpTopic(file, child, topic);
  }
  HRESULT STDMETHODCALLTYPE get_accKeyboardShortcut(VARIANT child, BSTR* shortcut) override {
    return inner_->get_accKeyboardShortcut(child, shortcut);
  }
  HRESULT STDMETHODCALLTYPE get_accFocus(VARIANT* focus) override {
    return inner_->get_accFocus(focus);
  }
  HRESULT STDMETHODCALLTYPE get_accSelection(VARIANT* selection) override {
    return inner_->get_accSelection(selection);
  }
  HRESULT STDMETHODCALLTYPE get_accDefaultAction(VARIANT child, BSTR* action) override {
    return inner_->get_accDefaultAction(child, action);
  }
  HRESULT STDMETHODCALLTYPE accSelect(long flags, VARIANT child) override {
    return inner_->accSelect(flags, child);
  }
  HRESULT STDMETHODCALLTYPE accLocation(long* left, long* top, long* width, long* height,
                                        VARIANT child) override {
    return inner_->accLocation(left, top, width, height, child);
  }
  HRESULT STDMETHODCALLTYPE accNavigate(long direction, VARIANT start, VARIANT* end) override {
    return inner_->accNavigate(direction, start, end);
  }
  HRESULT STDMETHODCALLTYPE accHitTest(long x, long y, VARIANT* child) override {
    return inner_->accHitTest(x, y, child);
  }
  HRESULT STDMETHODCALLTYPE accDoDefaultAction(VARIANT child) override {
    return inner_->accDoDefaultAction(child);
  }
  HRESULT STDMETHODCALLTYPE put_accName(VARIANT child, BSTR name) override {
    return inner_->put_accName(child, name);
  }
  HRESULT STDMETHODCALLTYPE put_accValue(VARIANT child, BSTR value) override {
    return inner_->put_accValue(child, value);
  }

 private:
  ~NamedObject() = default;

  HRESULT Text(const std::wstring& text, BSTR* copy) const {
    if (!copy) return E_POINTER;
    *copy = oleacc_.allocate(text.data(), static_cast<UINT>(text.size()));
    return *copy ? S_OK : E_OUTOFMEMORY;
  }

  const Oleacc& oleacc_;
  IAccessible* inner_;
  std::wstring name_, description_;
  std::atomic<ULONG> references_{1};
};

}  // namespace

std::optional<LRESULT> AccessibleClient::Answer(HWND window, WPARAM w, LPARAM l) const {
  // The window as a whole (what a screen reader meets when the window comes to the front) and
  // its client area (what has the focus then); its frame's parts are the system's.
  const LONG object = static_cast<LONG>(l);
  if ((object != OBJID_CLIENT && object != OBJID_WINDOW) || name_.empty()) return std::nullopt;
  const Oleacc* oleacc = LoadOleacc();
  if (!oleacc) return std::nullopt;
  // The answer is a COM object handed to another process: this thread must be in an apartment
  // for COM to carry the client's calls to it (once; the window's thread lives as long as it).
  static const HRESULT apartment = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  if (FAILED(apartment) && apartment != RPC_E_CHANGED_MODE) return std::nullopt;
  IAccessible* system = nullptr;
  if (FAILED(oleacc->create(window, object, IID_IAccessible, reinterpret_cast<void**>(&system)))) {
    return std::nullopt;
  }
  if (!description_) description_ = make_description_ ? make_description_() : L"";
  auto* named = new (std::nothrow) NamedObject(*oleacc, system, name_, *description_);
  if (!named) {
    system->Release();
    return std::nullopt;
  }
  // The answer holds its own reference; ours goes.
  const LRESULT answer = oleacc->result(IID_IAccessible, w, static_cast<IAccessible*>(named));
  named->Release();
  if (FAILED(static_cast<HRESULT>(answer))) return std::nullopt;
  return answer;
}

}  // namespace yokudeki
