// --output on a machine shared with other users, and at the limits a shell can set: the
// picture never lands where another user pointed it, and nothing is left half-written.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "tests/ProgramRun.h"
#include "tests/TestSupport.h"

namespace yokudeki {

namespace {

namespace fs = std::filesystem;

using OutputFileTest = ScratchFolderTest;

// The second user of the machine, who plants links; the first is nobody, or root.
constexpr uid_t kPlanter = 65000;

TEST_F(OutputFileTest, ALinkAnotherUserPlantedInASharedFolderIsNotFollowed) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to act as two users";
  fs::permissions(folder_, fs::perms(0755));
  // A shared folder such as /tmp, and the victim's own private folder.
  const fs::path shared = folder_ / "shared";
  fs::create_directory(shared);
  fs::permissions(shared, fs::perms(01777));
  struct Case {
    const char* user;
    const char* wrapper;
    uid_t uid;
    bool dangling;
  } cases[] = {
      {"an ordinary user", "setpriv --reuid=nobody --regid=nogroup --clear-groups", 65534, false},
      {"an ordinary user, a dangling link", "setpriv --reuid=nobody --regid=nogroup --clear-groups",
       65534, true},
      {"root", "", 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.user);
    const fs::path home = folder_ / "home";
    fs::remove_all(home);
    fs::create_directory(home);
    ASSERT_EQ(chown(home.c_str(), c.uid, c.uid), 0);
    fs::permissions(home, fs::perms(0700));
    const fs::path victim = home / "victim.txt";
    if (!c.dangling) {
      std::ofstream(victim) << "precious";
      ASSERT_EQ(chown(victim.c_str(), c.uid, c.uid), 0);
      fs::permissions(victim, fs::perms(0600));
    }
    // The other user's link, planted where the victim is about to save a picture.
    const fs::path link = shared / "picture.png";
    fs::remove(link);
    fs::create_symlink(victim, link);
    ASSERT_EQ(lchown(link.c_str(), kPlanter, kPlanter), 0);

    const ProgramRun run = RunProgram("--seed 0 -o " + link.string(), "", c.wrapper);
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_EQ(run.err, "yokudeki: cannot save the picture to '" + link.string() +
                           "': not following the symbolic link '" + link.string() +
                           "', which another user owns in a shared folder\n");
    EXPECT_EQ(fs::exists(victim), !c.dangling);
    if (!c.dangling) {
      EXPECT_EQ(Slurp(victim), "precious");
    }
    EXPECT_EQ(Entries(shared), std::vector<std::string>{"picture.png"});
    EXPECT_EQ(Entries(home).size(), c.dangling ? 0u : 1u);
  }
  // The user's own link there is followed, as ever.
  const fs::path own = shared / "own.png";
  fs::create_symlink(folder_ / "target.png", own);
  const ProgramRun run = RunProgram("--seed 0 --figure 1 -o " + own.string());
  EXPECT_EQ(run.exit_code, 0) << run.err;
  EXPECT_EQ(ReadPng(folder_ / "target.png")->pixels, Activate(0, 1).picture);
}

TEST_F(OutputFileTest, AFileSizeLimitIsAnErrorThatLeavesNothing) {
  // ulimit -f 8: eight blocks of 1024 bytes, too few for the picture.
  const fs::path folder = folder_ / "d";
  fs::create_directory(folder);
  const int status =
      std::system(("sh -c 'ulimit -f 8; exec " + std::string(YOKUDEKI_PROGRAM) + " --seed 0 -o " +
                   (folder / "p.png").string() + " 2>" + (folder_ / "err").string() + "'")
                      .c_str());
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status;
  EXPECT_EQ(Slurp(folder_ / "err"), "yokudeki: cannot save the picture to '" +
                                        (folder / "p.png").string() + "': File too large\n");
  EXPECT_TRUE(fs::is_empty(folder));
}

TEST_F(OutputFileTest, AReplacedFileKeepsItsOwnerAndGroupOrIsWrittenInPlace) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to act as two users";
  // User a, in group g; user b. A folder of group g that its members may write.
  constexpr uid_t kA = 65001, kB = 65002;
  constexpr gid_t kG = 65010, kOtherGroup = 65011;
  fs::permissions(folder_, fs::perms(0755));
  const fs::path shared = folder_ / "d";
  fs::create_directory(shared);
  ASSERT_EQ(chown(shared.c_str(), 0, kG), 0);
  fs::permissions(shared, fs::perms(0775));
  const bool acls = std::system("command -v setfacl >/dev/null") == 0;
  struct Case {
    const char* name;
    uid_t owner;
    gid_t group;
    int mode;
    const char* access_list;  // for setfacl, or null
    bool in_place;            // written as cp writes it: the same file, its other links too
  } cases[] = {
      {"b's file that the group lets a write", kB, kG, 0660, nullptr, true},
      {"a's own file of the group", kA, kG, 0640, nullptr, false},
      {"a's own file of a group a is not in", kA, kOtherGroup, 0664, nullptr, true},
      {"a's own file with an access list", kA, kA, 0600, "u:65002:rw", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.access_list && !acls) continue;
    const fs::path file = shared / "f.png";
    fs::remove(shared / "other link");
    std::ofstream(file) << "precious";
    ASSERT_EQ(chown(file.c_str(), c.owner, c.group), 0);
    fs::permissions(file, fs::perms(c.mode));
    if (c.access_list) {
      ASSERT_EQ(
          std::system(("setfacl -m " + std::string(c.access_list) + " " + file.string()).c_str()),
          0);
    }
    fs::create_hard_link(file, shared / "other link");
    struct stat before {};
    ASSERT_EQ(stat(file.c_str(), &before), 0);

    const ProgramRun run =
        RunProgram("--seed 0 --figure 1 -o " + file.string(), "",
                   "setpriv --reuid=65001 --regid=65001 --groups=" + std::to_string(kG));
    ASSERT_EQ(run.exit_code, 0) << run.err;
    struct stat after {};
    ASSERT_EQ(stat(file.c_str(), &after), 0);
    EXPECT_EQ(after.st_uid, c.owner);
    EXPECT_EQ(after.st_gid, c.group);
    EXPECT_EQ(after.st_mode & 07777, before.st_mode & 07777);
    EXPECT_EQ(after.st_ino == before.st_ino, c.in_place);
    EXPECT_EQ(Slurp(shared / "other link") == Slurp(file), c.in_place);
    EXPECT_EQ(ReadPng(file)->pixels, Activate(0, 1).picture);
    if (c.access_list) {
      EXPECT_EQ(
          std::system(
              ("getfacl -c " + file.string() + " 2>/dev/null | grep -q '^user:65002:rw-'").c_str()),
          0);
    }
    EXPECT_EQ(Entries(shared), (std::vector<std::string>{"f.png", "other link"}));
  }
}

