#pragma once

// One face open for drawing: FreeType reads its outlines and HarfBuzz shapes with it, both from
// one mapping of the file. Sizes follow the Windows rule, where a positive height is the
// character cell and a negative one the em.

#include <memory>
#include <string>

#include "canvas/text/FaceLookup.h"

// Opaque handles of the two libraries, which name them outside any namespace; only the text
// engine's .cpp files look inside.
struct FT_LibraryRec_;
struct FT_FaceRec_;
struct hb_font_t;
struct hb_blob_t;

namespace yokudeki {

// A face's measures at one height, in pixels.
struct CellSize {
  double cell, em, ascent;
  double scale;  // pixels per font unit
};

class Face {
 public:
  // Opens the face; null when the file cannot be read or holds no scalable face, with
  // `no_memory` set where what was missing was memory (so the file itself may be fine).
  struct Opening {
    std::unique_ptr<Face> face;
    bool no_memory = false;
  };
  static Opening Open(FT_LibraryRec_* library, const FaceFile& file);
  ~Face();
  Face(const Face&) = delete;
  Face& operator=(const Face&) = delete;

  const FaceFile& File() const { return file_; }
  // True when the face has a glyph for every code point.
  bool Covers(const std::u32string& code_points) const;
  // The cell a positive height asks for is the Windows one, usWinAscent + usWinDescent, which
  // for IPAPGothic is 2203 units where FreeType's own (from hhea) is the em.
  CellSize SizeFor(int height) const;

  FT_FaceRec_* Outlines() const { return ft_; }
  hb_font_t* Shaper() const { return hb_; }

 private:
  Face() = default;

  FaceFile file_;
  hb_blob_t* file_data_ = nullptr;
  FT_FaceRec_* ft_ = nullptr;
  hb_font_t* hb_ = nullptr;
  int units_per_em_ = 1000;
  int cell_ascent_ = 0, cell_descent_ = 0;  // font units
};

}  // namespace yokudeki
