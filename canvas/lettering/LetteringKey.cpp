/*
 * Turns a lettering key into a row of strings and back. One walk over the key's numbers serves
 * both directions, printing them from a const key and parsing into a mutable one, so the order
 * cannot differ. The face goes first and the text last, and reading back rejects any row that does
 * not fit exactly.
 */
#include "canvas/lettering/LetteringKey.h"

#include <limits>
#include <type_traits>

#include "base/WholeNumber.h"

namespace yokudeki {

namespace {

constexpr std::int32_t kLargestSide = 1 << 20;

// Calls `visit` with every number of the key, in the order of its fields.
template <typename Key, typename Visit>
void EachNumber(Key& key, Visit visit) {
  auto& font = key.font;
  visit(font.Height), visit(font.Width), visit(font.Escapement), visit(font.Orientation);
  visit(font.Weight), visit(font.Italic), visit(font.Underline), visit(font.StrikeOut);
  visit(font.CharSet), visit(font.OutPrecision), visit(font.ClipPrecision);
  visit(font.Quality), visit(font.PitchAndFamily);
  visit(key.x), visit(key.y), visit(key.width), visit(key.height), visit(key.cells);
}

// The face and the text are kept whole in a field of any characters but NUL, which would end
// the face's name in the font record.
bool WithoutNul(std::string_view text) { return text.find('\0') == std::string_view::npos; }

// Leaves `number` untouched on failure; a value its type cannot hold is refused rather than
// wrapped, so 300 never becomes 44 in an eight-bit field.
template <typename Number>
bool Parse(const std::string& field, Number& number) {
  const std::optional<long long> whole = WholeNumber<long long>(field);
  if (!whole) return false;
  const long long value = *whole;
  if constexpr (std::is_same_v<Number, bool>) {
    if (value != 0 && value != 1) return false;
  } else if (value < std::numeric_limits<Number>::min() ||
             value > std::numeric_limits<Number>::max()) {
    return false;
  }
  number = static_cast<Number>(value);
  return true;
}

}  // namespace

std::optional<std::vector<std::string>> KeyFields(const LetteringKey& key) {
  std::vector<std::string> fields{key.font.Face()};
  EachNumber(key, [&fields](auto number) { fields.push_back(std::to_string(+number)); });
  fields.push_back(key.text);
  if (!WithoutNul(fields.front()) || !WithoutNul(fields.back())) return std::nullopt;
  return fields;
}

std::optional<LetteringKey> KeyFromFields(std::span<const std::string> fields) {
  LetteringKey key;
  std::size_t next = 0;
  if (fields.empty()) return std::nullopt;
  key.font.SetFace(fields[next++]);
  // A name the font record does not give back unchanged would make a different key.
  if (key.font.Face() != fields[0]) return std::nullopt;
  bool whole = true;
  EachNumber(key, [&](auto& number) {
    // Once one field fails, the short circuit stops both reading and advancing.
    whole = whole && next < fields.size() && Parse(fields[next++], number);
  });
  // One face and 18 numbers leave `next` at 19, so exactly 20 fields pass.
  if (!whole || next + 1 != fields.size()) return std::nullopt;
  key.text = fields[next];
  if (key.width < 0 || key.width > kLargestSide || key.height < 0 || key.height > kLargestSide) {
    return std::nullopt;
  }
  return key;
}

}  // namespace yokudeki
