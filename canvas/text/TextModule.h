#pragma once

// The line between the program and its text engine. The engine (this folder) is built as a
// module of its own, yokudeki-text.so, so that a start whose lettering is already in the
// lettering cache (canvas/lettering/) never loads fontconfig, FreeType, HarfBuzz and the
// libraries they bring. The program loads the module when it first has to draw text itself and
// calls it through this table. Both sides are built from one tree, for one version.

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "Bitmap.h"
#include "Font.h"
#include "TextEngine.h"
#include "TextSetup.h"

// What the program tells the engine when it loads it.
struct TextEngineHost {
  std::string face_cache;                         // where faces are remembered; "" for nowhere
  std::function<void(const TextWarning&)> warn;  // where the engine's one warning goes
};

// What the engine does for the program: DrawText, MeasureText and SaveEngineFaceCache
// (TextEngine.h).
struct TextEngineCalls {
  void (*draw)(Bitmap& bitmap, int x, int y, std::string_view text, const LogFont& record,
               TColor color, std::optional<TColor> cell_fill) = nullptr;
  std::optional<TextMetrics> (*measure)(std::string_view name, int height,
                                        std::string_view text) = nullptr;
  void (*save)() = nullptr;
};

// The module's one entry point: sets the engine up for `host` and fills in `calls`. The build
// names it (YOKUDEKI_TEXT_ENTRY) with the version in it, so that a module left from another
// version is refused rather than called.
using TextEngineEntry = void (*)(const TextEngineHost& host, TextEngineCalls& calls);
#define YOKUDEKI_TEXT_NAME_(entry) #entry
#define YOKUDEKI_TEXT_NAME(entry) YOKUDEKI_TEXT_NAME_(entry)
inline constexpr const char* kTextEntryName = YOKUDEKI_TEXT_NAME(YOKUDEKI_TEXT_ENTRY);
