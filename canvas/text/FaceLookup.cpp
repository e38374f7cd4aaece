/*
 * Asks fontconfig for font files and orders them by how much of a text they can draw. FindFaces
 * turns the code points into a character set, gathers the faces that lack none of it from several
 * queries in order of preference, then ranks one general list by the number of characters lacking.
 * Missing does the counting, and FileOf copies out what the caller needs, because the patterns and
 * their strings go when the owning pointers release them. One face may turn up more than once,
 * within a list or in both.
 */
#include "canvas/text/FaceLookup.h"

#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <iterator>
#include <memory>
#include <optional>
#include <utility>

namespace yokudeki {

namespace {

constexpr const char* kJapaneseFamilies[] = {
    "IPAPGothic",       "IPAexGothic", "VL PGothic",
    "Noto Sans CJK JP", "IPAGothic",   "Droid Sans Fallback",
};

// The release function is part of the type, so the deleter holds no state and each pointer type
// below frees with its own fontconfig call.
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

std::optional<FaceFile> FileOf(FcPattern* font) {
  FcChar8* path = nullptr;
  if (FcPatternGetString(font, FC_FILE, 0, &path) != FcResultMatch) return std::nullopt;
  // The path stands in for the family until a name is found, and index stays 0 when the pattern
  // has none.
  FaceFile file{reinterpret_cast<const char*>(path), 0, reinterpret_cast<const char*>(path)};
  FcPatternGetInteger(font, FC_INDEX, 0, &file.index);
  FcChar8* family = nullptr;
  if (FcPatternGetString(font, FC_FAMILY, 0, &family) == FcResultMatch) {
    file.family = reinterpret_cast<const char*>(family);
  }
  return file;
}

// How many of the needed characters the font lacks; -1 when fontconfig does not know.
int Missing(FcPattern* font, const FcCharSet* need) {
  FcCharSet* charset = nullptr;
  if (FcPatternGetCharSet(font, FC_CHARSET, 0, &charset) != FcResultMatch) return -1;
  return static_cast<int>(FcCharSetSubtractCount(need, charset));
}

void AddCovering(FcFontSet* fonts, const FcCharSet* need, std::vector<FaceFile>& out) {
  for (int i = 0; fonts && i < fonts->nfont; ++i) {
    if (Missing(fonts->fonts[i], need) != 0) continue;
    if (auto file = FileOf(fonts->fonts[i])) out.push_back(*file);
  }
}

// Both substitutions change the caller's pattern and must come before the sort. FcTrue trims fonts
// that add no characters to those ranked ahead of them.
FontSetPtr Sorted(FcPattern* pattern) {
  FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result;
  return FontSetPtr(FcFontSort(nullptr, pattern, FcTrue, nullptr, &result));
}

}  // namespace

FaceCandidates FindFaces(const std::string& family, const std::u32string& code_points) {
  // The configuration and the caches are read on the first call only.
  FcInit();
  CharSetPtr need(FcCharSetCreate());
  // Being a set, it counts a character repeated in the text once.
  for (char32_t c : code_points) FcCharSetAddChar(need.get(), c);
  FaceCandidates candidates;

  // Listing takes a family by its exact name (any case or spacing), where matching would hand
  // back some font for any name at all.
  std::vector<std::string> families{family};
  families.insert(families.end(), std::begin(kJapaneseFamilies), std::end(kJapaneseFamilies));
  for (const std::string& name : families) {
    PatternPtr pattern(FcPatternCreate());
    FcPatternAddString(pattern.get(), FC_FAMILY, reinterpret_cast<const FcChar8*>(name.c_str()));
    // Only the properties named here come back. Without FC_CHARSET, Missing would return -1 and
    // AddCovering would pass over every font.
    ObjectSetPtr objects(FcObjectSetBuild(FC_FILE, FC_INDEX, FC_FAMILY, FC_CHARSET, nullptr));
    FontSetPtr fonts(FcFontList(nullptr, pattern.get(), objects.get()));
    AddCovering(fonts.get(), need.get(), candidates.covering);
  }
  PatternPtr japanese(FcNameParse(reinterpret_cast<const FcChar8*>(":lang=ja")));
  FcPatternAddCharSet(japanese.get(), FC_CHARSET, need.get());
  AddCovering(Sorted(japanese.get()).get(), need.get(), candidates.covering);

  // The rest in fontconfig's order for the family, then by what they lack.
  PatternPtr any(FcPatternCreate());
  FcPatternAddString(any.get(), FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
  FcPatternAddCharSet(any.get(), FC_CHARSET, need.get());
  FontSetPtr sorted = Sorted(any.get());
  std::vector<std::pair<int, FaceFile>> partial;
  for (int i = 0; sorted && i < sorted->nfont; ++i) {
    const int missing = Missing(sorted->fonts[i], need.get());
    if (missing < 0) continue;
    if (auto file = FileOf(sorted->fonts[i])) partial.emplace_back(missing, *file);
  }
  // Stable, so ties keep fontconfig's order: A lacking 2, B lacking 0 and C lacking 2 come out as
  // B, A, C.
  std::stable_sort(partial.begin(), partial.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  for (auto& [missing, file] : partial) candidates.partial.push_back(std::move(file));
  return candidates;
}

std::u32string DecodeUtf8(std::string_view text) {
  std::u32string code_points;
  const auto* bytes = reinterpret_cast<const FcChar8*>(text.data());
  int left = static_cast<int>(text.size());
  while (left > 0) {
    FcChar32 code_point;
    int used = FcUtf8ToUcs4(bytes, &code_point, left);
    // Stepping on by a single byte finds the next valid start: the bytes 41 80 42 in hex give A
    // and B.
    if (used <= 0) {
      used = 1;
    } else {
      code_points.push_back(code_point);
    }
    bytes += used;
    left -= used;
  }
  return code_points;
}

}  // namespace yokudeki
