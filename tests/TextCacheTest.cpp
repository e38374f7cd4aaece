// What the program keeps between runs for its text, seen from the outside: a warm start draws
// the same picture as a cold one, byte for byte, without loading the text engine; anything in
// the caches that is not right any more is drawn anew, and mended.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "ProgramRun.h"
#include "TestSupport.h"

namespace {

namespace fs = std::filesystem;

class TextCacheTest : public ScratchFolderTest {
 protected:
  fs::path Cache() const { return folder_ / "cache"; }
  fs::path Lettering() const { return Cache() / "yokudeki" / "lettering"; }

  // Saves figure `figure` to `name` in the scratch folder with the scratch cache, as strace
  // watches which files it opens; `environment` is added to that of the run.
  struct Traced {
    ProgramRun run;
    std::string opened;  // strace's record of every file opened
    std::string png;     // the file's bytes
  };
  Traced Save(int figure, const std::string& name, const std::string& environment = "") {
    const fs::path picture = folder_ / name;
    const fs::path trace = folder_ / "trace";
    // (LeakSanitizer cannot watch a program that strace already traces.)
    Traced traced{RunProgram("--seed 0 --figure " + std::to_string(figure) + " --output " +
                                 picture.string(),
                             "XDG_CACHE_HOME=" + Cache().string() +
                                 " ASAN_OPTIONS=detect_leaks=0 " + environment,
                             "strace -f -e trace=open,openat -o " + trace.string()),
                  Slurp(trace), Slurp(picture)};
    fs::remove(trace);
    return traced;
  }
};

bool LoadedTheEngine(const std::string& opened) {
  return opened.find("yokudeki-text.so") != std::string::npos;
}

TEST_F(TextCacheTest, AWarmStartDrawsWhatAColdOneDrewWithoutTheTextEngine) {
  for (int figure = 0; figure < 4; ++figure) {
    SCOPED_TRACE("figure " + std::to_string(figure));
    fs::remove_all(Cache());
    const Traced cold = Save(figure, "cold.png");
    ASSERT_EQ(cold.run.exit_code, 0) << cold.run.err;
    EXPECT_TRUE(LoadedTheEngine(cold.opened));
    ASSERT_TRUE(fs::is_regular_file(Lettering()));
    EXPECT_EQ(ReadPng(folder_ / "cold.png")->pixels, Activate(0, figure).picture);

    const Traced warm = Save(figure, "warm.png");
    ASSERT_EQ(warm.run.exit_code, 0) << warm.run.err;
    EXPECT_EQ(warm.run.err, "");
    EXPECT_FALSE(LoadedTheEngine(warm.opened)) << warm.opened;
    EXPECT_EQ(warm.opened.find(".ttf"), std::string::npos) << warm.opened;
    EXPECT_EQ(warm.opened.find("fonts.conf"), std::string::npos) << warm.opened;
    EXPECT_EQ(warm.png, cold.png);
  }
}

TEST_F(TextCacheTest, LetteringThatIsNotRightAnyMoreIsDrawnAnewAndMended) {
  // Each case spoils the lettering cache of a cold run of figure 1, or what it depends on.
  struct Case {
    const char* what;
    void (*spoil)(const fs::path& lettering);
    const char* environment;  // for the run after the spoiling
  };
  const Case cases[] = {
      {"garbage", [](const fs::path& file) { std::ofstream(file) << "\x01garbage\n"; }, ""},
      {"cut short",
       [](const fs::path& file) { fs::resize_file(file, fs::file_size(file) / 2); }, ""},
      {"a span off the picture",
       [](const fs::path& file) {
         // After the first record's line naming its font file and its counts come its spans,
         // each three 32-bit numbers: the first span's right end is made 1 000 000.
         std::string bytes = Slurp(file);
         const std::size_t at = bytes.find('\n', bytes.find("ipagp.ttf\t")) + 1;
         const std::uint32_t right = 1'000'000;
         for (int i = 0; i < 4; ++i) bytes[at + 8 + i] = static_cast<char>(right >> (8 * i));
         std::ofstream(file, std::ios::binary) << bytes;
       },
       ""},
      {"the font file changed",
       [](const fs::path& file) {
         // The font file's recorded identity, size and time no longer match it.
         std::string bytes = Slurp(file);
         const std::size_t tab = bytes.find("ipagp.ttf\t") + 10;
         bytes[tab] = bytes[tab] == '9' ? '8' : '9';
         std::ofstream(file, std::ios::binary) << bytes;
       },
       ""},
      {"fontconfig's set-up changed", [](const fs::path&) {},
       "FONTCONFIG_FILE=/etc/fonts/fonts.conf"},
      {"a pipe in its place",
       [](const fs::path& file) {
         fs::remove(file);
         ASSERT_EQ(mkfifo(file.c_str(), 0600), 0);
       },
       ""},
  };
  fs::remove_all(Cache());
  const Traced cold = Save(1, "cold.png");
  ASSERT_EQ(cold.run.exit_code, 0) << cold.run.err;
  const std::string kept = Slurp(Lettering());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove(Lettering());
    std::ofstream(Lettering(), std::ios::binary) << kept;
    c.spoil(Lettering());
    const Traced spoilt = Save(1, "spoilt.png", c.environment);
    EXPECT_EQ(spoilt.run.exit_code, 0);
    EXPECT_EQ(spoilt.run.err, "");
    EXPECT_TRUE(LoadedTheEngine(spoilt.opened));
    EXPECT_EQ(spoilt.png, cold.png);
    // Mended: the next start under the same conditions is warm again.
    ASSERT_TRUE(fs::is_regular_file(Lettering()));
    const Traced mended = Save(1, "mended.png", c.environment);
    EXPECT_FALSE(LoadedTheEngine(mended.opened));
    EXPECT_EQ(mended.png, cold.png);
  }
}

TEST_F(TextCacheTest, TheRememberedFaceSkipsFontconfigAndDrawsTheSame) {
  const Traced cold = Save(1, "cold.png");
  ASSERT_EQ(cold.run.exit_code, 0);
  ASSERT_TRUE(fs::exists(Cache() / "yokudeki" / "faces"));

  // Without its lettering, the next start draws the text again with the face it remembers,
  // opening no fontconfig configuration at all.
  fs::remove(Lettering());
  const Traced remembered = Save(1, "remembered.png");
  ASSERT_EQ(remembered.run.exit_code, 0);
  EXPECT_EQ(remembered.opened.find("fonts.conf"), std::string::npos) << remembered.opened;
  EXPECT_NE(remembered.opened.find("ipagp.ttf"), std::string::npos);
  EXPECT_EQ(remembered.png, cold.png);

  // A damaged face cache is looked past, and mended.
  fs::remove(Lettering());
  std::ofstream(Cache() / "yokudeki" / "faces") << "\x01garbage\n/dev/zero\t0\n";
  const Traced damaged = Save(1, "damaged.png");
  EXPECT_EQ(damaged.run.exit_code, 0);
  EXPECT_EQ(damaged.run.err, "");
  EXPECT_EQ(damaged.png, cold.png);
  EXPECT_EQ(Slurp(Cache() / "yokudeki" / "faces").rfind("yokudeki face cache", 0), 0u);
}

}  // namespace
