// The installer's folder on the user's PATH: added once, and taken away again so that what is
// left is exactly what was there, whatever else the user changed meanwhile.
#include <gtest/gtest.h>

#include <cwctype>
#include <string>

#include "setup/PathEntries.h"

namespace yokudeki {

namespace {

// Without regard to case, as Windows compares folders.
bool Same(std::wstring_view a, std::wstring_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (std::towupper(static_cast<wint_t>(a[i])) != std::towupper(static_cast<wint_t>(b[i]))) {
      return false;
    }
  }
  return true;
}

const std::wstring kOurs = L"C:\\Users\\hanako\\AppData\\Local\\Programs\\yokudeki";

TEST(PathEntriesTest, AddingThenRemovingGivesBackWhatWasThere) {
  const std::wstring long_path = std::wstring(4000, L'x');
  // Windows reads a ";" inside double quotes as part of the entry: a folder whose name holds one
  // goes in quotes, is found again quoted, and a quoted entry of the user's is never split.
  const std::wstring odd = L"C:\\Tools;Extra\\yokudeki";
  struct Case {
    const char* name;
    std::wstring before, entry, added;
  } cases[] = {
      {"empty", L"", kOurs, kOurs},
      {"one entry", L"C:\\tools", kOurs, L"C:\\tools;" + kOurs},
      {"ending in a separator", L"C:\\a;C:\\b;", kOurs, L"C:\\a;C:\\b;" + kOurs},
      {"an empty entry inside", L"C:\\a;;C:\\b", kOurs, L"C:\\a;;C:\\b;" + kOurs},
      {"4,000 characters", long_path, kOurs, long_path + L";" + kOurs},
      {"a folder with a ';', alone", L"", odd, L"\"" + odd + L"\""},
      {"a folder with a ';', after the user's", L"C:\\a", odd, L"C:\\a;\"" + odd + L"\""},
      {"a folder with a ';', after a quoted entry", L"\"D:\\x;y\";C:\\a", odd,
       L"\"D:\\x;y\";C:\\a;\"" + odd + L"\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::optional<PathWithEntry> added = WithEntry(c.before, c.entry, Same);
    ASSERT_TRUE(added);
    EXPECT_EQ(added->path, c.added);
    EXPECT_FALSE(WithEntry(added->path, c.entry, Same)) << "found again once added";
    EXPECT_EQ(WithoutEntry(added->path, c.entry, added->separator_added, Same), c.before);
  }
}

TEST(PathEntriesTest, TheUsersOwnEntryIsNeitherAddedAgainNorTakenAway) {
  // Already there, in another case: nothing is added, so nothing is to be taken away.
  EXPECT_FALSE(
      WithEntry(L"C:\\a;" + std::wstring(L"c:\\users\\HANAKO\\appdata\\local\\programs\\YOKUDEKI") +
                    L";D:\\b",
                kOurs, Same));
  // Removal takes the last entry of ours, the one added at the end, and leaves an earlier one.
  EXPECT_EQ(WithoutEntry(kOurs + L";C:\\a;" + kOurs, kOurs, true, Same), kOurs + L";C:\\a");
  EXPECT_FALSE(WithoutEntry(L"C:\\a;C:\\b", kOurs, true, Same));
}

TEST(PathEntriesTest, WhatTheUserChangedMeanwhileStays) {
  struct Case {
    const char* name;
    std::wstring now;
    bool separator_added;
    std::wstring after;
  } cases[] = {
      {"an entry added after ours", L"C:\\a;" + kOurs + L";D:\\later", true, L"C:\\a;D:\\later"},
      {"after ours, ours added after a ';'", L"C:\\a;" + kOurs + L";D:\\later", false,
       L"C:\\a;D:\\later"},
      {"everything before ours taken away", kOurs + L";D:\\later", true, L"D:\\later"},
      {"ours alone", kOurs, true, L""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(WithoutEntry(c.now, kOurs, c.separator_added, Same), c.after);
  }
}

TEST(PathEntriesTest, AQuotedEntryOfTheUsersIsOneEntry) {
  // The user's own quoted entry of our folder counts as ours being there, and a quoted entry
  // holding a ";" is left whole when ours goes.
  EXPECT_FALSE(WithEntry(L"C:\\a;\"" + kOurs + L"\"", kOurs, Same));
  EXPECT_EQ(WithoutEntry(L"\"D:\\x;y\";" + kOurs, kOurs, true, Same), L"\"D:\\x;y\"");
}

}  // namespace

}  // namespace yokudeki
