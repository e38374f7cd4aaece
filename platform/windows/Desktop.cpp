/*
 * Asks the system afresh on each call, and has a fallback for each question: the whole primary
 * screen, 96 DPI, not composed.
 */
#include "platform/windows/Desktop.h"

// clang-format off
#include "base/windows/Win32.h"  // before the other Windows headers, which need it
#include <dwmapi.h>
#include <shellscalingapi.h>

namespace yokudeki {

// clang-format on

PrimaryMonitor ReadPrimaryMonitor() {
  PrimaryMonitor primary;
  const HMONITOR monitor = MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY);
  MONITORINFO info{};
  // GetMonitorInfoW fails unless the size is filled in first.
  info.cbSize = sizeof info;
  if (GetMonitorInfoW(monitor, &info)) {
    const RECT& work = info.rcWork;
    // Edges become a size: top 40 and bottom 1080 give a height of 1040.
    primary.work_area = {work.left, work.top, work.right - work.left, work.bottom - work.top};
  } else {
    primary.work_area = {0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
  }
  UINT dpi_x = 96, dpi_y = 96;
  if (SUCCEEDED(GetDpiForMonitor(monitor, MDT_EFFECTIVE_DPI, &dpi_x, &dpi_y))) primary.dpi = dpi_x;
  return primary;
}

bool Composed() {
  BOOL composed = FALSE;
  return SUCCEEDED(DwmIsCompositionEnabled(&composed)) && composed;
}

}  // namespace yokudeki
