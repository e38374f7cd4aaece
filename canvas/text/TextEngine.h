#pragma once

// Our text engine: measures and draws text for a logical font the way the canvas promises it,
// turned by the font's escapement, vertical for an "@" face, in one colour and without
// anti-aliasing. It finds faces with fontconfig (FaceLookup), opens them with FreeType and
// HarfBuzz (Face), shapes and turns the run (TextLayout) and puts the glyphs down (GlyphBlit).

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "Bitmap.h"
#include "Font.h"
#include "TextSetup.h"

// Draws UTF-8 `text` with the font `record` in `color`, with the top-left corner of the first
// character cell at (x, y) in the text's frame, which the record's escapement turns about that
// corner. A face name beginning with "@" writes a vertical column: the characters, in their
// vertical forms, follow each other down the frame's baseline and the cell reaches across the
// column, so (x, y) lies on the column's right-hand edge. With `cell_fill` the character
// cells are filled with that colour first. Pixels outside the bitmap are clipped.
void DrawText(Bitmap& bitmap, int x, int y, std::string_view text, const LogFont& record,
              TColor color, std::optional<TColor> cell_fill);

// The face that draws `text` for the face name `name` ("@" ignored), its cell metrics in
// pixels for the height `height` (positive: the cell; negative: the em), and the text's
// advance along its baseline, for a vertical run when `name` begins with "@".
struct TextMetrics {
  std::string file;
  std::string family;
  double cell = 0, em = 0, ascent = 0, descent = 0;
  double advance = 0;
};
std::optional<TextMetrics> MeasureText(std::string_view name, int height, std::string_view text);

// Where the engine remembers which font file each face name resolved to (FaceCache.h); empty,
// the default, for nowhere.
void SetEngineFaceCacheFile(std::string path);
// Writes the faces found since the last call to that file: a file write, best left until the
// picture is up.
void SaveEngineFaceCache();
