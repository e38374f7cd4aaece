// The face cache: a record is used only while it is whole and right, and a damaged or hostile
// cache file never makes the text engine open anything but a font.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "FaceCache.h"
#include "FontStamp.h"
#include "TestSupport.h"

namespace {

namespace fs = std::filesystem;

using FaceCacheTest = ScratchFolderTest;

constexpr char kFont[] = "/usr/share/fonts/opentype/ipafont-gothic/ipagp.ttf";

// The bytes a cache file would hold after `face` was remembered for "F".
std::string CacheWith(const RememberedFace& face) {
  FaceCache cache;
  cache.Remember("F", face);
  return cache.Changed().value_or("");
}

TEST_F(FaceCacheTest, ARememberedFaceIsFoundAgainUntilItsFileChanges) {
  const fs::path font = folder_ / "face.ttf";
  fs::copy_file(kFont, font);
  FaceCache cache;
  EXPECT_FALSE(cache.Find("ＭＳ Ｐゴシック"));
  EXPECT_FALSE(cache.Changed());
  cache.Remember("ＭＳ Ｐゴシック", {font.string(), 0, "IPAPGothic"});
  cache.Remember("Other", {font.string(), 0, "IPAPGothic"});
  // As the next run reads it back.
  const std::optional<std::string> bytes = cache.Changed();
  ASSERT_TRUE(bytes);
  EXPECT_FALSE(cache.Changed()) << "written once";
  FaceCache next(bytes);
  const std::optional<RememberedFace> found = next.Find("ＭＳ Ｐゴシック");
  ASSERT_TRUE(found);
  EXPECT_EQ(found->path, font.string());
  EXPECT_EQ(found->family, "IPAPGothic");
  EXPECT_TRUE(next.Find("Other"));
  EXPECT_FALSE(next.Find("Unknown"));

  fs::resize_file(font, 1000);  // another size: the record no longer holds
  EXPECT_FALSE(FaceCache(bytes).Find("ＭＳ Ｐゴシック"));
}

TEST_F(FaceCacheTest, AnotherFontconfigSetUpIsAMiss) {
  const std::string bytes = CacheWith({kFont, 0, "IPAPGothic"});
  ASSERT_TRUE(FaceCache(bytes).Find("F"));
  setenv("FONTCONFIG_FILE", "/nonexistent/fonts.conf", 1);
  EXPECT_FALSE(FaceCache(bytes).Find("F"));
  unsetenv("FONTCONFIG_FILE");
  EXPECT_TRUE(FaceCache(bytes).Find("F"));
}

TEST_F(FaceCacheTest, DamagedOrHostileRecordsAreNeverUsed) {
  // A good file to learn the header and the stamp from.
  std::istringstream good(CacheWith({kFont, 0, "IPAPGothic"}));
  std::string header, stamp, record;
  std::getline(good, header);
  std::getline(good, stamp);
  std::getline(good, record);
  const std::string file_stamp = record.substr(record.rfind('\t') + 1);

  const fs::path text_file = folder_ / "not-a-font.ttf";
  std::ofstream(text_file) << "just text, not a font";
  const fs::path fifo = folder_ / "fifo";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const fs::path link = folder_ / "link.ttf";
  fs::create_symlink("/dev/zero", link);
  struct Case {
    const char* name;
    std::string contents;
  } cases[] = {
      {"empty", ""},
      {"garbage", std::string("\x00\xff\n\n\t\t", 6)},
      {"another header", "some cache 9\n" + stamp + "\n" + record + "\n"},
      {"another stamp", header + "\nstale\n" + record + "\n"},
      {"relative path", header + "\n" + stamp + "\nF\tipagp.ttf\t0\tIPAPGothic\t" + file_stamp},
      {"index out of range", header + "\n" + stamp + "\nF\t" + kFont + "\t70000\tX\t" + file_stamp},
      {"index not a number", header + "\n" + stamp + "\nF\t" + kFont + "\t1x\tX\t" + file_stamp},
      {"too few fields", header + "\n" + stamp + "\nF\t" + kFont + "\t0"},
      {"a device", header + "\n" + stamp + "\nF\t/dev/zero\t0\tX\t-"},
      {"a link to a device", header + "\n" + stamp + "\nF\t" + link.string() + "\t0\tX\t-"},
      {"a pipe", header + "\n" + stamp + "\nF\t" + fifo.string() + "\t0\tX\t-"},
      {"a text file", header + "\n" + stamp + "\nF\t" + text_file.string() + "\t0\tX\t-"},
      {"a missing file", header + "\n" + stamp + "\nF\t/nonexistent.ttf\t0\tX\t-"},
      {"an endless line", header + "\n" + stamp + "\n" + std::string(1 << 20, 'F')},
  };
  for (const Case& c : cases) EXPECT_FALSE(FaceCache(c.contents).Find("F")) << c.name;
  // The stamps of files that are not fonts were guessed above; a real one of a non-font must
  // fail the content check too.
  EXPECT_FALSE(FaceCache(CacheWith({text_file.string(), 0, "X"})).Find("F"));
}

TEST_F(FaceCacheTest, AFontAddedToASubfolderOfAFontFolderIsAMiss) {
  // Fonts installed by hand into a folder below ~/.local/share/fonts, as a user does.
  const fs::path fonts = folder_ / "data" / "fonts" / "mine";
  fs::create_directories(fonts);
  setenv("XDG_DATA_HOME", (folder_ / "data").c_str(), 1);
  const std::string bytes = CacheWith({kFont, 0, "IPAPGothic"});
  EXPECT_TRUE(FaceCache(bytes).Find("F"));
  // A later time than the folder had: file systems keep times coarsely.
  fs::copy_file(kFont, fonts / "new.ttf");
  fs::last_write_time(fonts, fs::last_write_time(fonts) + std::chrono::seconds(2));
  EXPECT_FALSE(FaceCache(bytes).Find("F"));
  unsetenv("XDG_DATA_HOME");
}

TEST_F(FaceCacheTest, TheRecordedSetUpNoticesWhatTheFullStampNotices) {
  // Each change to a user's font folders or fontconfig's variables, checked both ways: the
  // recorded set-up no longer holds, and the full stamp differs.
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
    const std::string stamp = FontconfigStamp();
    EXPECT_TRUE(StillTheSame(before));
    c.change(fonts);
    // A later time than the folders had: file systems keep times coarsely.
    for (const fs::path& folder : {fonts, fonts / "mine", fonts / "mine" / "deep"}) {
      std::error_code error;
      const fs::file_time_type time = fs::last_write_time(folder, error);
      if (!error) fs::last_write_time(folder, time + std::chrono::seconds(2), error);
    }
    EXPECT_FALSE(StillTheSame(before));
    EXPECT_NE(FontconfigStamp(), stamp);
    unsetenv("FONTCONFIG_PATH");
  }
  unsetenv("XDG_DATA_HOME");
}

}  // namespace
