#include "Text.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H
#include <hb.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace {

// Japanese gothic faces to stand in for a face this system lacks, proportional ones first:
// the default face is proportional, and the prompts' advances follow the face.
constexpr const char* kJapaneseFamilies[] = {
    "IPAPGothic",       "IPAexGothic", "VL PGothic",
    "Noto Sans CJK JP", "IPAGothic",   "Droid Sans Fallback",
};

constexpr long double kDegree = 3.14159265358979323851L / 180;

template <auto Release>
struct Releaser {
  template <typename T>
  void operator()(T* object) const {
    Release(object);
  }
};
using PatternPtr = std::unique_ptr<FcPattern, Releaser<FcPatternDestroy>>;
using FontSetPtr = std::unique_ptr<FcFontSet, Releaser<FcFontSetDestroy>>;
using ObjectSetPtr = std::unique_ptr<FcObjectSet, Releaser<FcObjectSetDestroy>>;
using CharSetPtr = std::unique_ptr<FcCharSet, Releaser<FcCharSetDestroy>>;
using BufferPtr = std::unique_ptr<hb_buffer_t, Releaser<hb_buffer_destroy>>;

std::u32string DecodeUtf8(std::string_view text) {
  std::u32string code_points;
  const auto* bytes = reinterpret_cast<const FcChar8*>(text.data());
  int left = static_cast<int>(text.size());
  while (left > 0) {
    FcChar32 code_point;
    int used = FcUtf8ToUcs4(bytes, &code_point, left);
    if (used <= 0) {  // not UTF-8: skip the byte
      used = 1;
    } else {
      code_points.push_back(code_point);
    }
    bytes += used;
    left -= used;
  }
  return code_points;
}

// One font file, open in both FreeType (outlines) and HarfBuzz (shaping).
struct Face {
  std::string file;
  std::string family;
  FT_Face ft = nullptr;
  hb_font_t* hb = nullptr;
  int units_per_em = 1000;
  // The Windows cell: the face's Windows ascent and descent, in font units.
  int cell_ascent = 0, cell_descent = 0;

  hb_blob_t* file_data = nullptr;  // the mapped file, which both libraries read

  ~Face() {
    if (ft) FT_Done_Face(ft);
    if (hb) hb_font_destroy(hb);
    if (file_data) hb_blob_destroy(file_data);
  }
  bool Covers(const std::u32string& code_points) const {
    return std::all_of(code_points.begin(), code_points.end(),
                       [this](char32_t c) { return FT_Get_Char_Index(ft, c) != 0; });
  }
};

// Faces found and opened so far. Finding a face may run on a helper thread while the program
// connects to its display (see PreloadFace); the lock keeps that to one thread at a time, and
// a face, once loaded, never changes or goes away.
class Engine {
 public:
  static Engine& Instance() {
    // Never destroyed: the faces stay open until the process ends, and an exit does not wait
    // for them to be closed one by one (the user has clicked and the window should go).
    static Engine* engine = new Engine;
    return *engine;
  }

