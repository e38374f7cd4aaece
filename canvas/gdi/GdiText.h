#pragma once

// clang-format off
// Ours before <windows.h>: its macros RGB and SHIFTJIS_CHARSET would rename our own.
#include "Font.h"
#include <windows.h>
// clang-format on

// A GDI font for the logical-font record: the same height, escapement, weight and character
// set, never smoothed (the picture keeps exact colours). A face this system lacks is replaced,
// once and with a warning, by an installed Japanese gothic face; an "@" face stays vertical.
// The caller deletes the font; null if GDI cannot make one.
HFONT CreateGdiFont(const LogFont& record);
