#pragma once

// Finding a face with fontconfig: which font files could draw a text for a face name.

#include <string>
#include <string_view>
#include <vector>

namespace yokudeki {

// A face inside a font file, as fontconfig names it.
struct FaceFile {
  std::string path;
  int index = 0;  // the face's number inside the file
  std::string family;
};

// The faces that could draw `code_points` for the family `family`, in the order to try them.
// First those that have every character: the family itself, then the Japanese gothic faces
// that stand in for one this system lacks (proportional ones first, as the default face is),
// then any face fontconfig offers for Japanese. Then, for a system with no such face, the
// others, fewest missing characters first.
struct FaceCandidates {
  std::vector<FaceFile> covering;
  std::vector<FaceFile> partial;
};
FaceCandidates FindFaces(const std::string& family, const std::u32string& code_points);

// The code points of UTF-8 text; a byte that starts no valid sequence is skipped.
std::u32string DecodeUtf8(std::string_view text);

}  // namespace yokudeki
