#include <gtest/gtest.h>

#include <string>

#include "Quote.h"

namespace {

TEST(QuoteTest, NamesShowAsTheyAreButWhatATerminalWouldActOn) {
#ifdef _WIN32
  const std::string backslash = "\\";
#else
  const std::string backslash = "\\x5C";
#endif
  struct Case {
    std::string text, shown;
  } cases[] = {
      {"picture.png", "'picture.png'"},
      {"", "''"},
      {"絵.png", "'絵.png'"},
      {"it's", "'it\\x27s'"},
      {"a\x1b[2Jb\n", "'a\\x1B[2Jb\\x0A'"},
      {"\xff\xfe", "'\\xFF\\xFE'"},
      {"\xe7\xb5", "'\\xE7\\xB5'"},  // a character cut short
      {"C:\\nonexistent\\x.png", "'C:" + backslash + "nonexistent" + backslash + "x.png'"},
      {std::string(201, 'a'), "'" + std::string(200, 'a') + "...'"},
  };
  for (const Case& c : cases) EXPECT_EQ(Quoted(c.text), c.shown) << c.text;
}

#ifdef _WIN32
TEST(QuoteTest, WindowsPathsReadAsWindowsWritesThem) {
  struct Case {
    std::string path, shown;
  } cases[] = {
      {"C:\\Users\\花子\\Pictures\\ごほうび.png", "'C:\\Users\\花子\\Pictures\\ごほうび.png'"},
      {"\\\\server\\share\\a b.png", "'\\\\server\\share\\a b.png'"},
      {"\\\\?\\C:\\long\\", "'\\\\?\\C:\\long\\'"},
      {"D:relative\\x.png", "'D:relative\\x.png'"},
      {"C:\\tab\there", "'C:\\tab\\x09here'"},  // a control character stays escaped
      {"C:\\it's.png", "'C:\\it\\x27s.png'"},
  };
  for (const Case& c : cases) EXPECT_EQ(Quoted(c.path), c.shown) << c.path;
}
#endif

}  // namespace
