// The real program from the outside: its options, messages, exit codes and --output files.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "canvas/png/Png.h"
#include "tests/ProgramRun.h"
#include "tests/TestSupport.h"

namespace yokudeki {

namespace {

namespace fs = std::filesystem;

using ProgramTest = ScratchFolderTest;

// Makes the Japanese locale `name` in `charmap` below `locales`, for LOCPATH, as a Japanese
// desktop has one installed; false if localedef (Debian's locales package) cannot.
bool MakeLocale(const fs::path& locales, const std::string& charmap, const std::string& name) {
  fs::create_directories(locales);
  return std::system(("localedef -i ja_JP -f " + charmap + " " + (locales / name).string() +
                      " >/dev/null 2>&1")
                         .c_str()) == 0;
}

TEST_F(ProgramTest, HelpAndVersion) {
  const ProgramRun version = RunProgram("--version");
  EXPECT_EQ(version.exit_code, 0);
  EXPECT_EQ(version.out,
            "yokudeki 2.1.1.1\n"
            "Copyright (C) 2026 yokudeki developers\n"
            "License: MIT; this is free software, and there is NO WARRANTY.\n");
  const ProgramRun help = RunProgram("-h");
  EXPECT_EQ(help.exit_code, 0);
  EXPECT_NE(help.out.find("-o, --output=FILE"), std::string::npos);
  EXPECT_EQ(help.err, "");
}

TEST_F(ProgramTest, ANameOfAnOpenDescriptorIsWrittenInPlace) {
  // Each runs in bash in the scratch folder; the picture must end up in the file named, whole.
  struct Case {
    const char* name;
    std::string command;
    std::string file;
    std::string before;  // what the file starts with, before the picture
  } cases[] = {
      {"/dev/stdout into a pipe", "$P -o /dev/stdout | cat > piped.png", "piped.png", ""},
      {"/proc/self/fd/1 into a pipe", "$P -o /proc/self/fd/1 | cat > proc.png", "proc.png", ""},
      {"a process substitution, /dev/fd/63", "$P -o >(cat > substituted.png); wait $!",
       "substituted.png", ""},
      {"an append stays an append", "echo first > log.png; $P -o /dev/stdout >> log.png", "log.png",
       "first\n"},
      {"a link to /dev/stdout into a pipe",
       "ln -s /dev/stdout link.png; $P -o link.png | cat > linked.png", "linked.png", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string command = c.command;
    command.replace(command.find("$P"), 2, YOKUDEKI_PROGRAM " --seed 0 --figure 1");
    const fs::path script = folder_ / "run.sh";
    std::ofstream(script) << "cd '" << folder_.string() << "' && " << command << "\n";
    ASSERT_EQ(std::system(("bash " + script.string()).c_str()), 0);
    fs::remove(script);
    const std::string file = Slurp(folder_ / c.file);
    ASSERT_TRUE(file.starts_with(c.before)) << file.substr(0, 16);
    std::ofstream(folder_ / "picture.png", std::ios::binary) << file.substr(c.before.size());
    auto image = ReadPng(folder_ / "picture.png");
    ASSERT_TRUE(image);
    EXPECT_EQ(image->pixels, Activate(0, 1).picture);
  }
  // A standard output whose file was removed is written into that file, not into a new one
  // named after the link "… (deleted)".
  ASSERT_EQ(std::system(("cd '" + folder_.string() + "' && bash -c 'exec >gone.png; rm gone.png; " +
                         YOKUDEKI_PROGRAM + " -o /dev/stdout'")
                            .c_str()),
            0);
  EXPECT_EQ(Entries(folder_),
            (std::vector<std::string>{"link.png", "linked.png", "log.png", "picture.png",
                                      "piped.png", "proc.png", "substituted.png"}));
  // A terminal is refused as for -o -.
  const int status = std::system(
      ("script -qec '" + std::string(YOKUDEKI_PROGRAM) + " -o /dev/stdout' /dev/null >/dev/null")
          .c_str());
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 2) << status;
}

TEST_F(ProgramTest, EveryLineOfTheHelpFitsAnEightyColumnTerminal) {
  // Display columns, as a terminal counts them: a Japanese character takes two.
  std::setlocale(LC_CTYPE, "C.UTF-8");
  for (const char* language : {"LANGUAGE=en", "LANGUAGE=ja"}) {
    const ProgramRun help = RunProgram("--help", std::string("LANG=C.UTF-8 ") + language);
    ASSERT_EQ(help.exit_code, 0) << language;
    ASSERT_GT(std::count(help.out.begin(), help.out.end(), '\n'), 20) << language;
    std::istringstream lines(help.out);
    for (std::string line; std::getline(lines, line);) {
      std::wstring wide(line.size() + 1, L'\0');
      wide.resize(std::mbstowcs(wide.data(), line.c_str(), wide.size()));
      EXPECT_LE(wcswidth(wide.c_str(), wide.size()), 79) << language << ": " << line;
    }
  }
  std::setlocale(LC_CTYPE, "C");
}

TEST_F(ProgramTest, AFileNameIsShownAsTheLocaleReadsIt) {
  // A Japanese locale in EUC-JP, whose file names are in EUC-JP too.
  const fs::path locales = folder_ / "locales";
  ASSERT_TRUE(MakeLocale(locales, "EUC-JP", "ja_JP.eucJP"));
  const std::string kanji = "\xB4\xC1\xBB\xFA";  // 漢字 in EUC-JP
  const std::string environment = "LOCPATH=" + locales.string() + " LC_ALL=ja_JP.eucJP";
  struct Case {
    std::string name, shown;
  } cases[] = {
      {kanji + ".png", kanji + ".png"},
      // Not a character there: escaped, as are controls.
      {"\xFF" + kanji + "\x1B.png", "\\xFF" + kanji + "\\x1B.png"},
  };
  for (const Case& c : cases) {
    const ProgramRun run =
        RunProgram("--seed 0 --output '/nonexistent/" + c.name + "'", environment);
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_NE(run.err.find("'/nonexistent/" + c.shown + "'"), std::string::npos) << run.err;
  }
}

TEST_F(ProgramTest, AFailedWriteOfStandardOutputIsAnError) {
  // A full disk, and a standard output closed before the start (a wrapper's `>&-`): the
  // picture went nowhere, and a script must not be told it worked.
  const fs::path err = folder_ / "err";
  for (const char* redirection : {">/dev/full", ">&-"}) {
    for (const char* option : {"--help", "--version", "--seed 0 --output -",
                               "--seed 0 --output /dev/stdout", "--seed 0 --output /dev/fd/1"}) {
      SCOPED_TRACE(std::string(option) + " " + redirection);
      const int status = std::system(
          (std::string(YOKUDEKI_PROGRAM " ") + option + " " + redirection + " 2>" + err.string())
              .c_str());
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status;
      const std::string reason =
          redirection == std::string(">&-") ? "Bad file descriptor" : "No space left on device";
      EXPECT_NE(Slurp(err).find(reason), std::string::npos) << Slurp(err);
    }
  }
}

TEST_F(ProgramTest, OutputDashWritesThePngToStandardOutput) {
  const fs::path path = folder_ / "piped.png";
  const int status =
      std::system((YOKUDEKI_PROGRAM " -f 1 -s 0 -o - | cat >" + path.string()).c_str());
  ASSERT_EQ(status, 0);
  auto image = ReadPng(path);
  ASSERT_TRUE(image);
  EXPECT_EQ(image->pixels, Activate(0, 1).picture);
}

TEST_F(ProgramTest, OutputWritesThePictureOfTheSeededFigure) {
  const fs::path path = folder_ / "b.png";
  const ProgramRun run = RunProgram("--figure 1 --seed 0 --output " + path.string(), "DISPLAY=");
  ASSERT_EQ(run.exit_code, 0) << run.err;
  EXPECT_EQ(run.err, "");
  auto image = ReadPng(path);
  ASSERT_TRUE(image);
  EXPECT_EQ(image->pixels, Activate(0, 1).picture);

  // Without --figure the seed alone decides.
  const std::int64_t seed = SeedFor(3);
  const ProgramRun seeded =
      RunProgram("--seed " + std::to_string(seed) + " --output " + path.string());
  ASSERT_EQ(seeded.exit_code, 0) << seeded.err;
  EXPECT_EQ(ReadPng(path)->pixels, Activate(seed).picture);
}

TEST_F(ProgramTest, ErrorsGiveOneLineAndTheRightExitCode) {
  struct Case {
    std::string arguments;
    int exit_code;
    std::string message;
  } cases[] = {
      {"--figure 7 --output x.png", 2, "--figure takes the number of a figure, 0 (crown)"},
      {"--seed -1", 2, "--seed takes a millisecond of the day"},
      {"--bogus", 2, "unrecognized option '--bogus'"},
      {"--output", 2, "option '--output' requires an argument"},
      {"--output " + (folder_ / "missing" / "x.png").string(), 1, "No such file or directory"},
      {"--output " + folder_.string(), 1, "cannot save the picture"},
      {"--output " + (folder_ / "nodir").string() + "/", 1, "No such file or directory"},
  };
  for (const Case& c : cases) {
    const ProgramRun run = RunProgram(c.arguments);
    EXPECT_EQ(run.exit_code, c.exit_code) << c.arguments;
    // One line, and for a wrong command line the way to the help.
    const std::string help_line = "Try 'yokudeki --help' for more information.\n";
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), c.exit_code == 2 ? 2 : 1)
        << run.err;
    EXPECT_EQ(run.err.ends_with(help_line), c.exit_code == 2) << run.err;
    EXPECT_TRUE(run.err.starts_with("yokudeki: ")) << run.err;
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    EXPECT_EQ(run.out, "");
  }
  EXPECT_TRUE(fs::is_empty(folder_));  // nothing half-written
}

