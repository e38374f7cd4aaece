#include "canvas/text/Face.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H
#include <hb.h>

#include <algorithm>
#include <cerrno>

namespace yokudeki {

Face::Opening Face::Open(FT_LibraryRec_* library, const FaceFile& file) {
  if (!library) return {};
  std::unique_ptr<Face> face(new Face);
  face->file_ = file;
  // One mapping of the file serves FreeType and HarfBuzz alike; where it cannot be made, or
  // read into memory instead, the reason is in errno.
  errno = 0;
  face->file_data_ = hb_blob_create_from_file_or_fail(file.path.c_str());
  if (!face->file_data_) return {nullptr, errno == ENOMEM};
  unsigned int length = 0;
  const char* data = hb_blob_get_data(face->file_data_, &length);
  if (const FT_Error error =
          FT_New_Memory_Face(library, reinterpret_cast<const FT_Byte*>(data),
                             static_cast<FT_Long>(length), file.index, &face->ft_)) {
    face->ft_ = nullptr;
    return {nullptr, error == FT_Err_Out_Of_Memory};
  }
  if (!FT_IS_SCALABLE(face->ft_) || face->ft_->units_per_EM == 0) return {};
  face->units_per_em_ = face->ft_->units_per_EM;
  const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face->ft_, FT_SFNT_OS2));
  if (os2 && os2->usWinAscent + os2->usWinDescent > 0) {
    face->cell_ascent_ = os2->usWinAscent;
    face->cell_descent_ = os2->usWinDescent;
  } else {
    face->cell_ascent_ = face->ft_->ascender;
    face->cell_descent_ = -face->ft_->descender;
  }
  if (face->cell_ascent_ + face->cell_descent_ <= 0) {
    face->cell_ascent_ = face->units_per_em_;
    face->cell_descent_ = 0;
  }
  // HarfBuzz's own OpenType functions at one unit per font unit give unhinted positions,
  // vertical origins and advances straight from the font's tables.
  hb_face_t* hb_face = hb_face_create(face->file_data_, static_cast<unsigned>(file.index));
  face->hb_ = hb_font_create(hb_face);
  hb_face_destroy(hb_face);
  hb_font_set_scale(face->hb_, face->units_per_em_, face->units_per_em_);
  return {std::move(face)};
}

Face::~Face() {
  if (ft_) FT_Done_Face(ft_);
  if (hb_) hb_font_destroy(hb_);
  if (file_data_) hb_blob_destroy(file_data_);
}

bool Face::Covers(const std::u32string& code_points) const {
  return std::all_of(code_points.begin(), code_points.end(),
                     [this](char32_t c) { return FT_Get_Char_Index(ft_, c) != 0; });
}

CellSize Face::SizeFor(int height) const {
  const double cell_units = cell_ascent_ + cell_descent_;
  const double scale = height >= 0 ? height / cell_units : -double(height) / units_per_em_;
  return {cell_units * scale, units_per_em_ * scale, cell_ascent_ * scale, scale};
}

}  // namespace yokudeki
