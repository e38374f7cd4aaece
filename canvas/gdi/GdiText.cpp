// Text on Windows: GDI finds, shapes and draws the faces. What is left to us is choosing a face
// that is really installed, since GDI quietly draws a missing face with whatever it likes.

#include "GdiText.h"  // first: it orders our headers and <windows.h>

#include <algorithm>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>

#include "TextWarnings.h"
#include "Unicode.h"

namespace {

std::mutex text_mutex;
std::map<std::wstring, std::wstring> chosen_faces;  // asked for, without "@" -> drawn with

int CALLBACK CountFace(const LOGFONTW*, const TEXTMETRICW*, DWORD, LPARAM count) {
  ++*reinterpret_cast<int*>(count);
  return 0;  // one is enough
}

bool Installed(HDC dc, const std::wstring& face) {
  LOGFONTW wanted{};
  wanted.lfCharSet = DEFAULT_CHARSET;
  face.copy(wanted.lfFaceName, LF_FACESIZE - 1);
  int count = 0;
  EnumFontFamiliesExW(dc, &wanted, CountFace, reinterpret_cast<LPARAM>(&count), 0);
  return count > 0;
}

int CALLBACK FirstJapaneseFace(const LOGFONTW* font, const TEXTMETRICW*, DWORD type, LPARAM found) {
  if (font->lfFaceName[0] == L'@' || !(type & TRUETYPE_FONTTYPE)) return 1;
  *reinterpret_cast<std::wstring*>(found) = font->lfFaceName;
  return 0;
}

// The face that draws `face` here: itself where it is installed, else the first installed of
// the Japanese gothic faces every Windows 10 and 11 has or may have, else any face for
// Japanese.
std::optional<std::wstring> Choose(const std::wstring& face, std::wstring& fallback) {
  HDC dc = CreateCompatibleDC(nullptr);
  std::optional<std::wstring> chosen;
  if (Installed(dc, face)) {
    chosen = face;
  } else {
    for (const wchar_t* candidate : {L"Yu Gothic", L"Meiryo", L"ＭＳ ゴシック", L"MS UI Gothic"}) {
      if (Installed(dc, candidate)) {
        fallback = candidate;
        break;
      }
    }
    if (fallback.empty()) {
      LOGFONTW japanese{};
      japanese.lfCharSet = SHIFTJIS_CHARSET;
      EnumFontFamiliesExW(dc, &japanese, FirstJapaneseFace, reinterpret_cast<LPARAM>(&fallback), 0);
    }
  }
  DeleteDC(dc);
  return chosen;
}

// The face to draw `face` with, found once per face name.
std::wstring FaceFor(const std::wstring& face) {
  std::optional<TextWarning> warning;
  std::wstring drawn;
  {
    std::lock_guard lock(text_mutex);
    if (auto known = chosen_faces.find(face); known != chosen_faces.end()) return known->second;
    std::wstring fallback;
    if (Choose(face, fallback)) {
      drawn = face;
    } else if (!fallback.empty()) {
      drawn = fallback;
      warning = TextWarning{.kind = TextWarning::Kind::kSubstitutedFace,
                            .family = ToUtf8(fallback),
                            .asked = ToUtf8(face)};
    } else {
      drawn = face;  // GDI draws it with what it has
      warning = TextWarning{.kind = TextWarning::Kind::kNoJapaneseFace, .family = ToUtf8(face)};
    }
    chosen_faces.emplace(face, drawn);
  }
  if (warning) WarnOnce(*warning);
  return drawn;
}

}  // namespace

void SetTextCacheFolder(std::string, std::string) {}

void SaveTextCaches() {}

HFONT CreateGdiFont(const LogFont& record) {
  std::wstring face = ToUtf16(record.Face());
  const bool vertical = face.starts_with(L'@');
  if (vertical) face.erase(0, 1);
  face = (vertical ? L"@" : L"") + FaceFor(face);

  LOGFONTW font{};
  font.lfHeight = record.Height;
  font.lfWidth = record.Width;
  font.lfEscapement = record.Escapement;
  font.lfOrientation = record.Orientation;
  font.lfWeight = record.Weight;
  font.lfItalic = record.Italic;
  font.lfUnderline = record.Underline;
  font.lfStrikeOut = record.StrikeOut;
  font.lfCharSet = record.CharSet;
  font.lfOutPrecision = record.OutPrecision;
  font.lfClipPrecision = record.ClipPrecision;
  font.lfQuality = record.Quality == DEFAULT_QUALITY ? NONANTIALIASED_QUALITY : record.Quality;
  font.lfPitchAndFamily = record.PitchAndFamily;
  face.copy(font.lfFaceName, LF_FACESIZE - 1);
  return CreateFontIndirectW(&font);
}
