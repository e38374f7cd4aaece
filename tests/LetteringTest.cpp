#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "canvas/lettering/Lettering.h"

namespace yokudeki {

namespace {

// A plane of marks from rows of text: '.' nothing, 'c' the cell mark, 'g' the glyph mark.
std::vector<std::uint8_t> Plane(const std::vector<std::string>& rows) {
  std::vector<std::uint8_t> marks;
  for (const std::string& row : rows) {
    for (char pixel : row) marks.push_back(pixel == 'c' ? 1 : pixel == 'g' ? 2 : 0);
  }
  return marks;
}

TEST(LetteringTest, RunsOfEachMarkAreFoundWhereverTheyLie) {
  struct Case {
    const char* name;
    std::vector<std::string> rows;
    std::vector<Span> cells, glyphs;
  } cases[] = {
      {"nothing drawn", {"..........", ".........."}, {}, {}},
      {"runs touching both ends of a row",
       {"g........g", "gggggggggg"},
       {},
       {{0, 0, 1}, {0, 9, 10}, {1, 0, 10}}},
      // Rows of 19: runs in the eight-pixel blocks passed over whole and in the rest.
      {"a run across two blocks and one in the tail",
       {"......ggggg......gg", "..................."},
       {},
       {{0, 6, 11}, {0, 17, 19}}},
      {"cells and glyphs side by side",
       {"ccggcc...", "...cgc..."},
       {{0, 0, 2}, {0, 4, 6}, {1, 3, 4}, {1, 5, 6}},
       {{0, 2, 4}, {1, 4, 5}}},
      {"a single mark in the last pixel of the last row", {"....", "...c"}, {{1, 3, 4}}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<std::uint8_t> marks = Plane(c.rows);
    const int width = static_cast<int>(c.rows.front().size());
    const Lettering lettering =
        LetteringOf(marks.data(), width, static_cast<int>(c.rows.size()), 1, 2);
    EXPECT_EQ(lettering.cells, c.cells);
    EXPECT_EQ(lettering.glyphs, c.glyphs);
  }
}

}  // namespace

}  // namespace yokudeki