  // The face that draws `code_points` for `family`, or null when no font at all is there.
  const Face* FaceFor(const std::string& family, const std::u32string& code_points) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto& known = by_family_[family];
    for (const Face* face : known) {
      if (face->Covers(code_points)) return face;
    }
    // fontconfig reads its configuration and caches here, on first use only.
    if (!started_) {
      started_ = true;
      FcInit();
      if (FT_Init_FreeType(&library_) != 0) library_ = nullptr;
    }
    const Face* face = Resolve(family, code_points);
    if (face) known.push_back(face);
    return face;
  }

  void SetWarningHandler(std::function<void(const std::string&)> handler) {
    std::lock_guard<std::mutex> lock(mutex_);
    warn_ = std::move(handler);
  }

 private:
  Engine() = default;

  const Face* Resolve(const std::string& family, const std::u32string& code_points) {
    CharSetPtr need(FcCharSetCreate());
    for (char32_t c : code_points) FcCharSetAddChar(need.get(), c);

    // Listing takes a family by its exact name (any case or spacing), where matching would
    // hand back some font for any name at all; each candidate must cover the text.
    std::vector<std::string> families{family};
    families.insert(families.end(), std::begin(kJapaneseFamilies), std::end(kJapaneseFamilies));
    for (const std::string& name : families) {
      PatternPtr pattern(FcPatternCreate());
      FcPatternAddString(pattern.get(), FC_FAMILY, reinterpret_cast<const FcChar8*>(name.c_str()));
      ObjectSetPtr objects(FcObjectSetBuild(FC_FILE, FC_INDEX, FC_FAMILY, FC_CHARSET, nullptr));
      FontSetPtr fonts(FcFontList(nullptr, pattern.get(), objects.get()));
      if (const Face* face = FirstCovering(fonts.get(), need.get())) return face;
    }

    // Then whatever fontconfig offers for Japanese that covers the text.
    PatternPtr japanese(FcNameParse(reinterpret_cast<const FcChar8*>(":lang=ja")));
    FcPatternAddCharSet(japanese.get(), FC_CHARSET, need.get());
    if (const Face* face = FirstCovering(Sorted(japanese.get()).get(), need.get())) return face;

    // Last, the face that covers most of the text.
    PatternPtr any(FcPatternCreate());
    FcPatternAddString(any.get(), FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
    FcPatternAddCharSet(any.get(), FC_CHARSET, need.get());
    FontSetPtr sorted = Sorted(any.get());
    const Face* best = nullptr;
    int best_missing = 0;
    for (int i = 0; sorted && i < sorted->nfont; ++i) {
      FcCharSet* charset = nullptr;
      if (FcPatternGetCharSet(sorted->fonts[i], FC_CHARSET, 0, &charset) != FcResultMatch) continue;
      int missing = static_cast<int>(FcCharSetSubtractCount(need.get(), charset));
      if (best && missing >= best_missing) continue;
      if (const Face* face = Load(sorted->fonts[i])) {
        best = face;
        best_missing = missing;
      }
    }
    Warn(best ? "no Japanese font is installed; drawing text with \"" + best->family +
                    "\" instead (install fonts-ipafont-gothic)"
              : "no font is installed; text is left out (install fonts-ipafont-gothic)");
    return best;
  }

  FontSetPtr Sorted(FcPattern* pattern) {
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result;
    return FontSetPtr(FcFontSort(nullptr, pattern, FcTrue, nullptr, &result));
  }

  const Face* FirstCovering(FcFontSet* fonts, FcCharSet* need) {
    for (int i = 0; fonts && i < fonts->nfont; ++i) {
      FcCharSet* charset = nullptr;
      if (FcPatternGetCharSet(fonts->fonts[i], FC_CHARSET, 0, &charset) != FcResultMatch ||
          !FcCharSetIsSubset(need, charset)) {
        continue;
      }
      if (const Face* face = Load(fonts->fonts[i])) return face;
    }
    return nullptr;
  }

  const Face* Load(FcPattern* font) {
    FcChar8* file = nullptr;
    int index = 0;
    FcChar8* family = nullptr;
    if (!library_ || FcPatternGetString(font, FC_FILE, 0, &file) != FcResultMatch) return nullptr;
    FcPatternGetInteger(font, FC_INDEX, 0, &index);
    FcPatternGetString(font, FC_FAMILY, 0, &family);
    const std::string path = reinterpret_cast<const char*>(file);
    const std::string key = path + "#" + std::to_string(index);
    if (auto known = files_.find(key); known != files_.end()) return known->second.get();

    auto face = std::make_unique<Face>();
    face->file = path;
    face->family = family ? reinterpret_cast<const char*>(family) : path;
    // One mapping of the file serves FreeType and HarfBuzz alike.
    face->file_data = hb_blob_create_from_file_or_fail(path.c_str());
    if (!face->file_data) return nullptr;
    unsigned int length = 0;
    const char* data = hb_blob_get_data(face->file_data, &length);
    if (FT_New_Memory_Face(library_, reinterpret_cast<const FT_Byte*>(data),
                           static_cast<FT_Long>(length), index, &face->ft) != 0) {
      face->ft = nullptr;
      return nullptr;
    }
    if (!FT_IS_SCALABLE(face->ft)) return nullptr;
    face->units_per_em = face->ft->units_per_EM;
    // The cell a positive height asks for is the Windows one, usWinAscent + usWinDescent,
    // which for IPAPGothic is 2203 units where FreeType's own cell (from hhea) is the em.
    const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face->ft, FT_SFNT_OS2));
    if (os2 && os2->usWinAscent + os2->usWinDescent > 0) {
      face->cell_ascent = os2->usWinAscent;
      face->cell_descent = os2->usWinDescent;
    } else {
      face->cell_ascent = face->ft->ascender;
      face->cell_descent = -face->ft->descender;
    }
    if (face->cell_ascent + face->cell_descent <= 0) {
      face->cell_ascent = face->units_per_em;
      face->cell_descent = 0;
    }
    // HarfBuzz's own OpenType functions at one unit per font unit give unhinted positions,
    // vertical origins and advances straight from the font's tables.
    hb_face_t* hb_face = hb_face_create(face->file_data, static_cast<unsigned>(index));
    face->hb = hb_font_create(hb_face);
    hb_face_destroy(hb_face);
    hb_font_set_scale(face->hb, face->units_per_em, face->units_per_em);

    const Face* loaded = face.get();
    files_.emplace(key, std::move(face));
    return loaded;
  }

  void Warn(const std::string& message) {
    if (warned_) return;
    warned_ = true;
    if (warn_) warn_(message);
  }

  std::mutex mutex_;
  bool started_ = false;
  FT_Library library_ = nullptr;
  std::map<std::string, std::unique_ptr<Face>> files_;
  std::map<std::string, std::vector<const Face*>> by_family_;
  std::function<void(const std::string&)> warn_;
  bool warned_ = false;
};