TEST_F(ProgramTest, SpeaksJapaneseUnderAJapaneseLocaleAndEnglishElsewhere) {
  // A Japanese locale of our own, as a Japanese desktop has one installed.
  const fs::path locales = folder_ / "locales";
  ASSERT_TRUE(MakeLocale(locales, "UTF-8", "ja_JP.UTF-8"));
  const std::string japanese = "LOCPATH=" + locales.string() + " LANG=ja_JP.UTF-8 LC_ALL=";
  struct Case {
    const char* language;
    std::string environment;
    const char* usage_error;
    const char* help_start;
  } cases[] = {
      {"English", "LANG=C.UTF-8",
       "yokudeki: --scale takes 1, 2, 3 or 4, not '9'\n"
       "Try 'yokudeki --help' for more information.\n",
       "Usage: yokudeki [OPTION]...\nShows a reward picture"},
      {"English for a language with no translation", "LANG=C.UTF-8 LANGUAGE=fr",
       "yokudeki: --scale takes 1, 2, 3 or 4, not '9'\n"
       "Try 'yokudeki --help' for more information.\n",
       "Usage: yokudeki [OPTION]...\nShows a reward picture"},
      {"Japanese", japanese,
       "yokudeki: '9' は --scale の値として無効です。1、2、3、4 のいずれかを指定してください\n"
       "詳しくは 'yokudeki --help' を実行してください。\n",
       "使い方: yokudeki [オプション]...\nごほうびの絵を表示します。"},
  };
  for (const Case& c : cases) {
    const ProgramRun wrong = RunProgram("--scale 9", c.environment);
    EXPECT_EQ(wrong.exit_code, 2) << c.language;
    EXPECT_EQ(wrong.err, c.usage_error) << c.language;
    const ProgramRun help = RunProgram("--help", c.environment);
    EXPECT_EQ(help.exit_code, 0) << c.language;
    EXPECT_TRUE(help.out.starts_with(c.help_start)) << c.language << ":\n" << help.out;
    EXPECT_NE(help.out.find("  -o, --output=FILE "), std::string::npos) << c.language;
  }
}

