// The face cache: a record is used only while it is whole and right, and a damaged or hostile
// cache file never makes the engine open anything but a font.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <memory>
#include <thread>

#include "FaceCache.h"
#include "FontStamp.h"
#include "TestSupport.h"

namespace {

namespace fs = std::filesystem;

using FaceCacheTest = ScratchFolderTest;

constexpr char kFont[] = "/usr/share/fonts/opentype/ipafont-gothic/ipagp.ttf";

TEST_F(FaceCacheTest, ARememberedFaceIsFoundAgainUntilItsFileChanges) {
  const fs::path font = folder_ / "face.ttf";
  fs::copy_file(kFont, font);
  const FaceCache cache((folder_ / "cache" / "yokudeki" / "faces").string());
  EXPECT_FALSE(cache.Find("ＭＳ Ｐゴシック"));
  cache.Remember("ＭＳ Ｐゴシック", {font.string(), 0, "IPAPGothic"});
  cache.Remember("Other", {font.string(), 0, "IPAPGothic"});
  const std::optional<FaceFile> found = cache.Find("ＭＳ Ｐゴシック");
  ASSERT_TRUE(found);
  EXPECT_EQ(found->path, font.string());
  EXPECT_EQ(found->family, "IPAPGothic");
  EXPECT_TRUE(cache.Find("Other"));
  EXPECT_FALSE(cache.Find("Unknown"));
  // The folder is the user's own.
  EXPECT_EQ(fs::status(folder_ / "cache" / "yokudeki").permissions(), fs::perms::owner_all);

  fs::resize_file(font, 1000);  // another size: the record no longer holds
  EXPECT_FALSE(cache.Find("ＭＳ Ｐゴシック"));
}

TEST_F(FaceCacheTest, AnotherFontconfigSetUpIsAMiss) {
  const FaceCache cache((folder_ / "faces").string());
  cache.Remember("ＭＳ Ｐゴシック", {kFont, 0, "IPAPGothic"});
  ASSERT_TRUE(cache.Find("ＭＳ Ｐゴシック"));
  setenv("FONTCONFIG_FILE", "/nonexistent/fonts.conf", 1);
  EXPECT_FALSE(cache.Find("ＭＳ Ｐゴシック"));
  unsetenv("FONTCONFIG_FILE");
  EXPECT_TRUE(cache.Find("ＭＳ Ｐゴシック"));
}

TEST_F(FaceCacheTest, DamagedOrHostileRecordsAreNeverUsed) {
  const fs::path cache_path = folder_ / "faces";
  // A good file to learn the header and the stamp from.
  const FaceCache cache(cache_path.string());
  cache.Remember("F", {kFont, 0, "IPAPGothic"});
  std::ifstream good(cache_path);
  std::string header, stamp, record;
  std::getline(good, header);
  std::getline(good, stamp);
  std::getline(good, record);
  good.close();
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
  for (const Case& c : cases) {
    std::ofstream(cache_path, std::ios::binary | std::ios::trunc) << c.contents;
    EXPECT_FALSE(cache.Find("F")) << c.name;
  }
  // The stamps of files that are not fonts were guessed above; a real one of a non-font must
  // fail the content check too.
  const FaceCache other((folder_ / "other").string());
  other.Remember("F", {text_file.string(), 0, "X"});
  EXPECT_FALSE(other.Find("F"));
}

TEST_F(FaceCacheTest, ACacheFileThatIsNotASmallFileIsPassedOverAtOnceAndReplaced) {
  // A pipe would block the start in open(); a device or a huge file would be read forever.
  const fs::path cache_path = folder_ / "faces";
  struct Case {
    const char* name;
    std::function<void()> make;
  } cases[] = {
      {"a pipe", [&] { ASSERT_EQ(mkfifo(cache_path.c_str(), 0600), 0); }},
      {"a link to /dev/zero", [&] { fs::create_symlink("/dev/zero", cache_path); }},
      {"a gigabyte",
       [&] {
         std::ofstream(cache_path) << "yokudeki face cache 1\n";
         fs::resize_file(cache_path, std::uintmax_t{1} << 30);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove(cache_path);
    c.make();
    // Looked up on a thread of its own, left behind should it block.
    auto found = std::make_shared<std::promise<bool>>();
    std::future<bool> answer = found->get_future();
    std::thread([found, path = cache_path.string()] {
      found->set_value(FaceCache(path).Find("F").has_value());
    }).detach();
    ASSERT_EQ(answer.wait_for(std::chrono::seconds(10)), std::future_status::ready) << "blocked";
    EXPECT_FALSE(answer.get());
    const FaceCache cache(cache_path.string());
    cache.Remember("F", {kFont, 0, "IPAPGothic"});
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(cache_path)));
    EXPECT_LT(fs::file_size(cache_path), 4096u);
    EXPECT_TRUE(cache.Find("F"));
  }
}

TEST_F(FaceCacheTest, AFontAddedToASubfolderOfAFontFolderIsAMiss) {
  // Fonts installed by hand into a folder below ~/.local/share/fonts, as a user does.
  const fs::path fonts = folder_ / "data" / "fonts" / "mine";
  fs::create_directories(fonts);
  setenv("XDG_DATA_HOME", (folder_ / "data").c_str(), 1);
  const FaceCache cache((folder_ / "faces").string());
  cache.Remember("F", {kFont, 0, "IPAPGothic"});
  EXPECT_TRUE(cache.Find("F"));
  // A later time than the folder had: file systems keep times coarsely.
  fs::copy_file(kFont, fonts / "new.ttf");
  fs::last_write_time(fonts, fs::last_write_time(fonts) + std::chrono::seconds(2));
  EXPECT_FALSE(cache.Find("F"));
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

TEST_F(FaceCacheTest, AFolderThatCannotBeWrittenIsNoError) {
  const FaceCache cache("/proc/yokudeki/faces");
  cache.Remember("F", {kFont, 0, "IPAPGothic"});
  EXPECT_FALSE(cache.Find("F"));
  const FaceCache none("");
  none.Remember("F", {kFont, 0, "IPAPGothic"});
  EXPECT_FALSE(none.Find("F"));
}

}  // namespace