TEST_F(OutputFileTest, APipeBoundOverProcsFreeMemoryListDoesNotHoldUpTheStart) {
  // In a mount namespace of its own, a named pipe stands where /proc/buddyinfo was: nobody will
  // ever write to it. The picture is made all the same, on small pages.
  if (geteuid() != 0 || std::system("unshare -m true 2>/dev/null") != 0) {
    GTEST_SKIP() << "needs root and mount namespaces";
  }
  const fs::path pipe = folder_ / "pipe";
  ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
  const fs::path picture = folder_ / "p.png";
  const int status = std::system(("timeout 120 unshare -m sh -c 'mount --bind " + pipe.string() +
                                  " /proc/buddyinfo && exec " + YOKUDEKI_PROGRAM +
                                  " --seed 0 --figure 1 -o " + picture.string() + "'")
                                     .c_str());
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_EQ(ReadPng(picture)->pixels, Activate(0, 1).picture);
}

TEST_F(OutputFileTest, EverySpellingOfAnOwnDescriptorIsThatDescriptor) {
  // However the name is spelt, what it leads to decides: standard output appended to stays
  // appended to, and one closed at the start is an error, never a picture quietly lost or a
  // log cut short.
  fs::create_symlink("/dev/stdout", folder_ / "link.png");
  fs::create_symlink("link.png", folder_ / "chain.png");
  const char* spellings[] = {"-",
                             "/dev/stdout",
                             "//dev/stdout",
                             "/dev/./stdout",
                             "/dev/fd/1",
                             "/proc/self/fd/../fd/1",
                             "/proc/thread-self/fd/1",
                             "/proc/$$/fd/1",  // the shell execs the program: its own id
                             "link.png",
                             "chain.png"};
  for (const char* spelling : spellings) {
    SCOPED_TRACE(spelling);
    const std::string program = "cd '" + folder_.string() + "' && exec " + YOKUDEKI_PROGRAM +
                                " --seed 0 --figure 1 -o " + spelling;
    // Open for appending: the log keeps what it had, and the picture follows it, whole.
    std::ofstream(folder_ / "log") << "KEEP\n";
    int status = std::system(("sh -c '" + program + " >> log'").c_str());
    EXPECT_EQ(status, 0);
    const std::string log = Slurp(folder_ / "log");
    ASSERT_TRUE(log.starts_with("KEEP\n")) << log.substr(0, 16);
    std::ofstream(folder_ / "picture.png", std::ios::binary) << log.substr(5);
    const auto image = ReadPng(folder_ / "picture.png");
    ASSERT_TRUE(image);
    EXPECT_EQ(image->pixels, Activate(0, 1).picture);
    // Closed at the start: nothing is written anywhere, and the program says so.
    status = std::system(("sh -c '" + program + " >&- 2>err'").c_str());
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status;
    EXPECT_NE(Slurp(folder_ / "err").find("Bad file descriptor"), std::string::npos)
        << Slurp(folder_ / "err");
  }
  // Standard input, closed or open only for reading, is no place for a picture either.
  for (const char* input : {"<&-", "</dev/null"}) {
    SCOPED_TRACE(input);
    const int status = std::system(("cd '" + folder_.string() + "' && " + YOKUDEKI_PROGRAM +
                                    " --seed 0 -o /dev/./stdin " + input + " 2>err")
                                       .c_str());
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status;
    EXPECT_NE(Slurp(folder_ / "err").find("Bad file descriptor"), std::string::npos);
  }
  EXPECT_EQ(Entries(folder_),
            (std::vector<std::string>{"chain.png", "err", "link.png", "log", "picture.png"}));
}

}  // namespace

}  // namespace yokudeki