TEST_F(ProgramTest, WithoutAJapaneseFontItWarnsOnceAndStillDraws) {
  // A fontconfig configuration that offers only a Latin face.
  const fs::path config = folder_ / "fonts.conf";
  std::ofstream(config) << "<?xml version=\"1.0\"?><fontconfig>"
                           "<dir>/usr/share/fonts/truetype/dejavu</dir>"
                           "<cachedir>"
                        << (folder_ / "cache").string() << "</cachedir></fontconfig>";
  const fs::path path = folder_ / "latin.png";
  const ProgramRun run = RunProgram("--figure 2 --seed 5 --output " + path.string(),
                                    "FONTCONFIG_FILE=" + config.string());
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
  EXPECT_NE(run.err.find("warning: no Japanese font"), std::string::npos) << run.err;
  auto image = ReadPng(path);
  ASSERT_TRUE(image);
  EXPECT_GT(PixelsOf(image->pixels, clRed).size(), 1000u);
}

// A small file system of its own for the test, or nothing where mounting is not allowed.
class ScratchFileSystem {
 public:
  ScratchFileSystem(const fs::path& where, const std::string& options) : where_(where) {
    fs::create_directories(where);
    mounted_ = mount("yokudeki-test", where.c_str(), "tmpfs", 0, options.c_str()) == 0;
  }
  ~ScratchFileSystem() {
    if (mounted_) umount(where_.c_str());
  }
  bool Mounted() const { return mounted_; }

