#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "app/PictureOutput.h"

namespace {

TEST(PictureOutputTest, NamesOfTheProcesssOwnDescriptorsAreThoseDescriptors) {
  const std::string own = "/proc/" + std::to_string(getpid()) + "/fd/";
  struct Case {
    std::string output;
    std::optional<int> descriptor;
  } cases[] = {
      {"-", 1},
      {"/dev/stdin", 0},
      {"/dev/stdout", 1},
      {"/dev/stderr", 2},
      {"/dev/fd/0", 0},
      {"/dev/fd/63", 63},
      {"/proc/self/fd/1", 1},
      {"/proc/thread-self/fd/4", 4},
      {own + "7", 7},
      // Anything else is a file's name.
      {"picture.png", std::nullopt},
      {"--", std::nullopt},
      {"/dev/fd/", std::nullopt},
      {"/dev/fd/1x", std::nullopt},
      {"/dev/fd/-1", std::nullopt},
      {"/dev/fd/99999999999", std::nullopt},
      {"/dev/stdout/x", std::nullopt},
      {"/dev/null", std::nullopt},
      {"/proc/1/fd/1", std::nullopt},  // another process's
      {"/proc/self/fd", std::nullopt},
      {"./-", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(DescriptorNamed(c.output), c.descriptor) << c.output;
}

}  // namespace
