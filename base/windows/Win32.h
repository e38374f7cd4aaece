#pragma once

// The one way into <windows.h>. Some of its macros would rename names of our own wherever they
// are seen after it: RGB (base/Color.h), ANSI_CHARSET and SHIFTJIS_CHARSET (canvas/Font.h, with
// the same values) and TextOut (the canvas's). They are taken back here, so our headers and the
// system's may come in any order, and GDI is called by its W names (TextOutW). The other Windows
// headers need this one first.

#include <windows.h>

#undef ANSI_CHARSET
#undef RGB
#undef SHIFTJIS_CHARSET
#undef TextOut