 private:
  fs::path where_;
  bool mounted_ = false;
};

TEST_F(ProgramTest, OutputOnAFullOrReadOnlyFileSystemFailsCleanly) {
  struct Case {
    const char* options;
    const char* reason;
  } cases[] = {{"size=64k", "No space left on device"}, {"ro,size=64k", "Read-only file system"}};
  for (const Case& c : cases) {
    const fs::path where = folder_ / "scratch";
    ScratchFileSystem scratch(where, c.options);
    if (!scratch.Mounted()) GTEST_SKIP() << "cannot mount a file system here";
    if (!std::string(c.options).starts_with("ro")) {
      // Leave less room than a picture needs.
      std::ofstream(where / "filler", std::ios::binary) << std::string(60 * 1024, 'x');
    }
    const ProgramRun run = RunProgram("--figure 0 --seed 0 --output " + (where / "c.png").string());
    EXPECT_EQ(run.exit_code, 1) << c.options;
    EXPECT_NE(run.err.find(c.reason), std::string::npos) << run.err;
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    for (const auto& entry : fs::directory_iterator(where)) {
      EXPECT_EQ(entry.path().filename(), "filler") << "left behind: " << entry.path();
    }
  }
}

TEST_F(ProgramTest, APngLibraryThatCannotBeLoadedFailsOnlyTheFile) {
  // libpng is loaded only to write a file: with a broken copy found first the program still
  // starts, and saving fails cleanly, with nothing written. (The text is drawn once before, as
  // the text engine's fonts need libpng too.)
  ASSERT_EQ(RunProgram("--seed 0 --output /dev/null").exit_code, 0);
  const fs::path libraries = folder_ / "libraries";
  fs::create_directories(libraries);
  std::ofstream(libraries / "libpng16.so.16") << "not a library";
  const std::string environment = "LD_LIBRARY_PATH=" + libraries.string();
  const fs::path file = folder_ / "p.png";
  const ProgramRun saved = RunProgram("--seed 0 --output " + file.string(), environment);
  EXPECT_EQ(saved.exit_code, 1);
  EXPECT_TRUE(saved.err.starts_with("yokudeki: cannot save the picture to '" + file.string() +
                                    "': cannot load the PNG library libpng16.so.16: "))
      << saved.err;
  EXPECT_EQ(std::count(saved.err.begin(), saved.err.end(), '\n'), 1) << saved.err;
  EXPECT_EQ(Entries(folder_), std::vector<std::string>{"libraries"});
  const ProgramRun version = RunProgram("--version", environment);
  EXPECT_EQ(version.exit_code, 0) << version.err;
}

TEST_F(ProgramTest, AReplacementThatCannotKeepThePermissionsIsNotPutInPlace) {
  // The file is to keep its permissions: where they cannot be given to the new one, the old
  // file stays as it was, and the run says why.
  const fs::path file = folder_ / "private.png";
  std::ofstream(file) << "old";
  fs::permissions(file, fs::perms(0600));
  const ProgramRun run = RunProgram(
      "--seed 0 --output " + file.string(),
      std::string("ASAN_OPTIONS=verify_asan_link_order=0 LD_PRELOAD=") + YOKUDEKI_FAILING_FCHMOD);
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_NE(run.err.find("Operation not permitted"), std::string::npos) << run.err;
  EXPECT_TRUE(Slurp(file) == "old") << "replaced";
  EXPECT_EQ(fs::status(file).permissions(), fs::perms(0600));
  EXPECT_EQ(Entries(folder_), std::vector<std::string>{"private.png"});
}

TEST_F(ProgramTest, AFileWeMayNotWriteIsRefusedAsARedirectionWould) {
  // Root may write anything, so the program runs as an ordinary user where the test is root.
  const bool root = geteuid() == 0;
  fs::permissions(folder_, fs::perms::all);
  const fs::path file = folder_ / "kept.png";
  std::ofstream(file) << "old";
  fs::permissions(file, fs::perms(0444));
  const ProgramRun run =
      RunProgram("--seed 0 --output " + file.string(), "",
                 root ? "setpriv --reuid=nobody --regid=nogroup --clear-groups" : "");
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_EQ(run.err,
            "yokudeki: cannot save the picture to '" + file.string() + "': Permission denied\n");
  std::ifstream old(file);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(old), {}), "old");
  EXPECT_EQ(Entries(folder_), std::vector<std::string>{"kept.png"});
}

