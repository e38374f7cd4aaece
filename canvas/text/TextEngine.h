#pragma once

// Our text engine: measures and draws text for a logical font the way the canvas promises it,
// turned by the font's escapement, vertical for an "@" face, and without anti-aliasing, so
// that each pixel is the text's or not. It finds faces with fontconfig (FaceLookup), opens them
// with FreeType and HarfBuzz (Face), shapes and turns the run (TextLayout) and puts the glyphs down
// (GlyphBlit).

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "canvas/text/FaceLookup.h"
#include "canvas/text/TextModule.h"

namespace yokudeki {

// The cell metrics of a face in pixels for a height, and a text's advance along its baseline.
struct TextMetrics {
  std::string file;
  std::string family;
  double cell = 0, em = 0, ascent = 0, descent = 0;
  double advance = 0;
};

// The engine of one text drawing: the faces it has found and opened, kept until it ends, and
// the host it tells what it warns of and finds (TextModule.h). Without a host, as in the
// engine's own tests, warnings are dropped and every face is looked up with fontconfig. One
// thread draws with it at a time.
class TextEngine {
 public:
  explicit TextEngine(const TextEngineHost& host = {});
  ~TextEngine();
  TextEngine(const TextEngine&) = delete;
  TextEngine& operator=(const TextEngine&) = delete;

  // Marks the pixels of the request's UTF-8 text in `picture` with the top-left corner of the
  // first character cell at (x, y) in the text's frame, which the escapement turns about that
  // corner. A face name beginning with "@" writes a vertical column: the characters, in their
  // vertical forms, follow each other down the frame's baseline and the cell reaches across the
  // column, so (x, y) lies on the column's right-hand edge. With `fill_cells` the character
  // cells are marked first, with the cell mark. Pixels outside the picture are clipped. The face
  // that drew it (lasting as long as the engine), or null where none could.
  const FaceFile* Draw(const TextPicture& picture, const TextRequest& request);

  // The face that draws `text` for the face name `name` ("@" ignored), its cell metrics in
  // pixels for the height `height` (positive: the cell; negative: the em), and the text's
  // advance along its baseline, for a vertical run when `name` begins with "@".
  std::optional<TextMetrics> Measure(std::string_view name, int height, std::string_view text);

 private:
  class Faces;
  std::unique_ptr<Faces> faces_;
};

}  // namespace yokudeki
