// The help laid out for a box with a proportional font, where columns cannot line up.
#include <gtest/gtest.h>

#include <string>

#include "platform/BoxLayout.h"

namespace yokudeki {

namespace {

// The layout has to tell wrapping from structure. The transparency and the timeout texts both have
// a line ending in a colon, but a list is kept only where labelled entries such as auto and shaped
// follow.
TEST(BoxLayoutTest, OptionsStandAboveTheirDescriptionsOnOneLineEach) {
  // With its indent --transparency=MODE takes 25 characters and the descriptions start after 26,
  // so a single space parts the two, where shorter options leave several. List entries stand two
  // spaces deeper than the description's four.
  struct Case {
    const char* name;
    std::string text, laid_out;
  } cases[] = {
      {"a description wrapped over three lines",
       "  -o, --output=FILE       draw the picture once and save it as a PNG (white is\n"
       "                          transparent); no window needed; - writes it to\n"
       "                          standard output\n",
       "-o, --output=FILE\n"
       "    draw the picture once and save it as a PNG (white is transparent); no window "
       "needed; - writes it to standard output\n"},
      {"an option that fills its column",
       "      --transparency=MODE how the desktop shows through the white:\n"
       "                          auto (default): alpha where desktop composition is\n"
       "                            on (always, from Windows 8), else keyed;\n"
       "                          shaped: the same as auto;\n"
       "  -t, --timeout=SECONDS   close the picture\n",
       "--transparency=MODE\n"
       "    how the desktop shows through the white:\n"
       "      auto (default): alpha where desktop composition is on (always, from Windows 8), "
       "else keyed;\n"
       "      shaped: the same as auto;\n"
       "-t, --timeout=SECONDS\n"
       "    close the picture\n"},
      {"Japanese, joined without spaces",
       "  -o, --output=FILE       絵を一度だけ描いて PNG で保存する（白は透明）。\n"
       "                          ウィンドウもディスプレイも使わない。\n"
       "                          FILE が - なら標準出力に書き出す\n",
       "-o, --output=FILE\n"
       "    絵を一度だけ描いて PNG で保存する（白は透明）。ウィンドウもディスプレイも使わない。"
       "FILE が - なら標準出力に書き出す\n"},
      {"a colon at the end of a line that lists nothing",
       "  -t, --timeout=SECONDS   close it after SECONDS (more than 0), as a click would:\n"
       "                          the exit status is 0 either way\n",
       "-t, --timeout=SECONDS\n"
       "    close it after SECONDS (more than 0), as a click would: the exit status is 0 either "
       "way\n"},
      {"paragraphs wrapped at 80 columns, in either language",
       "Shows a reward picture: a laurel crown, a cherry blossom or a flower mark with\n"
       "the praise, standing on the desktop. A click anywhere on it closes it, wherever\n"
       "it is.\n\n"
       "ごほうびの絵を表示します。月桂冠、桜、花丸のいずれかに「よくできました」の\n"
       "文字が添えられます。\n",
       "Shows a reward picture: a laurel crown, a cherry blossom or a flower mark with the "
       "praise, standing on the desktop. A click anywhere on it closes it, wherever it is.\n\n"
       "ごほうびの絵を表示します。月桂冠、桜、花丸のいずれかに「よくできました」の文字が添えら"
       "れます。\n"},
      {"other lines as they are",
       "yokudeki 2.1.1.1\nCopyright (C) 2026 yokudeki developers\n\n  indented\n",
       "yokudeki 2.1.1.1\nCopyright (C) 2026 yokudeki developers\n\n  indented\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(LaidOutForABox(c.text), c.laid_out) << c.name;
}

// A width as a terminal's columns: two for a Japanese character, one for any other.
int ColumnsOf(std::string_view text) {
  // The first byte of a three-byte character counts two and the bytes after it count nothing, so
  // the nine bytes of three Japanese characters give 6.
  int columns = 0;
  for (const char byte : text) {
    // Where char is signed, a byte such as 0xE4 is negative and would pass for ASCII, so the
    // comparison is made on the unsigned value.
    const auto value = static_cast<unsigned char>(byte);
    if (value < 0x80)
      columns += 1;
    else if (value >= 0xE0)
      columns += 2;
  }
  return columns;
}

// A line may fill the width exactly: four spaces and "draw the picture" make 20.
TEST(BoxLayoutTest, LongLinesBreakWhereTheyMayAndGoOnUnderTheirIndent) {
  // At width 16 there is room for 明, since 2 + 7 × 2 = 16, but ） would then begin the next line,
  // so 明 moves down with it. Likewise （ would just fit in a width of 8, and goes down to the text
  // it opens. An indent of 6 in a width of 4 leaves no room, so each line takes one character and
  // the wrapping still ends.
  struct Case {
    const char* name;
    int width;
    std::string text, wrapped;
  } cases[] = {
      {"a description under its option", 20,
       "-o, --output=FILE\n    draw the picture once and save it\nnext",
       "-o, --output=FILE\n    draw the picture\n    once and save it\nnext"},
      {"spaces at the break go", 10, "aaaa   bbbb cc", "aaaa\nbbbb cc"},
      {"a listed part keeps its deeper indent", 16, "      auto (default): alpha",
       "      auto\n      (default):\n      alpha"},
      {"a word longer than the line is broken", 6, "  abcdefghij", "  abcd\n  efgh\n  ij"},
      {"Japanese breaks between characters", 12, "    絵を一度だけ描く",
       "    絵を一度\n    だけ描く"},
      {"never before a closing mark", 16, "  保存（白は透明）。", "  保存（白は透\n  明）。"},
      {"never after an opening bracket", 8, "  保存（白は", "  保存\n  （白は"},
      {"lines that fit, and empty ones, stay", 10, "short\n\n  also\n", "short\n\n  also\n"},
      {"an indent as wide as the line still moves on", 4, "      ab", "      a\n      b"},
  };
  for (const Case& c : cases) {
    // The width is in the unit of the measuring function passed in, here columns, so the expected
    // breaks depend on no font.
    EXPECT_EQ(WrappedToWidth(c.text, c.width, ColumnsOf), c.wrapped) << c.name;
  }
}

}  // namespace

}  // namespace yokudeki
