// Memory that runs out, wherever it runs out: the program says so in a line and ends with status
// 1, leaving the file it was to write as it was; or it goes on without what it could not have
// (the text cache, say), warning. Never an abort, never a picture half-written.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "tests/ProgramRun.h"
#include "tests/TestSupport.h"

namespace yokudeki {

namespace {

namespace fs = std::filesystem;

class NoMemoryTest : public ScratchFolderTest {
 protected:
  void SetUp() override {
    ScratchFolderTest::SetUp();
    fs::create_directory(folder_ / "cache");
  }
  fs::path Picture() const { return folder_ / "p.png"; }

  // Runs the program to save figure 1 at `scale` over a file that holds "precious", as
  // `wrapper` runs it, with `environment`; checks that it ended as the rules above say.
  void SaveAndCheck(const std::string& what, int scale, const std::string& environment,
                    const std::string& wrapper = "") {
    SCOPED_TRACE(what);
    std::ofstream(Picture()) << "precious";
    const std::string command =
        "--seed 0 --figure 1 --scale " + std::to_string(scale) + " -o " + Picture().string();
    const ProgramRun run = RunProgram(
        command, "XDG_CACHE_HOME=" + (folder_ / "cache").string() + " " + environment, wrapper);
    // The dynamic loader, before the program starts, has its own say.
    if (run.exit_code == 127) {
      EXPECT_NE(run.err.find("error while loading shared libraries"), std::string::npos) << run.err;
      return;
    }
    ASSERT_TRUE(run.exit_code == 0 || run.exit_code == 1) << run.exit_code << " " << run.err;
    std::istringstream lines(run.err);
    for (std::string line; std::getline(lines, line);) {
      EXPECT_TRUE(line.starts_with("yokudeki: ")) << line;
    }
    if (run.exit_code == 1) {
      EXPECT_NE(run.err, "");
      EXPECT_EQ(Slurp(Picture()), "precious");
    } else {
      const auto image = ReadPng(Picture());
      ASSERT_TRUE(image) << run.err;
      if (run.err.empty()) {
        EXPECT_EQ(image->pixels, Activate(0, 1).picture.Scaled(scale));
      }
    }
    EXPECT_EQ(Entries(folder_), (std::vector<std::string>{"cache", "p.png"}));
  }
};

TEST_F(NoMemoryTest, EveryAllocationOfAWarmStartMayFail) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the address sanitizer keeps the allocator to itself";
#endif
  // A start with its text in the cache: all that runs is the program's own code, the C and C++
  // libraries and libpng. (fontconfig, which a cold start asks, does not survive every failed
  // allocation itself: that start is tried under address-space limits below.)
  ASSERT_EQ(RunProgram("--seed 0 --figure 1 -o " + Picture().string(),
                       "XDG_CACHE_HOME=" + (folder_ / "cache").string())
                .exit_code,
            0);
  const fs::path count = fs::temp_directory_path() / ("yokudeki-count-" + std::to_string(getpid()));
  const std::string shim = "LD_PRELOAD=" YOKUDEKI_FAILING_MALLOC;
  SaveAndCheck("counting", 2, shim + " YOKUDEKI_COUNT_ALLOCATIONS=" + count.string());
  const int allocations = std::stoi(Slurp(count));
  fs::remove(count);
  ASSERT_GT(allocations, 50);
  for (int n = 1; n <= allocations; ++n) {
    SaveAndCheck("allocation " + std::to_string(n), 2,
                 shim + " YOKUDEKI_FAIL_ALLOCATION=" + std::to_string(n));
    if (HasFailure()) break;
  }
}

TEST_F(NoMemoryTest, TooLittleAddressSpaceIsSaidWhereverItRunsOut) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the address sanitizer needs more address space than the limits leave";
#endif
  // Cold starts (fontconfig, the text engine, the font) and large pictures, each under every
  // limit from too little to start to enough.
  for (int scale : {1, 4}) {
    for (int megabytes = 8; megabytes <= 44; megabytes += 2) {
      fs::remove_all(folder_ / "cache");
      fs::create_directory(folder_ / "cache");
      SaveAndCheck("scale " + std::to_string(scale) + ", " + std::to_string(megabytes) + " MB",
                   scale, "", "prlimit --as=" + std::to_string(megabytes << 20));
      if (HasFailure()) return;
    }
  }
}

}  // namespace

}  // namespace yokudeki
