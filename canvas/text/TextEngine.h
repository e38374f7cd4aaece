#pragma once

// Our text engine: measures and draws text for a logical font the way the canvas promises it,
// turned by the font's escapement, vertical for an "@" face, and without anti-aliasing, so
// that each pixel is the text's or not. It finds faces with fontconfig (FaceLookup), opens them
// with FreeType and HarfBuzz (Face), shapes and turns the run (TextLayout) and puts the glyphs down
// (GlyphBlit).

#include <optional>
#include <string>
#include <string_view>

#include "canvas/text/FaceLookup.h"
#include "canvas/text/TextModule.h"

// Where the engine's warnings and the faces it finds go, and which faces the program
// remembers (TextModule.h). Without a host, as in the engine's own tests, warnings are
// dropped and every face is looked up with fontconfig.
void SetEngineHost(const TextEngineHost& host);

// Marks the pixels of the request's UTF-8 text in `picture` with the top-left corner of the first
// character cell at (x, y) in the text's frame, which the escapement turns about that corner.
// A face name beginning with "@" writes a vertical column: the characters, in their vertical
// forms, follow each other down the frame's baseline and the cell reaches across the column,
// so (x, y) lies on the column's right-hand edge. With `fill_cells` the character cells are
// marked first, with the cell mark. Pixels outside the picture are clipped. The face that drew it,
// or null where none could.
const FaceFile* DrawText(const TextPicture& picture, const TextRequest& request);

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
