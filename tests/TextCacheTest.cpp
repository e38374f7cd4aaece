// What the program keeps between runs for its text, seen from the outside: a warm start draws
// the same picture as a cold one, byte for byte, without loading the text engine; anything in
// the caches that is not right any more is drawn anew, and mended.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <thread>

#include "canvas/TextDrawing.h"
#include "canvas/lettering/CacheFile.h"
#include "tests/ProgramRun.h"
#include "tests/TestSupport.h"

namespace yokudeki {

namespace {

namespace fs = std::filesystem;

class TextCacheTest : public ScratchFolderTest {
 protected:
  // The user's cache folder is there, as in a home; the program makes its own folder inside.
  void SetUp() override {
    ScratchFolderTest::SetUp();
    fs::create_directory(Cache());
  }
  fs::path Cache() const { return folder_ / "cache"; }
  fs::path Lettering() const { return Cache() / "yokudeki" / "text"; }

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
    Traced traced{
        RunProgram(
            "--seed 0 --figure " + std::to_string(figure) + " --output " + picture.string(),
            "XDG_CACHE_HOME=" + Cache().string() + " ASAN_OPTIONS=detect_leaks=0 " + environment,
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
    fs::remove_all(Cache() / "yokudeki");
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
      {"cut short", [](const fs::path& file) { fs::resize_file(file, fs::file_size(file) / 2); },
       ""},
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
      {"one span counted as a cell's instead of a glyph's",
       [](const fs::path& file) {
         // The first record names its font file, that file's stamp and its count of cell spans.
         std::string bytes = Slurp(file);
         const std::size_t stamp = bytes.find("ipagp.ttf\t") + 10;
         const std::size_t count = bytes.find('\t', stamp) + 1;
         const std::size_t end = bytes.find('\t', count);
         const std::string cells = std::to_string(std::stoul(bytes.substr(count, end - count)) + 1);
         std::ofstream(file, std::ios::binary)
             << bytes.substr(0, count) << cells << bytes.substr(end);
       },
       ""},
      {"one bit of a span flipped",
       [](const fs::path& file) {
         std::string bytes = Slurp(file);
         const std::size_t spans = bytes.find('\n', bytes.find("ipagp.ttf\t")) + 1;
         bytes[spans + 4] ^= 1;  // the first span's left end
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
  fs::remove_all(Cache() / "yokudeki");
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
  // Without its lettering, the next start draws the text again with the face it remembers,
  // opening no fontconfig configuration at all.
  const std::optional<CacheContents> kept = ReadCacheFile(Slurp(Lettering()), 100);
  ASSERT_TRUE(kept);
  std::vector<CacheRecord> faces = kept->records;
  std::erase_if(faces, [](const CacheRecord& record) { return record.fields[0] != "face"; });
  ASSERT_EQ(faces.size(), 1u);
  std::ofstream(Lettering(), std::ios::binary | std::ios::trunc)
      << WriteCacheFile(kept->set_up, faces, 1 << 20);
  const Traced remembered = Save(1, "remembered.png");
  ASSERT_EQ(remembered.run.exit_code, 0);
  EXPECT_EQ(remembered.opened.find("fonts.conf"), std::string::npos) << remembered.opened;
  EXPECT_NE(remembered.opened.find("ipagp.ttf"), std::string::npos);
  EXPECT_EQ(remembered.png, cold.png);

  // A damaged cache is looked past, and mended.
  std::ofstream(Lettering()) << "\x01garbage\n/dev/zero\t0\n";
  const Traced damaged = Save(1, "damaged.png");
  EXPECT_EQ(damaged.run.exit_code, 0);
  EXPECT_EQ(damaged.run.err, "");
  EXPECT_EQ(damaged.png, cold.png);
  EXPECT_EQ(Slurp(Lettering()).rfind("yokudeki text cache", 0), 0u);
}

TEST_F(TextCacheTest, AFolderThatIsNotTheUsersAloneIsNeitherReadNorWritten) {
  ASSERT_EQ(Save(1, "expected.png").run.exit_code, 0);
  const std::string expected = Slurp(folder_ / "expected.png");
  auto check = [&](const ProgramRun& run, const fs::path& untouched) {
    EXPECT_EQ(run.exit_code, 0) << run.err;
    EXPECT_EQ(run.err, "");
    EXPECT_TRUE(Slurp(folder_ / "picture.png") == expected) << "another picture";
    EXPECT_TRUE(!fs::exists(untouched) || fs::is_empty(untouched)) << untouched;
  };
  const std::string output = "--seed 0 --figure 1 -o " + (folder_ / "picture.png").string();
  // Another user could replace what is in a folder that anybody may write.
  const fs::path open = folder_ / "open";
  fs::create_directories(open / "yokudeki");
  fs::permissions(open / "yokudeki", fs::perms::all);
  check(RunProgram(output, "XDG_CACHE_HOME=" + open.string()), open / "yokudeki");
  // A home that is not there is not made, nor anything in it: a later `useradd -m` would find
  // a folder it cannot give its user.
  const fs::path no_home = folder_ / "c";
  check(RunProgram(output, "XDG_CACHE_HOME= HOME=" + no_home.string()), no_home);
  EXPECT_FALSE(fs::exists(no_home));
  // A folder above the cache folder that another may write: they could put a folder of theirs
  // in place of the user's cache folder, and have the user's files replaced.
  const fs::path shared = folder_ / "shared";
  fs::create_directories(shared / "cache" / "yokudeki");
  fs::permissions(shared / "cache" / "yokudeki", fs::perms::owner_all);
  fs::permissions(shared / "cache", fs::perms(0770));
  check(RunProgram(output, "XDG_CACHE_HOME=" + (shared / "cache").string()),
        shared / "cache" / "yokudeki");

  if (geteuid() != 0) GTEST_SKIP() << "needs root to act as two users";
  fs::permissions(folder_, fs::perms(0755));
  // Root with another user's HOME, as sudo keeping HOME runs it, makes no folder in that home:
  // the user's own runs would find it in their way.
  const fs::path home = folder_ / "home";
  fs::create_directory(home);
  ASSERT_EQ(chown(home.c_str(), 65534, 65534), 0);
  check(RunProgram(output, "XDG_CACHE_HOME= HOME=" + home.string()), home);
  // And the folder such a run left behind before is not the user's, nor used by the user.
  fs::create_directories(home / ".cache" / "yokudeki");
  ASSERT_EQ(chown((home / ".cache").c_str(), 65534, 65534), 0);
  fs::permissions(folder_ / "picture.png", fs::perms(0666));
  check(RunProgram(output, "XDG_CACHE_HOME= HOME=" + home.string(),
                   "setpriv --reuid=nobody --regid=nogroup --clear-groups"),
        home / ".cache" / "yokudeki");
}

TEST_F(TextCacheTest, ARacerPlantingLinksInTheCacheFolderNeverGetsAWriteThroughThem) {
  // A file of the user's outside the cache, and a racer that keeps putting links to it in
  // place of the cache files while cold starts draw their text and write it.
  const fs::path victim = folder_ / "bashrc";
  std::ofstream(victim) << "precious";
  fs::create_directories(Cache() / "yokudeki");
  fs::permissions(Cache() / "yokudeki", fs::perms::owner_all);
  std::atomic<bool> done = false;
  std::thread racer([&] {
    const fs::path name = Cache() / "yokudeki" / "text";
    while (!done) {
      unlink(name.c_str());
      [[maybe_unused]] const int linked = symlink(victim.c_str(), name.c_str());
    }
  });
  for (int run = 0; run < 20; ++run) {
    const ProgramRun saved = RunProgram(
        "--seed 0 --figure " + std::to_string(run % 4) + " -o " + (folder_ / "p.png").string(),
        "XDG_CACHE_HOME=" + Cache().string());
    EXPECT_EQ(saved.exit_code, 0) << saved.err;
  }
  done = true;
  racer.join();
  EXPECT_EQ(Slurp(victim), "precious");
}

// `bytes` with one seeded change of the kinds a disk, a crash or a careless hand makes, and
// what it was.
std::string Mutated(std::string bytes, std::mt19937& random, std::string& what) {
  auto at = [&](std::size_t end) {
    return std::uniform_int_distribution<std::size_t>(0, end - 1)(random);
  };
  const std::size_t where = at(bytes.size());
  const std::size_t length = std::min<std::size_t>(1 + at(16), bytes.size() - where);
  switch (at(6)) {
    case 0:
      bytes[where] ^= static_cast<char>(1 << at(8));
      what = "a bit flipped at " + std::to_string(where);
      break;
    case 1:
      bytes[where] = static_cast<char>(at(256));
      what = "a byte changed at " + std::to_string(where);
      break;
    case 2:
      bytes.erase(where, length);
      what = std::to_string(length) + " bytes taken out at " + std::to_string(where);
      break;
    case 3:
      bytes.insert(where, bytes.substr(at(bytes.size()), length));
      what = std::to_string(length) + " bytes put in at " + std::to_string(where);
      break;
    case 4:
      bytes.resize(where);
      what = "cut at " + std::to_string(where);
      break;
    default:
      std::swap(bytes[where], bytes[at(bytes.size())]);
      what = "two bytes swapped, one at " + std::to_string(where);
      break;
  }
  return bytes;
}

TEST_F(TextCacheTest, WhateverDamagesTheLetteringThePictureIsTheColdOne) {
  // In this process, as the program does it: the first picture drawn cold and kept.
  const fs::path folder = Cache() / "yokudeki";
  const TextSettings settings{.cache_folder = folder.string()};
  Bitmap cold(0, 0);
  {
    TextDrawing text(settings);
    cold = ActivateWith(text, 0, 1).picture;
    text.SaveCaches();
  }
  const std::string kept = Slurp(folder / "text");
  ASSERT_FALSE(kept.empty());
  std::mt19937 random(20261216);
  for (int i = 0; i < 300; ++i) {
    std::string what;
    const std::string damaged = Mutated(kept, random, what);
    std::ofstream(folder / "text", std::ios::binary | std::ios::trunc) << damaged;
    TextDrawing text(settings);  // reads it afresh
    ASSERT_TRUE(ActivateWith(text, 0, 1).picture == cold) << what;
  }
}

}  // namespace

}  // namespace yokudeki
