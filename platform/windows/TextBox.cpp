/*
 * Shows a text in a window with an OK button and returns once that window is gone. The text is
 * first wrapped and measured, then its line count, line height and width decide the layout, and
 * only then are the window and its controls made, at their final sizes. A message loop of its own
 * runs until the window's destruction posts the quit message. One font serves both measuring and
 * display, so the measured line breaks fit what is drawn.
 */
#include "platform/windows/TextBox.h"

#include <algorithm>
#include <string>

#include "base/windows/Unicode.h"
#include "base/windows/Win32.h"
#include "platform/BoxLayout.h"

namespace yokudeki {

namespace {

constexpr wchar_t kClassName[] = L"Yokudeki text";
constexpr DWORD kStyle = WS_CAPTION | WS_SYSMENU;
constexpr DWORD kExtendedStyle = WS_EX_DLGMODALFRAME | WS_EX_CONTROLPARENT;

// OK arrives as IDOK and Escape as IDCANCEL, through IsDialogMessageW. Both destroy the box, as
// the default handling of the close button does, so each way out passes through WM_DESTROY, which
// ends the loop in ShowInTextBox.
LRESULT CALLBACK BoxProcedure(HWND box, UINT message, WPARAM w_param, LPARAM l_param) {
  switch (message) {
    case DM_GETDEFID:  // Return presses OK, wherever the focus is
      return MAKELRESULT(IDOK, DC_HASDEFID);
    case WM_COMMAND:
      if (LOWORD(w_param) == IDOK || LOWORD(w_param) == IDCANCEL) DestroyWindow(box);
      return 0;
    case WM_DESTROY:
      PostQuitMessage(0);
      return 0;
    default:
      return DefWindowProcW(box, message, w_param, l_param);
  }
}

// Where everything goes, in pixels.
struct Layout {
  // In screen coordinates, frame and caption included.
  RECT window;
  RECT text;  // in the box's client area
  RECT ok;
  bool scrolls;
};

Layout Place(int lines, int line_height, int text_width, int dpi) {
  // Scales a length given at 96 DPI, rounding to the nearest: 11 at 144 DPI is 16.5 and becomes
  // 17.
  const auto pixels = [dpi](int at_96) { return MulDiv(at_96, dpi, 96); };
  const int margin = pixels(11);
  const int button_width = pixels(88), button_height = pixels(26);
  RECT area;
  SystemParametersInfoW(SPI_GETWORKAREA, 0, &area, 0);
  const int work_left = area.left, work_top = area.top;
  const int work_width = area.right - area.left, work_height = area.bottom - area.top;
  RECT frame{0, 0, 0, 0};
  // Grown from an empty rectangle, the result is the frame alone, so its width and height are what
  // the frame adds to a client area.
  AdjustWindowRectEx(&frame, kStyle, FALSE, kExtendedStyle);
  const int frame_width = frame.right - frame.left, frame_height = frame.bottom - frame.top;
  // The text's height as the work area allows, the rest scrolled.
  const int room = work_height - frame_height - 3 * margin - button_height;
  // With a work area 1040 high, a frame of 30 and 96 DPI, the room is 1040 - 30 - 33 - 26 = 951:
  // at 15 pixels a line, 63 lines (945) fit and 64 (960) scroll.
  const int whole = lines * line_height;
  Layout layout{};
  layout.scrolls = whole > room;
  // At least one line stays visible, even where the room is tiny or negative.
  const int text_height = layout.scrolls ? std::max(room, line_height) : whole;
  // The scroll bar takes its width from the control, so it is added to the text's width rather
  // than cutting into it.
  const int width = text_width + pixels(8) + (layout.scrolls ? GetSystemMetrics(SM_CXVSCROLL) : 0);
  const int client_width = std::max(width, button_width) + 2 * margin;
  const int client_height = text_height + 3 * margin + button_height;
  layout.text = {margin, margin, margin + width, margin + text_height};
  layout.ok = {client_width - margin - button_width, client_height - margin - button_height,
               client_width - margin, client_height - margin};
  // Centred in the work area. A box larger than that starts at its top left corner, which keeps
  // the caption within reach.
  const int left = work_left + std::max(0, (work_width - client_width - frame_width) / 2);
  const int top = work_top + std::max(0, (work_height - client_height - frame_height) / 2);
  layout.window = {left, top, left + client_width + frame_width,
                   top + client_height + frame_height};
  return layout;
}

// For a child window the menu argument carries its id, which comes back in WM_COMMAND. The control
// uses the font without owning it, so the caller keeps it alive as long as the control.
HWND Child(HWND box, const wchar_t* kind, const wchar_t* text, DWORD style, const RECT& place,
           int id, HFONT font) {
  HWND child =
      CreateWindowExW(0, kind, text, WS_CHILD | WS_VISIBLE | WS_TABSTOP | style, place.left,
                      place.top, place.right - place.left, place.bottom - place.top, box,
                      reinterpret_cast<HMENU>(id), GetModuleHandleW(nullptr), nullptr);
  SendMessageW(child, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
  return child;
}

// The text broken to the box's width in `font`, with "\r\n" between its lines as the edit
// control takes them; its number of lines; the width; the font's line height and the DPI.
struct Text {
  std::wstring shown;
  // Starts at 1 because a text with n line breaks has n + 1 lines.
  int lines = 1;
  int width = 0;
  int line_height = 0;
  int dpi = 96;
};

Text Measured(std::string_view text, HFONT font) {
  Text measured;
  const HDC screen = GetDC(nullptr);
  measured.dpi = GetDeviceCaps(screen, LOGPIXELSY);
  // The font must be selected before the metrics and widths are read, and the old one put back
  // before the screen's DC is released.
  const HGDIOBJ was = SelectObject(screen, font);
  TEXTMETRICW font_metrics;
  GetTextMetricsW(screen, &font_metrics);
  measured.line_height = font_metrics.tmHeight;
  // About 70 characters a line, fewer where the work area is narrower.
  RECT work;
  SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
  // An average width of 7 gives 490 pixels; a work area 600 wide lowers that to 450.
  measured.width = std::min(70 * font_metrics.tmAveCharWidth, (work.right - work.left) * 3 / 4);
  const std::string wrapped =
      WrappedToWidth(text, measured.width, [screen](std::string_view piece) {
        const std::wstring wide = ToUtf16(piece);
        SIZE size{};
        GetTextExtentPoint32W(screen, wide.c_str(), static_cast<int>(wide.size()), &size);
        return static_cast<int>(size.cx);
      });
  SelectObject(screen, was);
  ReleaseDC(nullptr, screen);
  // "a\nb" becomes "a\r\nb" and counts as two lines.
  for (const wchar_t character : ToUtf16(wrapped)) {
    if (character == L'\n') {
      measured.shown += L'\r';
      ++measured.lines;
    }
    measured.shown += character;
  }
  return measured;
}

void RegisterBoxClass(HINSTANCE instance, bool error) {
  WNDCLASSEXW box_class{};
  box_class.cbSize = sizeof box_class;
  box_class.lpfnWndProc = BoxProcedure;
  box_class.hInstance = instance;
  box_class.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  // The system owns this brush and the shared icons below, so nothing here needs freeing.
  box_class.hbrBackground = GetSysColorBrush(COLOR_3DFACE);
  box_class.hIcon = error ? LoadIconW(nullptr, IDI_ERROR)
                          : static_cast<HICON>(LoadImageW(instance, L"MAINICON", IMAGE_ICON, 0, 0,
                                                          LR_DEFAULTSIZE | LR_SHARED));
  box_class.lpszClassName = kClassName;
  RegisterClassExW(&box_class);
}

}  // namespace

void ShowInTextBox(std::string_view text, bool error) {
  const HINSTANCE instance = GetModuleHandleW(nullptr);
  NONCLIENTMETRICSW metrics{};
  metrics.cbSize = sizeof metrics;
  SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0);
  const HFONT font = CreateFontIndirectW(&metrics.lfMessageFont);
  const Text measured = Measured(text, font);
  const Layout layout = Place(measured.lines, measured.line_height, measured.width, measured.dpi);
  RegisterBoxClass(instance, error);
  const RECT& place = layout.window;
  HWND box = CreateWindowExW(kExtendedStyle, kClassName, L"yokudeki", kStyle, place.left, place.top,
                             place.right - place.left, place.bottom - place.top, nullptr, nullptr,
                             instance, nullptr);
  if (!box) {
    DeleteObject(font);
    return;
  }
  HWND text_control =
      Child(box, L"EDIT", measured.shown.c_str(),
            ES_MULTILINE | ES_READONLY | (layout.scrolls ? WS_VSCROLL : 0), layout.text, 0, font);
  // Margins inside the control would narrow the lines below the width they were wrapped to.
  SendMessageW(text_control, EM_SETMARGINS, EC_LEFTMARGIN | EC_RIGHTMARGIN, 0);
  HWND ok = Child(box, L"BUTTON", L"OK", BS_DEFPUSHBUTTON, layout.ok, IDOK, font);
  ShowWindow(box, SW_SHOW);
  SetForegroundWindow(box);
  SetFocus(ok);
  MSG message;
  // Ends on WM_QUIT (0) or an error (-1). IsDialogMessageW gives this plain window a dialog's
  // keys, such as Tab and Return; what it handles must not be dispatched again.
  while (GetMessageW(&message, nullptr, 0, 0) > 0) {
    if (!IsDialogMessageW(box, &message)) {
      TranslateMessage(&message);
      DispatchMessageW(&message);
    }
  }
  // Only now, with the loop over, are the controls that drew with the font gone.
  DeleteObject(font);
}

}  // namespace yokudeki
