// The window on Windows: one frameless WS_POPUP window, centred on the primary monitor.
//
// How the desktop shows through the white:
// - alpha (wherever the desktop window manager composes the screen, which is every Windows from
//   8 on): a layered window with per-pixel alpha. Its white pixels get an alpha of 1/255, not
//   0: the eye cannot tell them from the desktop, but Windows still hands their clicks to the
//   window, so a click anywhere in the square closes it, as on Linux. Fully transparent pixels
//   would let clicks fall through to whatever is beneath.
// - keyed (no composition, as under Wine on a bare X server): what lay beneath the window is
//   read off the screen just before it shows, and the window paints it wherever the picture is
//   white: the picture stands on the desktop as it was, as a window that paints no background
//   over unchanged screen pixels would show it.
// - shaped: the layered window is shaped by its alpha already; it is the same as auto here.

#include <algorithm>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include "base/Translation.h"
#include "base/windows/Unicode.h"
#include "base/windows/Win32.h"
#include "platform/Window.h"
#include "platform/WindowPolicy.h"
#include "platform/windows/AccessibleClient.h"
#include "platform/windows/ConsoleSignals.h"
#include "platform/windows/Desktop.h"
#include "platform/windows/LayeredFrame.h"

namespace yokudeki {

namespace {

constexpr wchar_t kClassName[] = L"Yokudeki";
constexpr UINT_PTR kTimeoutTimer = 1;

void RegisterWindowClass(HINSTANCE instance, WNDPROC procedure) {
  WNDCLASSEXW window_class{};
  window_class.cbSize = sizeof window_class;
  window_class.lpfnWndProc = procedure;
  window_class.hInstance = instance;
  window_class.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  window_class.hIcon = static_cast<HICON>(
      LoadImageW(instance, L"MAINICON", IMAGE_ICON, 0, 0, LR_DEFAULTSIZE | LR_SHARED));
  window_class.hIconSm = static_cast<HICON>(LoadImageW(instance, L"MAINICON", IMAGE_ICON,
                                                       GetSystemMetrics(SM_CXSMICON),
                                                       GetSystemMetrics(SM_CYSMICON), LR_SHARED));
  window_class.lpszClassName = kClassName;
  RegisterClassExW(&window_class);
}

class Win32Window final : public PictureWindow {
 public:
  ~Win32Window() override {
    if (window_) DestroyWindow(window_);
  }

  Result<OpenWindow> Open(int width, int height, Transparency transparency,
                          std::optional<int> scale) override {
    const TransparencyChoice choice =
        ChooseTransparency(transparency, {.composited = Composed(),
                                          .alpha_windows = true,
                                          // A layered window is shaped by its alpha already.
                                          .shapes = false,
                                          .keyed_white = KeyedWhite::kAsDocumented});
    layered_ = choice.mode == Transparency::kAlpha;
    const PrimaryMonitor primary = ReadPrimaryMonitor();
    const WindowPlace place =
        PlaceWindow(width, height, {scale, std::nullopt, primary.dpi}, primary.work_area);
    scale_ = place.scale;
    width_ = place.window.width;
    height_ = place.window.height;

    const HINSTANCE instance = GetModuleHandleW(nullptr);
    RegisterWindowClass(instance, Procedure);
    window_ =
        CreateWindowExW(layered_ ? WS_EX_LAYERED : 0, kClassName, L"", WS_POPUP, place.window.x,
                        place.window.y, width_, height_, nullptr, nullptr, instance, this);
    if (!window_) {
      // Kept before anything else runs: looking up the message's translation calls the system
      // too, which sets the error anew.
      const DWORD error = GetLastError();
      if (error == 0) {
        return Failure{
            _("cannot create the window, and the system gives no reason; is the "
              "desktop running?")};
      }
      return Failure{Format(_("cannot create the window: %s"), SystemMessage(error).c_str())};
    }
    console_signals_.emplace();
    return OpenWindow{WarningsOf(choice, place)};
  }

