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

// clang-format off
// Ours before <windows.h>: its macros RGB and SHIFTJIS_CHARSET would rename our own.
#include "Window.h"
#include <windows.h>
#include <dwmapi.h>
#include <shellscalingapi.h>
// clang-format on

#include <algorithm>
#include <csignal>
#include <cstdint>
#include <vector>

#include "Dib.h"
#include "Translation.h"
#include "Unicode.h"

namespace {

constexpr wchar_t kClassName[] = L"Yokudeki";
constexpr UINT kConsoleSignal = WM_APP + 1;  // wParam: the signal number
constexpr UINT_PTR kTimeoutTimer = 1;
// What the window paints where the program leaves the background to it: clBtnFace.
constexpr TColor kBackground = 0x00F0F0F0;

DWORD main_thread = 0;

// Ctrl+C, Ctrl+Break or the console closing end the window the way SIGINT, SIGTERM and SIGHUP
// do on Linux: closed, and ended by that signal.
BOOL WINAPI ConsoleSignal(DWORD event) {
  const int signal = event == CTRL_C_EVENT       ? SIGINT
                     : event == CTRL_BREAK_EVENT ? SIGBREAK
                                                 : SIGTERM;
  return PostThreadMessageW(main_thread, kConsoleSignal, signal, 0);
}

// The scale the primary monitor asks for: 2 for 192 dpi, at least 2 from 144 dpi, 1 below.
int MonitorScale() {
  UINT dpi_x = 96, dpi_y = 96;
  const HMONITOR primary = MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY);
  if (FAILED(GetDpiForMonitor(primary, MDT_EFFECTIVE_DPI, &dpi_x, &dpi_y)) || dpi_x < 144) return 1;
  return std::clamp(static_cast<int>((dpi_x + 48) / 96), 2, 4);
}

bool Composed() {
  BOOL composed = FALSE;
  return SUCCEEDED(DwmIsCompositionEnabled(&composed)) && composed;
}

// A TColor (0x00BBGGRR) as a DIB pixel (0xAARRGGBB), opaque.
std::uint32_t Opaque(TColor color) {
  return 0xFF000000u | ((color & 0xFFu) << 16) | (color & 0xFF00u) | ((color >> 16) & 0xFFu);
}

class Win32Window final : public PictureWindow {
 public:
  ~Win32Window() override {
    if (window_) DestroyWindow(window_);
    SetConsoleCtrlHandler(ConsoleSignal, FALSE);
  }

