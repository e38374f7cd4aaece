// The folder the program keeps its caches in: used only while it is the user's alone, and its
// files never read or written through a link, whoever changes names meanwhile.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <iterator>
#include <memory>
#include <thread>
#include <vector>

#include "base/linux/PrivateFolder.h"
#include "tests/TestSupport.h"

namespace yokudeki {

namespace {

namespace fs = std::filesystem;

using PrivateFolderTest = ScratchFolderTest;

constexpr uid_t kOther = 65000;

std::string Slurp(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST_F(PrivateFolderTest, OnlyAFolderThatIsTheUsersAloneIsUsed) {
  const bool root = geteuid() == 0;
  struct Case {
    const char* name;
    std::function<void(const fs::path&)> make;
    bool used;
  } cases[] = {
      {"private",
       [](const fs::path& p) {
         fs::create_directory(p);
         chmod(p.c_str(), 0700);
       },
       true},
      {"readable by all",
       [](const fs::path& p) {
         fs::create_directory(p);
         chmod(p.c_str(), 0755);
       },
       true},
      {"writable by the group",
       [](const fs::path& p) {
         fs::create_directory(p);
         chmod(p.c_str(), 0770);
       },
       false},
      {"writable by all, sticky",
       [](const fs::path& p) {
         fs::create_directory(p);
         chmod(p.c_str(), 01777);
       },
       false},
      {"a link to a private folder",
       [this](const fs::path& p) {
         fs::create_directory(folder_ / "real");
         chmod((folder_ / "real").c_str(), 0700);
         fs::create_directory_symlink(folder_ / "real", p);
       },
       false},
      {"a file", [](const fs::path& p) { std::ofstream(p) << "x"; }, false},
      {"missing", [](const fs::path&) {}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path path = folder_ / "cache";
    fs::remove_all(path);
    fs::remove_all(folder_ / "real");
    c.make(path);
    EXPECT_EQ(PrivateFolder::Open(path, "", false).has_value(), c.used);
  }
  if (root) {
    // Another user's folder, as a root run with that user's HOME would find it.
    const fs::path theirs = folder_ / "theirs";
    fs::create_directory(theirs);
    chmod(theirs.c_str(), 0700);
    ASSERT_EQ(chown(theirs.c_str(), kOther, kOther), 0);
    EXPECT_FALSE(PrivateFolder::Open(theirs, "", true));
  }
}

TEST_F(PrivateFolderTest, OnlyTheCacheFolderAndTheHomesDotCacheAreEverMade) {
  // The home is `home`; `cache` the folder asked for; `there` what exists before; `made` what
  // is there after, made private.
  struct Case {
    const char* name;
    std::string cache;
    std::vector<std::string> there, made;
  } cases[] = {
      {"in an existing home",
       "home/.cache/yokudeki",
       {"home"},
       {"home/.cache", "home/.cache/yokudeki"}},
      {"in an existing cache folder", "xdg/yokudeki", {"home", "xdg"}, {"xdg/yokudeki"}},
      {"a home that does not exist", "home/.cache/yokudeki", {}, {}},
      {"a cache folder that does not exist", "xdg/yokudeki", {"home"}, {}},
      {"deeper in the home", "home/.cache/more/yokudeki", {"home"}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(folder_ / "home");
    fs::remove_all(folder_ / "xdg");
    for (const std::string& folder : c.there) fs::create_directory(folder_ / folder);
    EXPECT_EQ(PrivateFolder::Open(folder_ / c.cache, folder_ / "home", true).has_value(),
              !c.made.empty());
    for (const std::string& made : c.made) {
      EXPECT_EQ(fs::status(folder_ / made).permissions(), fs::perms::owner_all) << made;
    }
    std::vector<std::string> now;
    for (const auto& entry : fs::recursive_directory_iterator(folder_)) {
      now.push_back(fs::relative(entry.path(), folder_).string());
    }
    std::vector<std::string> expected = c.there;
    expected.insert(expected.end(), c.made.begin(), c.made.end());
    std::sort(now.begin(), now.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(now, expected);
  }
  if (geteuid() != 0) GTEST_SKIP() << "needs root to play another user's home";
  // Root with another user's HOME, as sudo keeping HOME runs it: nothing is made there, since a
  // folder of root's in that home would keep the user's own runs from keeping anything.
  const fs::path home = folder_ / "their-home";
  fs::create_directory(home);
  ASSERT_EQ(chown(home.c_str(), kOther, kOther), 0);
  EXPECT_FALSE(PrivateFolder::Open(home / ".cache" / "yokudeki", home, true));
  EXPECT_TRUE(fs::is_empty(home));
}

TEST_F(PrivateFolderTest, EveryFolderAboveUpToTheHomeMustBeSafeFromOthers) {
  // folder_/above/home/.cache/yokudeki, with `home` the home: one folder on the way set as the
  // case says. A folder above the home is not the user's to answer for.
  const bool root = geteuid() == 0;
  struct Case {
    const char* name;
    const char* folder;
    mode_t mode;
    uid_t owner;  // 0 for whoever runs the test
    bool used;
  } cases[] = {
      {"all private", "above/home/.cache", 0700, 0, true},
      {".cache writable by the group", "above/home/.cache", 0770, 0, false},
      {"the home writable by all", "above/home", 0777, 0, false},
      {"the home sticky and writable by all", "above/home", 01777, 0, true},
      {"a folder above the home writable by all", "above", 0777, 0, true},
      {".cache another user's", "above/home/.cache", 0755, kOther, false},
      {"the home another user's", "above/home", 0755, kOther, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.owner != 0 && !root) continue;
    fs::remove_all(folder_ / "above");
    const fs::path home = folder_ / "above" / "home", cache = home / ".cache" / "yokudeki";
    fs::create_directories(cache);
    for (const fs::path& folder : {home.parent_path(), home, cache.parent_path(), cache}) {
      chmod(folder.c_str(), 0755);
    }
    chmod(cache.c_str(), 0700);
    ASSERT_EQ(chmod((folder_ / c.folder).c_str(), c.mode), 0);
    if (c.owner != 0) {
      ASSERT_EQ(chown((folder_ / c.folder).c_str(), c.owner, c.owner), 0);
    }
    EXPECT_EQ(PrivateFolder::Open(cache, home, false).has_value(), c.used);
  }
}

TEST_F(PrivateFolderTest, FilesThatAreNotSmallOrdinaryFilesAreNeitherReadNorWrittenThrough) {
  fs::permissions(folder_, fs::perms::owner_all);
  const std::optional<PrivateFolder> cache = PrivateFolder::Open(folder_, "", false);
  ASSERT_TRUE(cache);
  const fs::path victim = folder_.parent_path() / (folder_.filename().string() + "-victim");
  std::ofstream(victim) << "precious";
  const fs::path file = folder_ / "faces";
  // A pipe would block the start; a device or a huge file would be read forever; a link could
  // lead anywhere.
  struct Case {
    const char* name;
    std::function<void()> make;
  } cases[] = {
      {"a pipe", [&] { ASSERT_EQ(mkfifo(file.c_str(), 0600), 0); }},
      {"a link to /dev/zero", [&] { fs::create_symlink("/dev/zero", file); }},
      {"a link to a small file", [&] { fs::create_symlink(victim, file); }},
      {"a gigabyte",
       [&] {
         std::ofstream(file) << "yokudeki face cache 1\n";
         fs::resize_file(file, std::uintmax_t{1} << 30);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove(file);
    c.make();
    // Read on a thread of its own, left behind should it block.
    auto read = std::make_shared<std::promise<bool>>();
    std::future<bool> answer = read->get_future();
    std::thread([read, path = folder_] {
      read->set_value(PrivateFolder::Open(path, "", false)->Read("faces", 64 * 1024).has_value());
    }).detach();
    ASSERT_EQ(answer.wait_for(std::chrono::seconds(10)), std::future_status::ready) << "blocked";
    EXPECT_FALSE(answer.get());
    // Replaced by an ordinary file of its own, never written through.
    ASSERT_TRUE(cache->Replace("faces", "new").Ok());
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(file)));
    EXPECT_EQ(cache->Read("faces", 64 * 1024), "new");
    EXPECT_EQ(fs::status(file).permissions(), fs::perms::owner_read | fs::perms::owner_write);
  }
  EXPECT_EQ(Slurp(victim), "precious");
  fs::remove(victim);
  // Nothing left beside the file.
  EXPECT_EQ(Entries(folder_), std::vector<std::string>{"faces"});
}

TEST_F(PrivateFolderTest, ARacerPlantingLinksNeverGetsAWriteThroughThem) {
  fs::permissions(folder_, fs::perms::owner_all);
  const fs::path victim = folder_.parent_path() / (folder_.filename().string() + "-victim");
  std::ofstream(victim) << "precious";
  const std::optional<PrivateFolder> cache = PrivateFolder::Open(folder_, "", false);
  ASSERT_TRUE(cache);
  // The racer puts a link to the victim at the cache file's name again and again, as fast as
  // it can, while the cache is read and replaced.
  std::atomic<bool> done = false;
  std::thread racer([&] {
    const fs::path file = folder_ / "lettering";
    while (!done) {
      unlink(file.c_str());
      [[maybe_unused]] const int linked = symlink(victim.c_str(), file.c_str());
    }
  });
  for (int i = 0; i < 2000; ++i) {
    [[maybe_unused]] const Outcome replaced =
        cache->Replace("lettering", "cache " + std::to_string(i));
    const std::optional<std::string> read = cache->Read("lettering", 1024);
    if (read) {
      EXPECT_TRUE(read->starts_with("cache ")) << *read;
    }
  }
  done = true;
  racer.join();
  EXPECT_EQ(Slurp(victim), "precious");
  fs::remove(victim);
}

}  // namespace

}  // namespace yokudeki