  void Resize(int width, int height) override {
    width_ = width * scale_;
    height_ = height * scale_;
    SetWindowPos(window_, nullptr, 0, 0, width_, height_,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  }

  void SetTitle(std::string_view title) override {
    SetWindowTextW(window_, ToUtf16(title).c_str());
  }

  void Present(const Bitmap& picture) override {
    picture_ = picture.Scaled(scale_);
    // A layered window gets no erase-background message: its form is asked here.
    Compose(layered_ && handler_ ? handler_->EraseBackground() : erased_);
    if (layered_) {
      RECT place;
      GetWindowRect(window_, &place);
      POINT origin{0, 0}, position{place.left, place.top};
      SIZE size{frame_.Width(), frame_.Height()};
      BLENDFUNCTION blend{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
      // Without its frame a layered window shows nothing at all, and would wait unseen for a
      // click: better to end with the reason.
      if (!frame_ || !UpdateLayeredWindow(window_, nullptr, &position, &size, frame_.Dc(), &origin,
                                          0, &blend, ULW_ALPHA)) {
        end_ = WindowEnd{
            WindowEnd::Reason::kError, 0,
            Format(_("cannot show the picture: %s"),
                   SystemMessage(frame_ ? GetLastError() : ERROR_NOT_ENOUGH_MEMORY).c_str())};
      }
    } else {
      InvalidateRect(window_, nullptr, TRUE);
    }
  }

  // The taskbar and Alt+Tab show the program's own icon, MAINICON, which the window class has.
  void SetIcons(const std::vector<Bitmap>&) override {}
  void SetAccessibleText(std::string_view name, std::function<std::string()> description) override {
    accessible_.SetText(ToUtf16(name),
                        [description = std::move(description)] { return ToUtf16(description()); });
  }

  void WhenIdle(std::function<void()> work) override { idle_work_ = std::move(work); }

  WindowEnd Run(WindowHandler& handler, std::optional<std::chrono::milliseconds> timeout) override {
    handler_ = &handler;
    end_.reset();
    if (!layered_) {
      RECT place;
      GetWindowRect(window_, &place);
      backdrop_ = TakeBackdrop(place);
    }
    ShowWindow(window_, SW_SHOW);
    // Showing activates the window; should Windows keep the focus elsewhere (a program may not
    // always take it), the form is still activated before anything is painted.
    if (!activated_) Activate();
    UpdateWindow(window_);
    // A timeout that cannot be set would never fire: the picture would stay up for good.
    if (timeout && !SetTimer(window_, kTimeoutTimer,
                             static_cast<UINT>(std::clamp<std::chrono::milliseconds::rep>(
                                 timeout->count(), 1, USER_TIMER_MAXIMUM)),
                             nullptr)) {
      const DWORD error = GetLastError();
      handler_ = nullptr;
      return WindowEnd{WindowEnd::Reason::kError, 0,
                       Format(_("cannot set the timeout: %s"), SystemMessage(error).c_str())};
    }
    MSG message;
    while (!end_) {
      if (idle_work_ && !PeekMessageW(&message, nullptr, 0, 0, PM_NOREMOVE)) {
        std::exchange(idle_work_, nullptr)();
        continue;
      }
      const BOOL got = GetMessageW(&message, nullptr, 0, 0);
      if (got == 0) {
        // WM_QUIT: the session or another program asked the program to quit.
        end_ = WindowEnd{WindowEnd::Reason::kCloseRequest, 0, {}};
        break;
      }
      if (got < 0) {
        end_ = WindowEnd{WindowEnd::Reason::kError, 0, SystemMessage(GetLastError())};
        break;
      }
      if (message.message == kConsoleSignal) {
        end_ = WindowEnd{WindowEnd::Reason::kSignal, static_cast<int>(message.wParam), {}};
        break;
      }
      TranslateMessage(&message);
      DispatchMessageW(&message);
    }
    // The window goes with the process; hiding it first would only make the user wait.
    handler_ = nullptr;
    return *end_;
  }

 private:
  static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM w, LPARAM l) {
    if (message == WM_NCCREATE) {
      auto* self = static_cast<Win32Window*>(reinterpret_cast<CREATESTRUCTW*>(l)->lpCreateParams);
      SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
    }
    auto* self = reinterpret_cast<Win32Window*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (self && self->handler_) {
      if (std::optional<LRESULT> handled = self->Handle(message, w, l)) return *handled;
    }
    return DefWindowProcW(window, message, w, l);
  }

  std::optional<LRESULT> Handle(UINT message, WPARAM w, LPARAM l) {
    switch (message) {
      case WM_ACTIVATE:
        if (LOWORD(w) != WA_INACTIVE && !activated_) Activate();
        return std::nullopt;
      case WM_ERASEBKGND:
        // The form answers whether its background counts as erased; the frame shows the
        // window's own background under the white where it does not. Either way the paint that
        // follows covers every pixel, so nothing is erased here.
        if (const bool erased = handler_->EraseBackground(); erased != erased_) Compose(erased);
        return 1;
      case WM_PAINT: {
        PAINTSTRUCT paint;
        const HDC dc = BeginPaint(window_, &paint);
        if (frame_) {
          BitBlt(dc, 0, 0, frame_.Width(), frame_.Height(), frame_.Dc(), 0, 0, SRCCOPY);
        }
        EndPaint(window_, &paint);
        return 0;
      }
      case WM_LBUTTONDOWN:
        clicks_.Press(true);
        SetCapture(window_);  // so that the release comes here wherever it happens
        return 0;
      case WM_LBUTTONUP: {
        ReleaseCapture();
        const int x = static_cast<short>(LOWORD(l)), y = static_cast<short>(HIWORD(l));
        if (clicks_.Release(true, x, y, width_, height_)) EndIfAgreed(WindowEnd::Reason::kClick);
        return 0;
      }
      case WM_KEYDOWN:
        if (w == VK_ESCAPE) EndIfAgreed(WindowEnd::Reason::kEscape);
        return 0;
      case WM_CLOSE:  // Alt+F4, or the taskbar's close
        EndIfAgreed(WindowEnd::Reason::kCloseRequest);
        return 0;
      case WM_TIMER:
        if (w == kTimeoutTimer) end_ = WindowEnd{WindowEnd::Reason::kTimeout, 0, {}};
        return 0;
      case WM_GETOBJECT:
        return accessible_.Answer(window_, w, l);
      case WM_DPICHANGED:
        // Moved to a monitor of another density: the picture keeps its pixels, crisp.
        return 0;
      default:
        return std::nullopt;
    }
  }

  void Activate() {
    activated_ = true;
    handler_->Activated();
  }

  void EndIfAgreed(WindowEnd::Reason reason) {
    if (handler_->CloseOn(reason)) end_ = WindowEnd{reason, 0, {}};
  }

  void Compose(bool erased) {
    erased_ = erased;
    frame_ = ComposeFrame(picture_, erased, layered_, backdrop_);
  }

  HWND window_ = nullptr;
  int scale_ = 1;
  int width_ = 0, height_ = 0;
  bool layered_ = false;
  bool activated_ = false;
  ClickRule clicks_;
  bool erased_ = true;  // what the form last answered: its background counts as erased
  WindowHandler* handler_ = nullptr;
  std::function<void()> idle_work_;  // WhenIdle's, until it has run
  AccessibleClient accessible_;      // what a screen reader asks of the client area
  std::optional<WindowEnd> end_;
  Bitmap picture_{0, 0};
  Dib backdrop_;
  Dib frame_;
  std::optional<ConsoleSignals> console_signals_;
};

}  // namespace

std::unique_ptr<PictureWindow> MakePictureWindow() { return std::make_unique<Win32Window>(); }

}  // namespace yokudeki
