// The lettering cache's file: what it writes it reads back the same, and it never writes what
// it would refuse to read.
#include <gtest/gtest.h>

#include <string>

#include "LetteringCache.h"

namespace {

constexpr char kFont[] = "/usr/share/fonts/opentype/ipafont-gothic/ipagp.ttf";

std::string KeyOf(int n) {
  return LetteringKey(LogFont{}, "text " + std::to_string(n), n, 0, 450, 450, false);
}

// Lettering of `spans` spans, one to a row where the rows allow.
Lettering Many(int spans) {
  Lettering lettering;
  for (int i = 0; i < spans; ++i) lettering.glyphs.push_back({i % 450, i % 7, i % 7 + 1});
  lettering.cells.push_back({0, 0, 450});
  return lettering;
}

TEST(LetteringCacheTest, WhatItWritesItReadsBackAndNeverMoreThanItWouldRead) {
  LetteringCache cache;
  cache.Remember(KeyOf(0), kFont, Many(3));
  std::optional<std::string> bytes = cache.Changed();
  ASSERT_TRUE(bytes);
  LetteringCache read(bytes);
  ASSERT_NE(read.Find(KeyOf(0)), nullptr);
  EXPECT_EQ(*read.Find(KeyOf(0)), Many(3));
  EXPECT_EQ(read.Find(KeyOf(1)), nullptr);

  // Records of half a megabyte each, far more than the file may hold: the newest that fit are
  // written, and read back.
  constexpr int kSpans = 500'000 / 12;
  for (int n = 1; n <= 40; ++n) cache.Remember(KeyOf(n), kFont, Many(kSpans));
  bytes = cache.Changed();
  ASSERT_TRUE(bytes);
  EXPECT_LE(bytes->size(), LetteringCache::kLargestFile);
  EXPECT_GT(bytes->size(), LetteringCache::kLargestFile - 600'000);
  LetteringCache full(bytes);
  EXPECT_NE(full.Find(KeyOf(40)), nullptr);
  EXPECT_EQ(full.Find(KeyOf(1)), nullptr);
}

}  // namespace
