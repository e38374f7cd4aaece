// The help laid out for a box with a proportional font, where columns cannot line up.
#include <gtest/gtest.h>

#include <string>

#include "platform/BoxLayout.h"

namespace yokudeki {

namespace {

TEST(BoxLayoutTest, OptionsStandAboveTheirDescriptionsOnOneLineEach) {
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

}  // namespace

}  // namespace yokudeki