struct FontRequest {
  std::string family;
  bool vertical = false;
};

FontRequest ParseFaceName(std::string_view name) {
  FontRequest request;
  request.vertical = !name.empty() && name.front() == '@';
  request.family = name.substr(request.vertical ? 1 : 0);
  return request;
}

// A positive height is the cell, a negative one the em.
struct CellSize {
  double cell, em, ascent, scale;  // scale: pixels per font unit
};

CellSize SizeFor(const Face& face, int height) {
  const double cell_units = face.cell_ascent + face.cell_descent;
  double scale = height >= 0 ? height / cell_units : -double(height) / face.units_per_em;
  return {cell_units * scale, face.units_per_em * scale, face.cell_ascent * scale, scale};
}

struct PlacedGlyph {
  unsigned glyph;
  double u, v;  // the glyph's origin: u along the baseline, v down across the cell, in pixels
};

struct Layout {
  std::vector<PlacedGlyph> glyphs;
  double advance = 0;  // along the baseline, in pixels
};

Layout Shape(const Face& face, std::string_view text, bool vertical, const CellSize& size) {
  BufferPtr buffer(hb_buffer_create());
  hb_buffer_add_utf8(buffer.get(), text.data(), static_cast<int>(text.size()), 0,
                     static_cast<int>(text.size()));
  // Left alone, HarfBuzz would guess a left-to-right run.
  hb_buffer_set_direction(buffer.get(), vertical ? HB_DIRECTION_TTB : HB_DIRECTION_LTR);
  hb_buffer_set_language(buffer.get(), hb_language_from_string("ja", -1));
  hb_buffer_guess_segment_properties(buffer.get());
  hb_shape(face.hb, buffer.get(), nullptr, 0);

  unsigned count = 0;
  const hb_glyph_info_t* infos = hb_buffer_get_glyph_infos(buffer.get(), &count);
  const hb_glyph_position_t* positions = hb_buffer_get_glyph_positions(buffer.get(), &count);
  Layout layout;
  double pen_x = 0, pen_y = 0;  // font units, y up
  for (unsigned i = 0; i < count; ++i) {
    const double x = pen_x + positions[i].x_offset, y = pen_y + positions[i].y_offset;
    if (vertical) {
      // HarfBuzz puts each glyph's vertical origin on the pen, the pen on the column's centre
      // line, and moves the pen down (y_advance < 0).
      layout.glyphs.push_back(
          {infos[i].codepoint, -y * size.scale, size.cell / 2 - x * size.scale});
    } else {
      layout.glyphs.push_back({infos[i].codepoint, x * size.scale, size.ascent - y * size.scale});
    }
    pen_x += positions[i].x_advance;
    pen_y += positions[i].y_advance;
  }
  layout.advance = (vertical ? -pen_y : pen_x) * size.scale;
  return layout;
}

// The text frame: u runs along the baseline, v across the cell, both in canvas pixels.
struct Frame {
  double x, y;                // the origin, (X, Y) of TextOut
  double base_x, base_y;      // unit vector along the baseline
  double across_x, across_y;  // unit vector down across the cell
  double At_x(double u, double v) const { return x + u * base_x + v * across_x; }
  double At_y(double u, double v) const { return y + u * base_y + v * across_y; }
};

void FillCells(Bitmap& bitmap, const Frame& frame, double length, double cell, TColor fill) {
  double min_x = frame.x, max_x = frame.x, min_y = frame.y, max_y = frame.y;
  for (double u : {0.0, length}) {
    for (double v : {0.0, cell}) {
      min_x = std::min(min_x, frame.At_x(u, v));
      max_x = std::max(max_x, frame.At_x(u, v));
      min_y = std::min(min_y, frame.At_y(u, v));
      max_y = std::max(max_y, frame.At_y(u, v));
    }
  }
  const int first_x = static_cast<int>(std::max(std::floor(min_x), 0.0));
  const int last_x = static_cast<int>(std::min(std::ceil(max_x), bitmap.Width() - 1.0));
  const int first_y = static_cast<int>(std::max(std::floor(min_y), 0.0));
  const int last_y = static_cast<int>(std::min(std::ceil(max_y), bitmap.Height() - 1.0));
  for (int py = first_y; py <= last_y; ++py) {
    for (int px = first_x; px <= last_x; ++px) {
      // A pixel belongs to the cells when its centre does.
      const double dx = px + 0.5 - frame.x, dy = py + 0.5 - frame.y;
      const double u = dx * frame.base_x + dy * frame.base_y;
      const double v = dx * frame.across_x + dy * frame.across_y;
      if (u >= 0 && u < length && v >= 0 && v < cell) bitmap.SetPixel(px, py, fill);
    }
  }
}

