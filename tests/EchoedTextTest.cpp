// What the program's messages echo from outside, a font's family name among them, reaches the
// terminal escaped: no colours, no window titles, no forged lines, nothing read backwards.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "tests/ProgramRun.h"
#include "tests/TestSupport.h"

namespace yokudeki {

namespace {

namespace fs = std::filesystem;

using EchoedTextTest = ScratchFolderTest;

// True when `text` holds nothing a terminal acts on or shows other than as it reads: no control
// but the line breaks that end its lines, and none of the characters that reorder or break a
// line without showing themselves.
bool Inert(const std::string& text) {
  for (std::size_t at = 0; at < text.size(); ++at) {
    const auto byte = static_cast<unsigned char>(text[at]);
    if ((byte < 0x20 && byte != '\n') || byte == 0x7F) return false;
  }
  for (const char* hidden : {"\u202E", "\u2028", "\u2029", "\uFEFF", "\u0085"}) {
    if (text.find(hidden) != std::string::npos) return false;
  }
  return true;
}

TEST_F(EchoedTextTest, AFontsFamilyNameIsEscapedInTheWarning) {
  // The only font there is: no Japanese, and a family name meant for the terminal.
  const std::string family =
      "Evil\x1b[31mred\x1b]0;title\a\nyokudeki: fake line\u202E\u2028\u2029\uFEFF\u0085x";
  const fs::path fonts = folder_ / "fonts";
  fs::create_directory(fonts);
  const std::string make = "/usr/bin/python3 '" YOKUDEKI_SOURCE_DIR "/tests/MakeFont.py' '" +
                           (fonts / "evil.ttf").string() + "' \"$FAMILY\"";
  ASSERT_EQ(setenv("FAMILY", family.c_str(), 1), 0);
  ASSERT_EQ(std::system(make.c_str()), 0);
  unsetenv("FAMILY");
  std::ofstream(folder_ / "fonts.conf")
      << "<?xml version=\"1.0\"?><fontconfig><dir>" << fonts.string() << "</dir><cachedir>"
      << (folder_ / "fc").string() << "</cachedir></fontconfig>\n";

  const ProgramRun run = RunProgram("--seed 0 -o " + (folder_ / "p.png").string(),
                                    "FONTCONFIG_FILE=" + (folder_ / "fonts.conf").string() +
                                        " XDG_CACHE_HOME=" + (folder_ / "cache").string());
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_TRUE(Inert(run.err)) << run.err;
  EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
  EXPECT_NE(run.err.find("\"Evil\\x1B[31mred\\x1B]0;title\\x07\\x0Ayokudeki: fake line\\xE2\\x80"
                         "\\xAE"),
            std::string::npos)
      << run.err;
}

TEST_F(EchoedTextTest, TheDisplaysNameIsEscaped) {
  const char* saved = std::getenv("DISPLAY");
  const std::string kept = saved ? saved : "";
  ASSERT_EQ(setenv("DISPLAY", "\x1b]0;x\a\u202E\u2028:99", 1), 0);
  const ProgramRun run = RunProgram("");
  saved ? setenv("DISPLAY", kept.c_str(), 1) : unsetenv("DISPLAY");
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_TRUE(Inert(run.err)) << run.err;
  EXPECT_NE(run.err.find("cannot open display"), std::string::npos) << run.err;
}

}  // namespace

}  // namespace yokudeki
