#pragma once

// Everything one TextOut's lettering depends on: the font record, the text, where it starts,
// the picture's size and whether the cells are filled. The lettering cache finds what an
// earlier run drew by it.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "canvas/Font.h"

namespace yokudeki {

struct LetteringKey {
  LogFont font;
  std::string text;
  std::int32_t x = 0, y = 0;
  std::int32_t width = 0, height = 0;  // the picture's
  bool cells = false;
  bool operator==(const LetteringKey&) const = default;
};

// The key as the fields of a cache record, and the key such fields hold: both go through one
// list of its members, so that a member added to either cannot shift the other. No fields
// where the face or the text holds a NUL.
std::optional<std::vector<std::string>> KeyFields(const LetteringKey& key);
// Nullopt for fields that no key gives, or whose picture is larger than 2^20 pixels a side.
std::optional<LetteringKey> KeyFromFields(std::span<const std::string> fields);

}  // namespace yokudeki
