#include <gtest/gtest.h>

#include <string>

#include "base/Quote.h"

namespace yokudeki {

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
      // Characters that act on what follows without showing: a C1 line break, and the
      // bidirectional controls that can make "gpj.exe" read as "exe.jpg".
      {"a\u0085b", "'a\\xC2\\x85b'"},
      {"\u202Egpj.exe", "'\\xE2\\x80\\xAEgpj.exe'"},
      {"x\u202Ay\u202Cz", "'x\\xE2\\x80\\xAAy\\xE2\\x80\\xACz'"},
      {"\u2066\u2069", "'\\xE2\\x81\\xA6\\xE2\\x81\\xA9'"},
      {"\u200F\u061C", "'\\xE2\\x80\\x8F\\xD8\\x9C'"},
      {"\u2028\u2029\uFEFF", "'\\xE2\\x80\\xA8\\xE2\\x80\\xA9\\xEF\\xBB\\xBF'"},
      {"\u00A0\u2065\u202F", "'\u00A0\u2065\u202F'"},  // their neighbours show as they are
      {"C:\\nonexistent\\x.png", "'C:" + backslash + "nonexistent" + backslash + "x.png'"},
      {std::string(201, 'a'), "'" + std::string(200, 'a') + "...'"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Quoted(c.text), c.shown) << c.text;
    EXPECT_EQ(Escaped(c.text), c.shown.substr(1, c.shown.size() - 2)) << c.text;
  }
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

}  // namespace yokudeki