TEST_F(ProgramTest, AFileWeMayWriteInAFolderWeMayNotIsWrittenInPlace) {
  // As a shell's redirection or cp would; root may write anything, so the program runs as an
  // ordinary user where the test is root.
  const bool root = geteuid() == 0;
  const fs::path folder = folder_ / "locked";
  fs::create_directories(folder);
  const fs::path file = folder / "picture.png";
  std::ofstream(file) << "old";
  fs::permissions(file, fs::perms(0666));
  fs::permissions(folder, fs::perms(0555));
  const ProgramRun run =
      RunProgram("--seed 0 --figure 1 --output " + file.string(), "",
                 root ? "setpriv --reuid=nobody --regid=nogroup --clear-groups" : "");
  fs::permissions(folder, fs::perms(0755));
  EXPECT_EQ(run.exit_code, 0) << run.err;
  auto image = ReadPng(file);
  ASSERT_TRUE(image);
  EXPECT_EQ(image->pixels, Activate(0, 1).picture);
  EXPECT_EQ(Entries(folder), std::vector<std::string>{"picture.png"});
}

// The process whose parent is `parent`, once there is one; 0 if none appears in time.
pid_t ChildOf(pid_t parent) {
  for (int wait = 0; wait < 1000; ++wait) {
    for (const auto& entry : fs::directory_iterator("/proc")) {
      const std::string name = entry.path().filename();
      if (name.find_first_not_of("0123456789") != std::string::npos) continue;
      // "pid (name) state ppid ...": the name may hold anything, so read after its last ')'.
      const std::string stat = Slurp(entry.path() / "stat");
      const std::size_t name_end = stat.rfind(')');
      if (name_end == std::string::npos) continue;
      std::istringstream rest(stat.substr(name_end + 1));
      std::string state;
      pid_t ppid = 0;
      if (rest >> state >> ppid && ppid == parent) return std::stoi(name);
    }
    usleep(5'000);
  }
  return 0;
}

// A command started by the test, its standard streams on /dev/null; killed with what it
// started, should the test end first.
class Started {
 public:
  explicit Started(std::vector<std::string> arguments) {
    std::vector<char*> argv;
    for (std::string& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    for (int descriptor : {0, 1, 2}) {
      posix_spawn_file_actions_addopen(&actions, descriptor, "/dev/null", O_RDWR, 0);
    }
    if (posix_spawnp(&pid_, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid_ = 0;
    posix_spawn_file_actions_destroy(&actions);
  }
  ~Started() {
    if (pid_ == 0) return;
    if (const pid_t child = ChildOf(pid_)) kill(child, SIGKILL);
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  Started(const Started&) = delete;
  Started& operator=(const Started&) = delete;

  pid_t Pid() const { return pid_; }
  // True once it has ended, within `deadline`.
  bool Ended(std::chrono::milliseconds deadline) {
    const auto end = std::chrono::steady_clock::now() + deadline;
    do {
      if (waitpid(pid_, nullptr, WNOHANG) == pid_) {
        pid_ = 0;
        return true;
      }
      usleep(5'000);
    } while (std::chrono::steady_clock::now() < end);
    return false;
  }

 private:
  pid_t pid_ = 0;
};

// True when the process `pid` has a file in `folder` open.
bool HasFileOpenIn(pid_t pid, const fs::path& folder) {
  std::error_code error;
  for (const auto& entry : fs::directory_iterator("/proc/" + std::to_string(pid) + "/fd", error)) {
    const fs::path target = fs::read_symlink(entry.path(), error);
    if (!error && target.parent_path() == folder) return true;
  }
  return false;
}

TEST_F(ProgramTest, ASignalDuringTheWriteLeavesNoTemporaryFile) {
  // strace holds the program in its fsync, when the new file is open and written, long enough
  // for the signal to arrive then. The signal goes to the program itself, strace's child.
  // SIGKILL too: it cannot be caught, so only a file with no name yet leaves nothing.
  // The text is drawn once beforehand, so that the run has nothing to write but the picture.
  ASSERT_EQ(RunProgram("--seed 0 --output /dev/null").exit_code, 0);
  for (int signal : {SIGTERM, SIGHUP, SIGKILL}) {
    const fs::path path = folder_ / "signalled.png";
    Started strace({"strace", "-f", "-o", "/dev/null", "-e", "inject=fsync:delay_enter=2000000",
                    YOKUDEKI_PROGRAM, "--seed", "0", "--output", path.string()});
    ASSERT_NE(strace.Pid(), 0) << "cannot start strace";
    // Found anew at each look: strace starts with children of its own that try out ptrace.
    pid_t program = 0;
    bool writing = false;
    for (int wait = 0; wait < 1000 && !writing; ++wait) {
      program = ChildOf(strace.Pid());
      writing = program && HasFileOpenIn(program, folder_);
      if (!writing) usleep(5'000);
    }
    ASSERT_TRUE(writing) << "the program never opened its file";
    ASSERT_EQ(kill(program, signal), 0);
    // strace ends with the program it traces.
    ASSERT_TRUE(strace.Ended(std::chrono::seconds(10))) << "still running after signal " << signal;
    EXPECT_TRUE(Entries(folder_).empty())
        << "signal " << signal << " left " << Entries(folder_).front();
  }
}

TEST_F(ProgramTest, OutOfMemoryForTheFontIsSaidAsSuch) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the address sanitizer needs more address space than the limit leaves";
#endif
  // Too little address space to map the Japanese face: the face is there, memory is not.
  const fs::path path = folder_ / "picture.png";
  const ProgramRun run =
      RunProgram("--seed 0 --figure 1 --output " + path.string(),
                 "XDG_CACHE_HOME=" + (folder_ / "cache").string(), "prlimit --as=22500000");
  EXPECT_EQ(run.exit_code, 0) << run.err;
  EXPECT_TRUE(run.err.starts_with("yokudeki: warning: not enough memory to open the font file '"))
      << run.err;
  EXPECT_EQ(run.err.find("no Japanese font"), std::string::npos) << run.err;
}

TEST_F(ProgramTest, AnUnreadableFontIsNamedAndTheNextFaceDraws) {
  // A face fontconfig knows from its cache, spoilt afterwards, as a broken disk or a half
  // finished update would leave it; IPAGothic beside it can still draw.
  const fs::path fonts = folder_ / "fonts";
  fs::create_directories(fonts);
  fs::copy_file("/usr/share/fonts/opentype/ipafont-gothic/ipagp.ttf", fonts / "ipagp.ttf");
  fs::copy_file("/usr/share/fonts/opentype/ipafont-gothic/ipag.ttf", fonts / "ipag.ttf");
  const fs::path config = folder_ / "fonts.conf";
  std::ofstream(config) << "<?xml version=\"1.0\"?><fontconfig><dir>" << fonts.string()
                        << "</dir><cachedir>" << (folder_ / "cache").string()
                        << "</cachedir></fontconfig>";
  const std::string environment = "FONTCONFIG_FILE=" + config.string();
  const fs::path path = folder_ / "picture.png";
  ASSERT_EQ(RunProgram("--seed 0 --figure 1 --output " + path.string(), environment).err, "");
  fs::resize_file(fonts / "ipagp.ttf", 1000);  // the folder's time, which fontconfig checks, stays

  const ProgramRun run = RunProgram("--seed 0 --figure 1 --output " + path.string(), environment);
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_EQ(run.err, "yokudeki: warning: cannot read the font file '" +
                         (fonts / "ipagp.ttf").string() + "'; drawing text with \"IPAGothic\"\n");
  auto image = ReadPng(path);
  ASSERT_TRUE(image);
  EXPECT_GT(PixelsOf(image->pixels, clFuchsia).size(), 500u) << "the lettering is drawn";
}

TEST_F(ProgramTest, OutputWithAScaleWritesEachPixelAsABlock) {
  const fs::path path = folder_ / "scaled.png";
  const ProgramRun run = RunProgram("--seed 0 --figure 1 --scale 2 --output " + path.string());
  ASSERT_EQ(run.exit_code, 0) << run.err;
  auto image = ReadPng(path);
  ASSERT_TRUE(image);
  EXPECT_EQ(image->pixels, Activate(0, 1).picture.Scaled(2));
}

}  // namespace

}  // namespace yokudeki
