#pragma once

#include <string_view>

namespace yokudeki {

// Everything the figures write, in the canvas's face.
inline constexpr std::string_view kPraiseFirstColumn = "よくでき";   // the right-hand column
inline constexpr std::string_view kPraiseSecondColumn = "ました！";  // the left-hand column
inline constexpr std::string_view kCrownPrompt = "冠をクリック";     // click the crown
inline constexpr std::string_view kBlossomPrompt = "桜をクリック";   // click the cherry blossom
inline constexpr std::string_view kFlowerPrompt = "花○をクリック";   // click the flower circle

}  // namespace yokudeki