  WindowOpening Open(int width, int height, Transparency transparency, int scale) override {
    WindowOpening opening;
    main_thread = GetCurrentThreadId();
    scale_ = scale > 0 ? scale : MonitorScale();
    const bool composed = Composed();
    layered_ = transparency == Transparency::kAlpha ||
               ((transparency == Transparency::kAuto || transparency == Transparency::kShaped) &&
                composed);
    if (transparency == Transparency::kAlpha && !composed) {
      opening.warning =
          _("--transparency=alpha without a compositing manager: the white of the picture will "
            "show as black (--transparency=auto avoids this)");
    }

    const HINSTANCE instance = GetModuleHandleW(nullptr);
    WNDCLASSEXW window_class{};
    window_class.cbSize = sizeof window_class;
    window_class.lpfnWndProc = Procedure;
    window_class.hInstance = instance;
    window_class.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    window_class.hIcon = static_cast<HICON>(
        LoadImageW(instance, L"MAINICON", IMAGE_ICON, 0, 0, LR_DEFAULTSIZE | LR_SHARED));
    window_class.hIconSm = static_cast<HICON>(LoadImageW(instance, L"MAINICON", IMAGE_ICON,
                                                         GetSystemMetrics(SM_CXSMICON),
                                                         GetSystemMetrics(SM_CYSMICON), LR_SHARED));
    window_class.lpszClassName = kClassName;
    RegisterClassExW(&window_class);

    width_ = width * scale_;
    height_ = height * scale_;
    // Centred on the primary monitor, never off its top or left edge.
    const int left = std::max((GetSystemMetrics(SM_CXSCREEN) - width_) / 2, 0);
    const int top = std::max((GetSystemMetrics(SM_CYSCREEN) - height_) / 2, 0);
    window_ = CreateWindowExW(layered_ ? WS_EX_LAYERED : 0, kClassName, L"", WS_POPUP, left, top,
                              width_, height_, nullptr, nullptr, instance, this);
    if (!window_) {
      opening.error =
          Format(_("cannot create the window: %s"), SystemMessage(GetLastError()).c_str());
      return opening;
    }
    SetConsoleCtrlHandler(ConsoleSignal, TRUE);
    return opening;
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
      UpdateLayeredWindow(window_, nullptr, &position, &size, frame_.Dc(), &origin, 0, &blend,
                          ULW_ALPHA);
    } else {
      InvalidateRect(window_, nullptr, TRUE);
    }
  }

  // The taskbar and Alt+Tab show the program's own icon, MAINICON, which the window class has.
  void SetIcons(std::function<std::vector<Bitmap>()>) override {}

  WindowEnd Run(WindowHandler& handler, std::optional<std::chrono::milliseconds> timeout) override {
    handler_ = &handler;
    end_.reset();
    if (!layered_) TakeBackdrop();
    ShowWindow(window_, SW_SHOW);
    // Showing activates the window; should Windows keep the focus elsewhere (a program may not
    // always take it), the form is still activated before anything is painted.
    if (!activated_) Activate();
    UpdateWindow(window_);
    if (timeout) {
      SetTimer(window_, kTimeoutTimer,
               static_cast<UINT>(std::clamp<std::chrono::milliseconds::rep>(timeout->count(), 1,
                                                                            USER_TIMER_MAXIMUM)),
               nullptr);
    }
    MSG message;
    while (!end_) {
      const BOOL got = GetMessageW(&message, nullptr, 0, 0);
      if (got <= 0) {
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
    ShowWindow(window_, SW_HIDE);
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
        pressed_ = true;
        SetCapture(window_);
        return 0;
      case WM_LBUTTONUP: {
        // A click is a press and a release of the primary button inside the window, acted on
        // at the release, as Windows' own buttons do.
        const bool was_pressed = pressed_;
        pressed_ = false;
        ReleaseCapture();
        const int x = static_cast<short>(LOWORD(l)), y = static_cast<short>(HIWORD(l));
        if (was_pressed && x >= 0 && y >= 0 && x < width_ && y < height_) {
          Ask(WindowEnd::Reason::kClick);
        }
        return 0;
      }
      case WM_KEYDOWN:
        if (w == VK_ESCAPE) Ask(WindowEnd::Reason::kEscape);
        return 0;
      case WM_CLOSE:  // Alt+F4, or the taskbar's close
        Ask(WindowEnd::Reason::kCloseRequest);
        return 0;
      case WM_TIMER:
        if (w == kTimeoutTimer) end_ = WindowEnd{WindowEnd::Reason::kTimeout, 0, {}};
        return 0;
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

  void Ask(WindowEnd::Reason reason) {
    if (handler_->CloseOn(reason)) end_ = WindowEnd{reason, 0, {}};
  }

  // What lies beneath the window now, before it shows.
  void TakeBackdrop() {
    RECT place;
    GetWindowRect(window_, &place);
    backdrop_ = Dib(width_, height_);
    if (!backdrop_) return;
    const HDC screen = GetDC(nullptr);
    BitBlt(backdrop_.Dc(), 0, 0, width_, height_, screen, place.left, place.top, SRCCOPY);
    ReleaseDC(nullptr, screen);
  }

  // The frame the window shows: the picture's non-white pixels; where it is white, the
  // backdrop or, in a layered window, a white the eye cannot see; or the window's own
  // background where the form counts its background as not erased.
  void Compose(bool erased) {
    erased_ = erased;
    frame_ = Dib(picture_.Width(), picture_.Height());
    if (!frame_) return;
    for (int y = 0; y < frame_.Height(); ++y) {
      for (int x = 0; x < frame_.Width(); ++x) {
        const TColor color = picture_.Pixel(x, y);
        std::uint32_t& pixel = frame_.At(x, y);
        if (color != clWhite) {
          pixel = Opaque(color);
        } else if (!erased) {
          pixel = Opaque(kBackground);
        } else if (layered_) {
          pixel = 0x01010101u;  // white at alpha 1/255, premultiplied
        } else {
          pixel = backdrop_ && x < backdrop_.Width() && y < backdrop_.Height()
                      ? backdrop_.At(x, y) | 0xFF000000u
                      : Opaque(clWhite);
        }
      }
    }
  }

  HWND window_ = nullptr;
  int scale_ = 1;
  int width_ = 0, height_ = 0;
  bool layered_ = false;
  bool activated_ = false;
  bool pressed_ = false;
  bool erased_ = true;  // what the form last answered: its background counts as erased
  WindowHandler* handler_ = nullptr;
  std::optional<WindowEnd> end_;
  Bitmap picture_{0, 0};
  Dib backdrop_;
  Dib frame_;
};

}  // namespace

std::unique_ptr<PictureWindow> MakePictureWindow() { return std::make_unique<Win32Window>(); }
