// The platform's clock and random generator, which the form draws its figure from.
#include <gtest/gtest.h>

#include <cstdint>

#include "platform/Clock.h"
#include "platform/Random.h"

namespace yokudeki {

namespace {

TEST(RandomTest, DrawsAreInRangeAndEvenlySpread) {
  Random random;
  random.Seed(1);
  int counts[4] = {};
  for (int n = 0; n < 40'000; ++n) {
    const int value = random.DrawBelow(4);
    ASSERT_GE(value, 0);
    ASSERT_LT(value, 4);
    ++counts[value];
  }
  for (int count : counts) EXPECT_NEAR(count, 10'000, 400);
  EXPECT_EQ(random.DrawBelow(1), 0);
  EXPECT_EQ(random.DrawBelow(0), 0);
}

TEST(ClockTest, SystemClockGivesAMillisecondOfTheDay) {
  const std::int64_t now = SystemClock().MillisecondsOfDay();
  EXPECT_GE(now, 0);
  EXPECT_LT(now, kMillisecondsPerDay);
}

}  // namespace

}  // namespace yokudeki
