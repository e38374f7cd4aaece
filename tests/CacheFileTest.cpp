// The text cache's file and the lettering in it: what it writes it reads back the same, it never
// writes what it would refuse to read, and a damaged part is never used.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "canvas/lettering/CacheFile.h"
#include "canvas/lettering/LetteringKey.h"
#include "canvas/lettering/TextCache.h"

namespace yokudeki {

namespace {

constexpr char kFont[] = "/usr/share/fonts/opentype/ipafont-gothic/ipagp.ttf";

// Both the text and x follow from n, so keys of different numbers never match.
LetteringKey KeyOf(int n) {
  LetteringKey key;
  key.font.SetFace("ＭＳ Ｐゴシック");
  key.text = "text " + std::to_string(n);
  key.x = n;
  key.width = key.height = 450;
  return key;
}

// Lettering of `spans` spans, one to a row where the rows allow.
Lettering Many(int spans) {
  Lettering lettering;
  // Rows repeat after 450: span 451 falls on row 1 again, from 3 to 4, where span 1 ran from 1 to
  // 2.
  for (int i = 0; i < spans; ++i) lettering.glyphs.push_back({i % 450, i % 7, i % 7 + 1});
  lettering.cells.push_back({0, 0, 450});
  return lettering;
}

TEST(CacheFileTest, WhatItWritesItReadsBackAndNeverMoreThanItWouldRead) {
  TextCache cache;
  cache.BeforeDrawing();
  cache.RememberLettering(KeyOf(0), kFont, Many(3));
  std::optional<std::string> bytes = cache.TakeChanges();
  ASSERT_TRUE(bytes);
  TextCache read(bytes);
  ASSERT_NE(read.FindLettering(KeyOf(0)), nullptr);
  EXPECT_EQ(*read.FindLettering(KeyOf(0)), Many(3));
  EXPECT_EQ(read.FindLettering(KeyOf(1)), nullptr);

  // Records of half a megabyte each, far more than the file may hold: the newest that fit are
  // written, and read back.
  constexpr int kSpans = 500'000 / 12;
  // The spans of one record take 41,666 × 12 = 499,992 bytes, so forty records come to about 20
  // million.
  for (int n = 1; n <= 40; ++n) cache.RememberLettering(KeyOf(n), kFont, Many(kSpans));
  cache.RememberFace("F", {kFont, 0, "IPAPGothic"});
  bytes = cache.TakeChanges();
  ASSERT_TRUE(bytes);
  EXPECT_LE(bytes->size(), TextCache::kLargestFile);
  // The slack of 600,000 is a little more than one record, so the file must be filled until the
  // next record no longer fits.
  EXPECT_GT(bytes->size(), TextCache::kLargestFile - 600'000);
  TextCache full(bytes);
  EXPECT_NE(full.FindLettering(KeyOf(40)), nullptr);
  EXPECT_EQ(full.FindLettering(KeyOf(1)), nullptr);
  EXPECT_TRUE(full.FindFace("F")) << "the faces are always kept";
}

TEST(CacheFileTest, EveryMemberOfTheKeyTellsKeysApartAndComesBack) {
  // Each a change of one member from the first: none may find the first's lettering.
  std::vector<LetteringKey> keys(1, KeyOf(0));
  // Copying the first key each time keeps the changes from adding up: a new key differs from the
  // first in one member, so a member left out of the comparison or of the file shows up here.
  auto changed = [&keys](auto change) {
    LetteringKey key = keys.front();
    change(key);
    keys.push_back(key);
  };
  changed([](LetteringKey& k) { k.font.SetFace("@ＭＳ Ｐゴシック"); });
  changed([](LetteringKey& k) { k.font.Height = -27; });
  changed([](LetteringKey& k) { k.font.Width = 1; });
  changed([](LetteringKey& k) { k.font.Escapement = 2700; });
  changed([](LetteringKey& k) { k.font.Orientation = 2700; });
  changed([](LetteringKey& k) { k.font.Weight = 700; });
  changed([](LetteringKey& k) { k.font.Italic = 1; });
  changed([](LetteringKey& k) { k.font.Underline = 1; });
  changed([](LetteringKey& k) { k.font.StrikeOut = 1; });
  changed([](LetteringKey& k) { k.font.CharSet = ANSI_CHARSET; });
  changed([](LetteringKey& k) { k.font.OutPrecision = 1; });
  changed([](LetteringKey& k) { k.font.ClipPrecision = 1; });
  changed([](LetteringKey& k) { k.font.Quality = 3; });
  changed([](LetteringKey& k) { k.font.PitchAndFamily = 2; });
  changed([](LetteringKey& k) { k.text = "text"; });
  // A negative place is a valid one, unlike the negative picture size refused in the next test.
  changed([](LetteringKey& k) { k.x = -1; });
  changed([](LetteringKey& k) { k.y = 423; });
  changed([](LetteringKey& k) { k.width = 900; });
  changed([](LetteringKey& k) { k.height = 900; });
  changed([](LetteringKey& k) { k.cells = true; });
  TextCache cache;
  cache.BeforeDrawing();
  for (std::size_t i = 0; i < keys.size(); ++i) {
    Lettering lettering;
    // The right edge carries the key's index plus one, so a lookup that lands on another key's
    // lettering gives the wrong number.
    lettering.glyphs.push_back({0, 0, static_cast<std::int32_t>(i + 1)});
    cache.RememberLettering(keys[i], kFont, lettering);
  }
  const TextCache read(cache.TakeChanges());
  for (std::size_t i = 0; i < keys.size(); ++i) {
    // Index 0 is the unchanged key, 1 the changed face, 2 the height, and so on down the changes
    // above.
    SCOPED_TRACE(i);
    const std::optional<std::vector<std::string>> fields = KeyFields(keys[i]);
    ASSERT_TRUE(fields);
    EXPECT_EQ(KeyFromFields(*fields), keys[i]);
    const Lettering* found = read.FindLettering(keys[i]);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->glyphs.front().right, static_cast<std::int32_t>(i + 1));
  }
}

TEST(CacheFileTest, FieldsThatNoKeyGivesAreNoKey) {
  const std::vector<std::string> good = *KeyFields(KeyOf(0));
  // The unaltered fields have to pass first, or the refusals below would prove nothing about the
  // one field changed.
  ASSERT_TRUE(KeyFromFields(good));
  // Cut down to 32 bits, 4294967296 would become 0, and so would 256 in a byte; both must be
  // refused, not wrapped.
  struct Case {
    const char* what;
    std::size_t field;  // of `good`
    std::string value;
  } cases[] = {
      {"a face longer than the record holds", 0, std::string(40, 'F')},
      {"a height that is no number", 1, "12a"},
      {"a height beyond 32 bits", 1, "4294967296"},
      {"a byte member out of range", 6, "256"},
      {"cells neither 0 nor 1", 18, "2"},
      {"a picture wider than any", 16, "2000000"},
      {"a negative picture", 17, "-1"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> fields = good;
    fields.at(c.field) = c.value;
    EXPECT_FALSE(KeyFromFields(fields)) << c.what;
  }
  std::vector<std::string> shorter(good.begin(), good.end() - 1), longer = good;
  longer.push_back("x");
  EXPECT_FALSE(KeyFromFields(shorter));
  EXPECT_FALSE(KeyFromFields(longer));
  LetteringKey nul = KeyOf(0);
  // The length is given because a plain literal would end at the NUL and leave just "a".
  nul.text = std::string("a\0b", 3);
  EXPECT_FALSE(KeyFields(nul)) << "a NUL has no place in a font record's face";
}

TEST(CacheFileTest, ADamagedPartAndAllAfterItAreLeftOut) {
  // This is the set-up of the machine running the test, and the damage done to it below relies on
  // it naming /usr/share/fonts.
  const FontSetUp set_up = ReadFontSetUp();
  const std::vector<CacheRecord> records = {
      {{"a", "first"}, "data\n1"}, {{"b", "second"}, ""}, {{"c", "third"}, "3"}};
  const std::optional<std::string> bytes = WriteCacheFile(set_up, records, 1 << 20);
  const std::optional<CacheContents> read = ReadCacheFile(*bytes, 10);
  ASSERT_TRUE(read);
  EXPECT_EQ(read->records, records);
  EXPECT_EQ(read->set_up.folders, set_up.folders);
  EXPECT_EQ(ReadCacheFile(*bytes, 2)->records.size(), 2u) << "no more than asked for";

  std::string damaged = *bytes;
  // One letter of the second key changes and no length does. The third record is intact, yet
  // reading stops at the damage and keeps just the first.
  damaged[damaged.find("second")] = 'S';
  ASSERT_TRUE(ReadCacheFile(damaged, 10));
  EXPECT_EQ(ReadCacheFile(damaged, 10)->records.size(), 1u);
  // The missing byte belongs to the last record, so the two before it survive.
  EXPECT_EQ(ReadCacheFile(bytes->substr(0, bytes->size() - 1), 10)->records.size(), 2u)
      << "a file cut short";
  damaged = *bytes;
  damaged[damaged.find("/usr/share/fonts")] = 'U';
  EXPECT_FALSE(ReadCacheFile(damaged, 10)) << "a damaged set-up leaves nothing";
  // The files earlier versions wrote are not ours any more: a miss, drawn anew.
  for (const char* old : {"yokudeki lettering 3\n0\n", "yokudeki face cache 1\nx\n", "", "\n"}) {
    EXPECT_FALSE(ReadCacheFile(old, 10)) << old;
  }
  // Any name is kept as it is, whatever it holds (a folder named with a tab, say).
  FontSetUp odd = set_up;
  odd.settings += "\n\t\\";
  // A real tab and a backslash followed by t must come back as different names, so the odd names
  // mix both forms.
  odd.folders.emplace_back("/fonts/a\tb\nc\\t", "stamp\\n");
  const std::vector<CacheRecord> odd_records = {{{"a\tb", "c\nd", "\\t", ""}, "\t\n"}};
  const std::optional<CacheContents> kept =
      ReadCacheFile(WriteCacheFile(odd, odd_records, 1 << 20), 10);
  ASSERT_TRUE(kept);
  EXPECT_EQ(kept->set_up.settings, odd.settings);
  EXPECT_EQ(kept->set_up.folders, odd.folders);
  EXPECT_EQ(kept->records, odd_records);
  // An escape we never write is damage.
  std::string unknown = WriteCacheFile(set_up, {{{"a\\b"}, ""}}, 1 << 20);
  // A backslash is written doubled, so the key takes four characters in the file and the
  // replacement keeps that length. The search runs from the end, where the record stands.
  unknown.replace(unknown.rfind("a\\\\b"), 4, "a\\qb");
  // The set-up is still whole, so reading succeeds and just the record is gone.
  EXPECT_TRUE(ReadCacheFile(unknown, 10)->records.empty());
}

}  // namespace

}  // namespace yokudeki
