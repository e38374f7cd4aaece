#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

#include "base/FileReplacement.h"
#include "base/linux/TemporaryFile.h"
#include "tests/TestSupport.h"

namespace yokudeki {

namespace {

namespace fs = std::filesystem;

using FileReplacementTest = ScratchFolderTest;

std::string Contents(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST_F(FileReplacementTest, FailuresGiveTheReasonAndLeaveNoFile) {
  fs::create_directories(folder_ / "a folder");
  fs::create_symlink(folder_ / "loop-b", folder_ / "loop-a");
  fs::create_symlink(folder_ / "loop-a", folder_ / "loop-b");
  fs::create_symlink(folder_ / "missing" / "x.png", folder_ / "into-missing");
  fs::create_symlink("a folder/", folder_ / "to-folder-slash");
  fs::create_symlink("missing/", folder_ / "to-missing-slash");
  // A file of /proc may be opened but not written: the kernel's own reason, not a guess.
  std::string proc_reason = "opened";
  if (const int proc = open("/proc/version", O_WRONLY | O_TRUNC); proc < 0) {
    proc_reason = std::strerror(errno);
  } else {
    proc_reason = write(proc, "x", 1) < 0 ? std::strerror(errno) : "written";
    close(proc);
  }
  struct Case {
    std::string path;
    std::string reason;
  } cases[] = {
      {folder_ / "missing" / "picture.png", "No such file or directory"},
      {folder_ / "a folder", "Is a directory"},
      {(folder_ / "a folder").string() + "/", "Is a directory"},
      {(folder_ / "new folder").string() + "/", "No such file or directory"},
      {(folder_ / "loop-a").string() + "/", "Too many levels of symbolic links"},
      {"/proc/version/picture.png", "Not a directory"},
      {folder_ / "loop-a", "Too many levels of symbolic links"},
      {folder_ / "into-missing", "No such file or directory"},
      {folder_ / "to-folder-slash", "Is a directory"},
      {folder_ / "to-missing-slash", "No such file or directory"},
      {"/proc/version", proc_reason},
      {folder_ / (std::string(256, 'n') + ".png"), "File name too long"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ReplaceWholeFile(c.path, "bytes").Error(), c.reason) << c.path;
  // Nothing half-written anywhere, and the links are as they were.
  EXPECT_TRUE(fs::is_empty(folder_ / "a folder"));
  EXPECT_EQ(Entries(folder_),
            (std::vector<std::string>{"a folder", "into-missing", "loop-a", "loop-b",
                                      "to-folder-slash", "to-missing-slash"}));
}

TEST_F(FileReplacementTest, AReplacedFileKeepsItsModeAndAnyNameTheFileSystemTakesWorks) {
  // Its permissions stay, narrow or wide; other hard links keep the old contents.
  for (const fs::perms mode : {fs::perms(0600), fs::perms(0640), fs::perms(0666)}) {
    const fs::path file = folder_ / "kept.png", other = folder_ / "other-link.png";
    std::ofstream(file) << "old";
    fs::permissions(file, mode);
    fs::create_hard_link(file, other);
    ASSERT_TRUE(ReplaceWholeFile(file, "new").Ok());
    EXPECT_EQ(fs::status(file).permissions(), mode);
    EXPECT_EQ(Contents(file), "new");
    EXPECT_EQ(Contents(other), "old");
    fs::remove(file);
    fs::remove(other);
  }
  // A new file gets what the umask leaves of 0666.
  const mode_t mask = umask(022);
  ASSERT_TRUE(ReplaceWholeFile(folder_ / "new.png", "new").Ok());
  umask(mask);
  EXPECT_EQ(fs::status(folder_ / "new.png").permissions(), fs::perms(0644));
  // Names up to the file system's limit, 255 bytes here, leave room for nothing more.
  for (std::size_t length : {249u, 255u}) {
    const fs::path longest = folder_ / (std::string(length - 4, 'n') + ".png");
    EXPECT_TRUE(ReplaceWholeFile(longest, "whole").Ok()) << length;
    EXPECT_EQ(Contents(longest), "whole") << length;
  }
  // A file that may not be written is not replaced, as a redirection would not overwrite it.
  if (geteuid() != 0) {
    const fs::path locked = folder_ / "locked.png";
    std::ofstream(locked) << "old";
    fs::permissions(locked, fs::perms(0444));
    EXPECT_EQ(ReplaceWholeFile(locked, "new").Error(), "Permission denied");
    EXPECT_EQ(Contents(locked), "old");
  }
}

TEST_F(FileReplacementTest, ADanglingLinkGetsItsTargetMade) {
  fs::create_directories(folder_ / "pictures");
  fs::create_symlink("pictures/target.png", folder_ / "link.png");  // relative to the link
  ASSERT_TRUE(ReplaceWholeFile(folder_ / "link.png", "made").Ok());
  EXPECT_TRUE(fs::is_symlink(fs::symlink_status(folder_ / "link.png")));
  EXPECT_EQ(Contents(folder_ / "pictures" / "target.png"), "made");
  EXPECT_EQ(Entries(folder_ / "pictures"), std::vector<std::string>{"target.png"});
}

TEST_F(FileReplacementTest, PipesAreWrittenInPlaceAndLinksFollowed) {
  // A pipe (as /dev/stdout or a device would be) keeps being a pipe: renaming a finished
  // file over it would replace it.
  const fs::path pipe = folder_ / "pipe";
  ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
  std::string received;
  std::thread reader([&] { received = Contents(pipe); });
  EXPECT_TRUE(ReplaceWholeFile(pipe, "through the pipe").Ok());
  reader.join();
  EXPECT_TRUE(fs::is_fifo(fs::symlink_status(pipe)));
  EXPECT_EQ(received, "through the pipe");

  // A link stays a link, and the file it names gets the bytes.
  const fs::path file = folder_ / "real.png", link = folder_ / "link.png";
  std::ofstream(file) << "old";
  fs::create_symlink(file, link);
  ASSERT_TRUE(ReplaceWholeFile(link, "new").Ok());
  EXPECT_TRUE(fs::is_symlink(fs::symlink_status(link)));
  EXPECT_EQ(Contents(file), "new");
}

TEST_F(FileReplacementTest, ALinkIsFollowedOnlyWhereTheKernelWouldFollowIt) {
  // Links another user made: changing their owner needs root.
  if (geteuid() != 0) GTEST_SKIP() << "needs root to give a link to another user";
  constexpr uid_t kOther = 65000;
  const fs::path victims = folder_ / "victims";
  fs::create_directories(victims);
  const fs::path victim = victims / "victim.txt";
  struct Case {
    const char* name;
    mode_t folder_mode;
    uid_t folder_owner, link_owner;
    bool dangling;
    bool followed;
  } cases[] = {
      {"another user's link in a shared folder", 01777, 0, kOther, false, false},
      {"another user's dangling link in a shared folder", 01777, 0, kOther, true, false},
      {"our own link in a shared folder", 01777, 0, 0, false, true},
      {"the link of the shared folder's owner", 01777, kOther, kOther, false, true},
      {"another user's link in a folder that is not sticky", 0777, 0, kOther, false, true},
      {"another user's link in a sticky folder only its owner writes", 01755, 0, kOther, false,
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path shared = folder_ / "shared";
    fs::remove_all(shared);
    fs::remove(victim);
    fs::create_directory(shared);
    ASSERT_EQ(chmod(shared.c_str(), c.folder_mode), 0);
    ASSERT_EQ(chown(shared.c_str(), c.folder_owner, 0), 0);
    if (!c.dangling) std::ofstream(victim) << "precious";
    const fs::path link = shared / "picture.png";
    fs::create_symlink(victim, link);
    ASSERT_EQ(lchown(link.c_str(), c.link_owner, 0), 0);

    const Outcome replaced = ReplaceWholeFile(link, "picture");
    EXPECT_EQ(replaced.Ok(), c.followed) << replaced.Error();
    if (c.followed) {
      EXPECT_EQ(Contents(victim), "picture");
    } else {
      EXPECT_EQ(replaced.Error(), "not following the symbolic link '" + link.string() +
                                      "', which another user owns in a shared folder");
      EXPECT_EQ(fs::exists(victim), !c.dangling);
      if (!c.dangling) {
        EXPECT_EQ(Contents(victim), "precious");
      }
      EXPECT_EQ(Entries(shared), std::vector<std::string>{"picture.png"});
    }
    EXPECT_TRUE(fs::is_symlink(fs::symlink_status(link)));
  }
  // The rule holds for every link on the way: our own link to another user's one.
  const fs::path shared = folder_ / "shared";
  const fs::path ours = folder_ / "ours.png";
  fs::create_symlink(shared / "picture.png", ours);
  ASSERT_EQ(lchown((shared / "picture.png").c_str(), kOther, 0), 0);
  ASSERT_EQ(chown(shared.c_str(), 0, 0), 0);
  ASSERT_EQ(chmod(shared.c_str(), 01777), 0);
  std::ofstream(victim) << "precious";
  EXPECT_NE(ReplaceWholeFile(ours, "picture").Error().find(shared / "picture.png"),
            std::string::npos);
  EXPECT_EQ(Contents(victim), "precious");
}

TEST_F(FileReplacementTest, ALongChainOfRelativeLinksIsFollowedAsTheKernelFollowsIt) {
  // Twenty links, each through a folder with a long name and back: a path made by joining
  // their targets would pass PATH_MAX long before the end, though the kernel follows them.
  const std::string long_name(250, 'L');
  fs::create_directory(folder_ / long_name);
  for (int i = 0; i < 20; ++i) {
    const std::string next = i == 19 ? "picture.png" : "link" + std::to_string(i + 1);
    fs::create_symlink(long_name + "/../" + next, folder_ / ("link" + std::to_string(i)));
  }
  ASSERT_TRUE(ReplaceWholeFile(folder_ / "link0", "at the end").Ok());
  EXPECT_EQ(Contents(folder_ / "picture.png"), "at the end");
  EXPECT_TRUE(fs::is_symlink(fs::symlink_status(folder_ / "link0")));
}

TEST_F(FileReplacementTest, AnotherUsersFileOrPipeInASharedFolderIsNeverWritten) {
  // What the kernel's fs.protected_regular and fs.protected_fifos keep even root from opening:
  // otherwise the owner could read what is written, or change it afterwards.
  if (geteuid() != 0) GTEST_SKIP() << "needs root to give a file to another user";
  constexpr uid_t kOther = 65000;
  struct Case {
    const char* name;
    bool pipe;
    mode_t folder_mode;
    uid_t folder_owner, file_owner;
    bool written;
  } cases[] = {
      {"another user's file in a shared folder", false, 01777, 0, kOther, false},
      {"another user's pipe in a shared folder", true, 01777, 0, kOther, false},
      {"our own file in a shared folder", false, 01777, 0, 0, true},
      {"the shared folder's owner's file", false, 01777, kOther, kOther, true},
      {"another user's file in a folder that is not sticky", false, 0777, 0, kOther, true},
      {"another user's file in a sticky folder only its owner writes", false, 01755, 0, kOther,
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path shared = folder_ / "shared", file = shared / "picture.png";
    fs::remove_all(shared);
    fs::create_directory(shared);
    ASSERT_EQ(chmod(shared.c_str(), c.folder_mode), 0);
    ASSERT_EQ(chown(shared.c_str(), c.folder_owner, 0), 0);
    if (c.pipe) {
      ASSERT_EQ(mkfifo(file.c_str(), 0666), 0);
    } else {
      std::ofstream(file) << "theirs";
      ASSERT_EQ(chmod(file.c_str(), 0666), 0);
    }
    ASSERT_EQ(chown(file.c_str(), c.file_owner, 0), 0);
    const Outcome replaced = ReplaceWholeFile(file, "picture");
    EXPECT_EQ(replaced.Ok(), c.written) << replaced.Error();
    if (c.written) {
      EXPECT_EQ(Contents(file), "picture");
      continue;
    }
    EXPECT_EQ(replaced.Error(),
              "not writing to '" + file.string() + "', which another user owns in a shared folder");
    struct stat status {};
    ASSERT_EQ(lstat(file.c_str(), &status), 0);
    EXPECT_EQ(status.st_uid, kOther);
    if (!c.pipe) {
      EXPECT_EQ(Contents(file), "theirs");
    }
    EXPECT_EQ(Entries(shared), std::vector<std::string>{"picture.png"});
  }
}

TEST_F(FileReplacementTest, NothingIsLeftWhenTheProgramIsKilledWhileWriting) {
  // SIGKILL cannot be caught: only a file that has no name until it is whole leaves nothing.
  const int folder = open(folder_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(folder, 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    Result<std::unique_ptr<TemporaryFile>> temporary = TemporaryFile::Make(folder, 0666);
    if (!temporary.Ok()) _exit(1);
    [[maybe_unused]] const ssize_t written = write((*temporary)->Descriptor(), "half", 4);
    raise(SIGKILL);
    _exit(0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  close(folder);
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
  EXPECT_EQ(Entries(folder_), std::vector<std::string>{});
}

}  // namespace

}  // namespace yokudeki
