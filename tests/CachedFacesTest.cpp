// The faces the text cache remembers: a record is used only while it is whole and right, and a
// damaged or hostile cache file never makes the text engine open anything but a font.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "canvas/lettering/CacheFile.h"
#include "canvas/lettering/FontSetUp.h"
#include "canvas/lettering/TextCache.h"
#include "tests/TestSupport.h"

namespace yokudeki {

namespace {

namespace fs = std::filesystem;

using CachedFacesTest = ScratchFolderTest;

constexpr char kFont[] = "/usr/share/fonts/opentype/ipafont-gothic/ipagp.ttf";

// The bytes a cache file would hold after `face` was remembered for "F".
std::string CacheWith(const RememberedFace& face) {
  TextCache cache;
  cache.BeforeDrawing();
  cache.RememberFace("F", face);
  return cache.TakeChanges().value_or("");
}

// A cache file holding just `fields` as a record, under today's font set-up.
std::string FileWith(std::vector<std::string> fields) {
  return WriteCacheFile(ReadFontSetUp(), {{std::move(fields), {}}}, 1 << 20);
}

TEST_F(CachedFacesTest, ARememberedFaceIsFoundAgainUntilItsFileChanges) {
  const fs::path font = folder_ / "face.ttf";
  fs::copy_file(kFont, font);
  TextCache cache;
  EXPECT_FALSE(cache.FindFace("ＭＳ Ｐゴシック"));
  EXPECT_FALSE(cache.TakeChanges());
  cache.BeforeDrawing();
  cache.RememberFace("ＭＳ Ｐゴシック", {font.string(), 0, "IPAPGothic"});
  cache.RememberFace("Other", {font.string(), 0, "IPAPGothic"});
  // As the next run reads it back.
  const std::optional<std::string> bytes = cache.TakeChanges();
  ASSERT_TRUE(bytes);
  EXPECT_FALSE(cache.TakeChanges()) << "written once";
  TextCache next(bytes);
  const std::optional<RememberedFace> found = next.FindFace("ＭＳ Ｐゴシック");
  ASSERT_TRUE(found);
  EXPECT_EQ(found->path, font.string());
  EXPECT_EQ(found->family, "IPAPGothic");
  EXPECT_TRUE(next.FindFace("Other"));
  EXPECT_FALSE(next.FindFace("Unknown"));

  fs::resize_file(font, 1000);  // another size: the record no longer holds
  EXPECT_FALSE(TextCache(bytes).FindFace("ＭＳ Ｐゴシック"));
}

TEST_F(CachedFacesTest, AnotherFontconfigSetUpIsAMiss) {
  const std::string bytes = CacheWith({kFont, 0, "IPAPGothic"});
  ASSERT_TRUE(TextCache(bytes).FindFace("F"));
  setenv("FONTCONFIG_FILE", "/nonexistent/fonts.conf", 1);
  EXPECT_FALSE(TextCache(bytes).FindFace("F"));
  unsetenv("FONTCONFIG_FILE");
  EXPECT_TRUE(TextCache(bytes).FindFace("F"));
}

TEST_F(CachedFacesTest, DamagedOrHostileRecordsAreNeverUsed) {
  const std::string stamp = StatStamp(kFont);
  const fs::path text_file = folder_ / "not-a-font.ttf";
  std::ofstream(text_file) << "just text, not a font";
  const fs::path fifo = folder_ / "fifo";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const fs::path link = folder_ / "link.ttf";
  fs::create_symlink("/dev/zero", link);
  // Records whose checksums are right, as a hostile or confused writer could make them.
  struct Case {
    const char* name;
    std::vector<std::string> fields;
  } cases[] = {
      {"relative path", {"face", "F", "ipagp.ttf", "0", "IPAPGothic", stamp}},
      {"index out of range", {"face", "F", kFont, "70000", "X", stamp}},
      {"index not a number", {"face", "F", kFont, "1x", "X", stamp}},
      {"too few fields", {"face", "F", kFont, "0", "X"}},
      {"another kind of record", {"fact", "F", kFont, "0", "X", stamp}},
      {"a device", {"face", "F", "/dev/zero", "0", "X", StatStamp("/dev/zero")}},
      {"a link to a device", {"face", "F", link.string(), "0", "X", StatStamp(link.string())}},
      {"a pipe", {"face", "F", fifo.string(), "0", "X", StatStamp(fifo.string())}},
      {"a text file", {"face", "F", text_file.string(), "0", "X", StatStamp(text_file.string())}},
      {"a missing file", {"face", "F", "/nonexistent.ttf", "0", "X", "-"}},
  };
  ASSERT_TRUE(TextCache(FileWith({"face", "F", kFont, "0", "IPAPGothic", stamp})).FindFace("F"));
  for (const Case& c : cases) EXPECT_FALSE(TextCache(FileWith(c.fields)).FindFace("F")) << c.name;
  // The checksum catches what the fields' checks cannot: another face number, one byte off.
  std::string bytes = FileWith({"face", "F", kFont, "0", "IPAPGothic", stamp});
  bytes[bytes.find("\t0\t") + 1] = '1';
  EXPECT_FALSE(TextCache(bytes).FindFace("F"));
}

TEST_F(CachedFacesTest, AFontAddedToASubfolderOfAFontFolderIsAMiss) {
  // Fonts installed by hand into a folder below ~/.local/share/fonts, as a user does.
  const fs::path fonts = folder_ / "data" / "fonts" / "mine";
  fs::create_directories(fonts);
  setenv("XDG_DATA_HOME", (folder_ / "data").c_str(), 1);
  const std::string bytes = CacheWith({kFont, 0, "IPAPGothic"});
  EXPECT_TRUE(TextCache(bytes).FindFace("F"));
  // A later time than the folder had: file systems keep times coarsely.
  fs::copy_file(kFont, fonts / "new.ttf");
  fs::last_write_time(fonts, fs::last_write_time(fonts) + std::chrono::seconds(2));
  EXPECT_FALSE(TextCache(bytes).FindFace("F"));
  unsetenv("XDG_DATA_HOME");
}

TEST_F(CachedFacesTest, TheRecordedSetUpNoticesEveryChangeToTheFonts) {
  // Each change to a user's font folders or fontconfig's variables: the recorded set-up no
  // longer holds.
  struct Case {
    const char* what;
    std::function<void(const fs::path& fonts)> change;
  };
  const Case cases[] = {
      {"a font in a subfolder",
       [](const fs::path& fonts) { fs::copy_file(kFont, fonts / "mine" / "deep" / "new.ttf"); }},
      {"a new subfolder", [](const fs::path& fonts) { fs::create_directory(fonts / "other"); }},
      {"a subfolder removed", [](const fs::path& fonts) { fs::remove(fonts / "mine" / "deep"); }},
      {"the font folder removed", [](const fs::path& fonts) { fs::remove_all(fonts); }},
      {"fontconfig's variables",
       [](const fs::path&) { setenv("FONTCONFIG_PATH", "/nonexistent", 1); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path data = folder_ / c.what;
    const fs::path fonts = data / "fonts";
    fs::create_directories(fonts / "mine" / "deep");
    setenv("XDG_DATA_HOME", data.c_str(), 1);
    const FontSetUp before = ReadFontSetUp();
    EXPECT_TRUE(StillTheSame(before));
    c.change(fonts);
    // A later time than the folders had: file systems keep times coarsely.
    for (const fs::path& folder : {fonts, fonts / "mine", fonts / "mine" / "deep"}) {
      std::error_code error;
      const fs::file_time_type time = fs::last_write_time(folder, error);
      if (!error) fs::last_write_time(folder, time + std::chrono::seconds(2), error);
    }
    EXPECT_FALSE(StillTheSame(before));
    unsetenv("FONTCONFIG_PATH");
  }
  unsetenv("XDG_DATA_HOME");
}

TEST_F(CachedFacesTest, FontFoldersOfAnyNameAreRecordedAndHold) {
  // A tab, a line break or a backslash in a folder's name below a font folder.
  const fs::path fonts = folder_ / "data" / "fonts";
  for (const char* name : {"a\tb", "line\nbreak", "back\\slash", "\\n"}) {
    fs::create_directories(fonts / name);
  }
  setenv("XDG_DATA_HOME", (folder_ / "data").c_str(), 1);
  EXPECT_TRUE(TextCache(CacheWith({kFont, 0, "IPAPGothic"})).FindFace("F"));
  unsetenv("XDG_DATA_HOME");
}

TEST_F(CachedFacesTest, AFontChangeWhileDrawingIsNotRecordedAsTheSetUpOfWhatWasDrawn) {
  // A user installs a font while a cold start draws: what was drawn before the change must not
  // be kept as belonging to the set-up after it, or every later start would paint it.
  const fs::path fonts = folder_ / "data" / "fonts";
  fs::create_directories(fonts);
  setenv("XDG_DATA_HOME", (folder_ / "data").c_str(), 1);
  TextCache cache;
  cache.BeforeDrawing();
  cache.RememberFace("F", {kFont, 0, "IPAPGothic"});
  fs::copy_file(kFont, fonts / "new.ttf");
  fs::last_write_time(fonts, fs::last_write_time(fonts) + std::chrono::seconds(2));
  const std::optional<std::string> bytes = cache.TakeChanges();
  ASSERT_TRUE(bytes);
  EXPECT_FALSE(TextCache(*bytes).FindFace("F"));
  // Without a change, the same steps are found again.
  TextCache again;
  again.BeforeDrawing();
  again.RememberFace("F", {kFont, 0, "IPAPGothic"});
  EXPECT_TRUE(TextCache(*again.TakeChanges()).FindFace("F"));
  unsetenv("XDG_DATA_HOME");
}

}  // namespace

}  // namespace yokudeki
