#include "Quote.h"

#include <gtest/gtest.h>

#include <string>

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

}  // namespace
