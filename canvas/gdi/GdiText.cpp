#include "canvas/gdi/GdiText.h"  // first: it orders our headers and <windows.h>

#include <algorithm>
#include <iterator>
#include <optional>
#include <string>

#include "base/windows/Unicode.h"

namespace yokudeki {

namespace {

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

// True when `face` has a glyph of its own for every character of a sample of Japanese text
// (hiragana, katakana, kanji and the full-width marks): the system's fallback to another face is
// then not needed, nor (where no face has them) of any help. The canvas draws whatever text it
// is given; what the program writes is its own business.
bool DrawsJapanese(HDC dc, const std::wstring& face) {
  LOGFONTW wanted{};
  wanted.lfHeight = -16;
  wanted.lfCharSet = DEFAULT_CHARSET;
  face.copy(wanted.lfFaceName, LF_FACESIZE - 1);
  const HFONT font = CreateFontIndirectW(&wanted);
  if (!font) return false;
  const HGDIOBJ previous = SelectObject(dc, font);
  constexpr wchar_t kSample[] = L"あいうアイウ日本語、。！";
  constexpr int kLength = static_cast<int>(std::size(kSample)) - 1;
  WORD glyphs[kLength];
  const bool all =
      GetGlyphIndicesW(dc, kSample, kLength, glyphs, GGI_MARK_NONEXISTING_GLYPHS) == kLength &&
      std::none_of(std::begin(glyphs), std::end(glyphs), [](WORD g) { return g == 0xFFFF; });
  SelectObject(dc, previous);
  DeleteObject(font);
  return all;
}

// The face that draws `face` here: itself where it is installed and can draw Japanese, else
// the first installed of the Japanese gothic faces every Windows 10 and 11 has or may have (the
// face asked for is an optional feature of an English Windows), else any face for Japanese
// that can; nullopt where none can.
std::optional<std::wstring> Choose(const std::wstring& face) {
  HDC dc = CreateCompatibleDC(nullptr);
  std::optional<std::wstring> chosen;
  for (const std::wstring& candidate :
       {face, std::wstring(L"Yu Gothic"), std::wstring(L"Meiryo"), std::wstring(L"ＭＳ ゴシック"),
        std::wstring(L"MS UI Gothic")}) {
    if (Installed(dc, candidate) && DrawsJapanese(dc, candidate)) {
      chosen = candidate;
      break;
    }
  }
  if (!chosen) {
    std::wstring japanese_face;
    LOGFONTW japanese{};
    japanese.lfCharSet = SHIFTJIS_CHARSET;
    EnumFontFamiliesExW(dc, &japanese, FirstJapaneseFace, reinterpret_cast<LPARAM>(&japanese_face),
                        0);
    if (!japanese_face.empty() && DrawsJapanese(dc, japanese_face)) chosen = japanese_face;
  }
  DeleteDC(dc);
  return chosen;
}

}  // namespace

TextDrawing::TextDrawing(TextSettings settings)
    : platform_(std::make_unique<PlatformText>(std::move(settings))) {}

TextDrawing::~TextDrawing() = default;

// GDI keeps no cache of ours.
void TextDrawing::SaveCaches() {}

// Another face standing in is no news to the user; Japanese that no face can draw is.
std::wstring PlatformText::FaceFor(const std::wstring& face) {
  if (auto known = chosen_faces_.find(face); known != chosen_faces_.end()) return known->second;
  std::optional<std::wstring> chosen = Choose(face);
  if (!chosen) {
    warnings_.Send({.kind = TextWarning::Kind::kNoJapaneseFace, .family = ToUtf8(face)});
  }
  // Without a face that can, GDI draws it with what it has.
  return chosen_faces_.emplace(face, chosen.value_or(face)).first->second;
}

HFONT PlatformText::MakeFont(const LogFont& record) {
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

}  // namespace yokudeki