void RenderGlyphs(Bitmap& bitmap, const Face& face, const Layout& layout, const Frame& frame,
                  double turn_degrees, const CellSize& size, TColor color) {
  FT_Face ft = face.ft;
  if (FT_Set_Char_Size(ft, 0, static_cast<FT_F26Dot6>(std::lround(size.em * 64)), 0, 0) != 0) {
    return;
  }
  // FreeType's target space has y up: canvas (x, y) is (x, -y) there. The glyphs turn by
  // the escapement, and a vertical run's glyphs a quarter turn more, so they stand upright
  // on a baseline that runs down.
  const long double turn = turn_degrees * kDegree;
  const FT_Fixed cosine = static_cast<FT_Fixed>(std::lround(std::cos(turn) * 65536));
  const FT_Fixed sine = static_cast<FT_Fixed>(std::lround(std::sin(turn) * 65536));
  FT_Matrix matrix{cosine, -sine, sine, cosine};
  const double reach = size.cell * 2 + size.em * 2;  // no glyph reaches further from its origin
  for (const PlacedGlyph& placed : layout.glyphs) {
    const double origin_x = frame.At_x(placed.u, placed.v);
    const double origin_y = frame.At_y(placed.u, placed.v);
    if (origin_x < -reach || origin_y < -reach || origin_x > bitmap.Width() + reach ||
        origin_y > bitmap.Height() + reach) {
      continue;
    }
    FT_Vector delta{static_cast<FT_Pos>(std::lround(origin_x * 64)),
                    static_cast<FT_Pos>(std::lround(-origin_y * 64))};
    FT_Set_Transform(ft, &matrix, &delta);
    // Unhinted, so that the glyphs keep the exact fractional size the layout uses; outlines
    // only, since a transform does not apply to embedded bitmaps.
    if (FT_Load_Glyph(ft, placed.glyph, FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) != 0 ||
        FT_Render_Glyph(ft->glyph, FT_RENDER_MODE_MONO) != 0) {
      continue;
    }
    const FT_Bitmap& mask = ft->glyph->bitmap;
    const int left = ft->glyph->bitmap_left, top = ft->glyph->bitmap_top;
    for (unsigned row = 0; row < mask.rows; ++row) {
      const unsigned char* bits = mask.buffer + static_cast<std::ptrdiff_t>(row) * mask.pitch;
      for (unsigned column = 0; column < mask.width; ++column) {
        if (bits[column / 8] & (0x80 >> (column % 8))) {
          bitmap.SetPixel(left + static_cast<int>(column), static_cast<int>(row) - top, color);
        }
      }
    }
  }
  FT_Set_Transform(ft, nullptr, nullptr);  // the transform is state of the face
}

}  // namespace

void DrawText(Bitmap& bitmap, int x, int y, std::string_view text, const LogFont& record,
              TColor color, std::optional<TColor> cell_fill) {
  if (text.empty()) return;
  const FontRequest request = ParseFaceName(record.Face());
  const Face* face = Engine::Instance().FaceFor(request.family, DecodeUtf8(text));
  if (!face) return;
  const CellSize size = SizeFor(*face, record.Height);
  const Layout layout = Shape(*face, text, request.vertical, size);

  // The escapement turns the baseline counter-clockwise on the screen, where y runs down.
  const long double escapement = record.Escapement / 10.0L * kDegree;
  const double cosine = static_cast<double>(std::cos(escapement));
  const double sine = static_cast<double>(std::sin(escapement));
  Frame frame{double(x), double(y), cosine, -sine, sine, cosine};
  if (cell_fill) FillCells(bitmap, frame, layout.advance, size.cell, *cell_fill);
  RenderGlyphs(bitmap, *face, layout, frame, record.Escapement / 10.0 + (request.vertical ? 90 : 0),
               size, color);
}

std::optional<TextMetrics> MeasureText(std::string_view name, int height, std::string_view text) {
  const FontRequest request = ParseFaceName(name);
  const Face* face = Engine::Instance().FaceFor(request.family, DecodeUtf8(text));
  if (!face) return std::nullopt;
  const CellSize size = SizeFor(*face, height);
  const Layout layout = Shape(*face, text, request.vertical, size);
  return TextMetrics{face->file,    face->family, size.cell,
                     size.em,       size.ascent,  size.cell - size.ascent,
                     layout.advance};
}

void SetTextWarningHandler(std::function<void(const std::string&)> handler) {
  Engine::Instance().SetWarningHandler(std::move(handler));
}

void PreloadFace(std::string_view name, std::string_view text) {
  Engine::Instance().FaceFor(ParseFaceName(name).family, DecodeUtf8(text));
}
