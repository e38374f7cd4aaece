// yokudeki.exe, the Windows build, run under Wine: its pictures, its command line and its
// window on a real X server. The Windows build draws with GDI, whose wide pens and glyphs
// round a little differently from our raster, so its pictures are held to the same geometry
// and colours as the Linux ones, not to the same pixels.

#include <gtest/gtest.h>
#include <iconv.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "canvas/png/Png.h"
#include "tests/TestSupport.h"
#include "tests/e2e/ScreenChecks.h"
#include "tests/e2e/XServer.h"

namespace yokudeki {

namespace {

namespace fs = std::filesystem;

constexpr char kWine[] = YOKUDEKI_WINE;  // tests/windows/wine
constexpr char kPrefix[] = YOKUDEKI_WINE_PREFIX;
constexpr char kExe[] = YOKUDEKI_EXE;
constexpr char kHoldFile[] = YOKUDEKI_HOLD_FILE;  // holds a file open, as an editor would
constexpr char kReadName[] = YOKUDEKI_READ_NAME;  // asks what a screen reader hears of a window

// Under Wine a window takes a second or two to appear on a loaded machine.
constexpr std::chrono::milliseconds kWineWindowDeadline(30000);
constexpr std::chrono::milliseconds kWineExitDeadline(15000);

struct ExeRun {
  int exit_code;
  std::string out, err;
};

// Runs yokudeki.exe with `arguments` (quoted for the shell already) in `folder`, with
// `environment` (VARIABLE=value …) added.
ExeRun RunExe(const std::string& arguments, const fs::path& folder,
              const std::string& environment = "") {
  const fs::path out = folder / "out.txt", err = folder / "err.txt";
  const std::string command = "cd '" + folder.string() + "' && " + environment + " " + kWine +
                              " exec " + kPrefix + " " + kExe + " " + arguments + " >" +
                              out.string() + " 2>" + err.string() + " </dev/null";
  const int status = std::system(command.c_str());
  ExeRun run{WIFEXITED(status) ? WEXITSTATUS(status) : -1, Slurp(out), Slurp(err)};
  fs::remove(out);
  fs::remove(err);
  return run;
}

// True once the process has ended (it stays a zombie until its parent collects it).
bool Ended(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  if (!std::getline(stat, line)) return true;
  const std::size_t paren = line.rfind(')');
  return paren != std::string::npos && paren + 2 < line.size() && line[paren + 2] == 'Z';
}

// A folder as Wine's programs see it: drive Z: is the root of the file system.
std::string WindowsPath(const fs::path& folder) {
  std::string path = "Z:" + fs::absolute(folder).string();
  std::replace(path.begin(), path.end(), '/', '\\');
  return path;
}

// `bytes` in the code page `charset` (as iconv names it), in UTF-8; empty where they are not.
std::string Decoded(const std::string& bytes, const char* charset) {
  const iconv_t converter = iconv_open("UTF-8", charset);
  if (converter == reinterpret_cast<iconv_t>(-1)) return {};
  std::string in = bytes, out(bytes.size() * 4 + 16, '\0');
  char* from = in.data();
  char* to = out.data();
  std::size_t from_left = in.size(), to_left = out.size();
  const std::size_t converted = iconv(converter, &from, &from_left, &to, &to_left);
  iconv_close(converter);
  if (converted == static_cast<std::size_t>(-1)) return {};
  out.resize(out.size() - to_left);
  return out;
}

// The environment of a Wine program started under a Linux locale of this name (ja_JP or
// en_US, in UTF-8): Wine's code pages follow it, Japanese 932 and English 437. The locales are
// made once, for the whole run, as a Japanese or American desktop has them installed.
std::string UnderLocale(const std::string& name) {
  static const struct Locales {
    Locales()
        : folder(fs::temp_directory_path() / ("yokudeki-locales-" + std::to_string(getpid()))) {
      fs::create_directories(folder);
      for (const char* each : {"ja_JP", "en_US"}) {
        made &=
            std::system(("localedef -i " + std::string(each) + " -f UTF-8 " +
                         (folder / (std::string(each) + ".UTF-8")).string() + " >/dev/null 2>&1")
                            .c_str()) == 0;
      }
    }
    ~Locales() { fs::remove_all(folder); }
    fs::path folder;
    bool made = true;
  } locales;
  EXPECT_TRUE(locales.made) << "localedef cannot make the locales";
  return "LOCPATH=" + locales.folder.string() + " LC_ALL= LANG=" + name + ".UTF-8";
}

// What the Linux program prints to standard output (or error) for `arguments` in `environment`.
std::string LinuxSays(const std::string& arguments, const std::string& environment, bool error) {
  const fs::path said = fs::temp_directory_path() / ("yokudeki-says-" + std::to_string(getpid()));
  std::system((environment + " " + YOKUDEKI_PROGRAM + " " + arguments + (error ? " 2>" : " >") +
               said.string() + (error ? " >/dev/null" : " 2>/dev/null"))
                  .c_str());
  const std::string text = Slurp(said);
  fs::remove(said);
  return text;
}

// The picture yokudeki.exe saves for this seed and figure; white where it is transparent.
Bitmap WindowsPicture(int seed, int figure, const fs::path& folder) {
  const fs::path path = folder / ("windows-" + std::to_string(figure) + ".png");
  const ExeRun run = RunExe("--seed " + std::to_string(seed) + " --figure " +
                                std::to_string(figure) + " --output " + path.filename().string(),
                            folder);
  EXPECT_EQ(run.exit_code, 0) << run.err;
  const std::optional<PngImage> image = ReadPng(path);
  fs::remove(path);
  if (!image) return Bitmap(0, 0);
  Bitmap picture = image->pixels;
  for (int y = 0; y < picture.Height(); ++y) {
    for (int x = 0; x < picture.Width(); ++x) {
      if (image->transparent[std::size_t(y) * picture.Width() + x]) picture.SetPixel(x, y, clWhite);
    }
  }
  return picture;
}

std::set<TColor> Colours(const Bitmap& picture) {
  return std::set<TColor>(picture.Pixels().begin(), picture.Pixels().end());
}

// The non-white pixels of `a` with no pixel of the same colour in `b` within `reach` pixels
// across or along.
std::vector<Pixel> Unmatched(const Bitmap& a, const Bitmap& b, int reach) {
  std::vector<Pixel> unmatched;
  for (int y = 0; y < a.Height(); ++y) {
    for (int x = 0; x < a.Width(); ++x) {
      const TColor color = a.Pixel(x, y);
      if (color == clWhite) continue;
      bool found = false;
      for (int dy = -reach; dy <= reach && !found; ++dy) {
        for (int dx = -reach; dx <= reach && !found; ++dx) {
          found = b.Contains(x + dx, y + dy) && b.Pixel(x + dx, y + dy) == color;
        }
      }
      if (!found) unmatched.push_back({x, y});
    }
  }
  return unmatched;
}

// The picture in two colours: its ink black, the rest white.
Bitmap Ink(const Bitmap& picture) {
  Bitmap ink(picture.Width(), picture.Height());
  for (const Pixel& p : PixelsNot(picture, clWhite)) ink.SetPixel(p.x, p.y, clBlack);
  return ink;
}

// The box around the pixels of `color`: left, top, right, bottom.
std::tuple<std::int64_t, std::int64_t, std::int64_t, std::int64_t> Box(const Bitmap& picture,
                                                                       TColor color) {
  std::int64_t left = picture.Width(), top = picture.Height(), right = -1, bottom = -1;
  for (const Pixel& p : PixelsOf(picture, color)) {
    left = std::min(left, p.x);
    top = std::min(top, p.y);
    right = std::max(right, p.x);
    bottom = std::max(bottom, p.y);
  }
  return {left, top, right, bottom};
}

class WindowsProgramTest : public ScratchFolderTest {};

TEST_F(WindowsProgramTest, PicturesHaveTheGeometryAndColoursOfTheLinuxOnes) {
  struct Case {
    int figure;
    TColor lettering;
  } cases[] = {{0, clYellow}, {1, clFuchsia}, {2, clYellow}, {3, clYellow}};
  for (const Case& c : cases) {
    SCOPED_TRACE("figure " + std::to_string(c.figure));
    const Bitmap windows = WindowsPicture(0, c.figure, folder_);
    const Bitmap linux_picture = Activate(0, c.figure).picture;
    ASSERT_EQ(windows.Width(), 450);
    ASSERT_EQ(windows.Height(), 450);
    // The same colours, and the ink of either within three pixels of ink in the other: lines,
    // fills, the lettering and the prompt where they should be (GDI hints the small prompt's
    // glyphs, which moves some of their strokes by up to three pixels).
    EXPECT_EQ(Colours(windows), Colours(linux_picture));
    EXPECT_EQ(Unmatched(Ink(windows), Ink(linux_picture), 3).size(), 0u);
    EXPECT_EQ(Unmatched(Ink(linux_picture), Ink(windows), 3).size(), 0u);
    // Each colour where it should be, to four pixels. Where a wide stroke of one colour starts
    // on the end of another, GDI's smaller round end leaves a few pixels of the earlier colour
    // showing: at most one in a thousand of the ink.
    const std::size_t allowed = PixelsNot(linux_picture, clWhite).size() / 1000;
    EXPECT_LE(Unmatched(windows, linux_picture, 4).size(), allowed);
    EXPECT_LE(Unmatched(linux_picture, windows, 4).size(), allowed);
    // The lettering's ink in the same place, to two pixels.
    const auto [l1, t1, r1, b1] = Box(windows, c.lettering);
    const auto [l2, t2, r2, b2] = Box(linux_picture, c.lettering);
    EXPECT_NEAR(l1, l2, 2);
    EXPECT_NEAR(t1, t2, 2);
    EXPECT_NEAR(r1, r2, 2);
    EXPECT_NEAR(b1, b2, 2);
  }
}

TEST_F(WindowsProgramTest, OptionsMessagesAndExitCodesAreThoseOfLinux) {
  const ExeRun version = RunExe("--version", folder_);
  EXPECT_EQ(version.exit_code, 0);
  EXPECT_EQ(version.out,
            "yokudeki 2.1.1.1\n"
            "Copyright (C) 2026 yokudeki developers\n"
            "License: MIT; this is free software, and there is NO WARRANTY.\n");
  const ExeRun help = RunExe("--help", folder_);
  EXPECT_EQ(help.exit_code, 0);
  EXPECT_TRUE(help.out.starts_with("Usage: yokudeki [OPTION]...\n")) << help.out;
  struct Case {
    std::string arguments;
    int exit_code;
    std::string err;
  } cases[] = {
      {"--figure 7", 2,
       "yokudeki: --figure takes the number of a figure, 0 (crown), 1 (cherry blossom), 2 (spiral "
       "flower), 3 (flower ring); not '7'\n"
       "Try 'yokudeki --help' for more information.\n"},
      {"--help=yes", 2,
       "yokudeki: option '--help' doesn't allow an argument\n"
       "Try 'yokudeki --help' for more information.\n"},
      {"--output", 2,
       "yokudeki: option '--output' requires an argument\n"
       "Try 'yokudeki --help' for more information.\n"},
  };
  for (const Case& c : cases) {
    const ExeRun run = RunExe(c.arguments, folder_);
    EXPECT_EQ(run.exit_code, c.exit_code) << c.arguments;
    EXPECT_EQ(run.err, c.err) << c.arguments;
    EXPECT_EQ(run.out, "") << c.arguments;
  }
  // A folder that is not there: one line naming the file, exit 1, nothing written.
  const ExeRun missing = RunExe("--seed 0 --output missing/x.png", folder_);
  EXPECT_EQ(missing.exit_code, 1);
  EXPECT_TRUE(missing.err.starts_with("yokudeki: cannot save the picture to 'missing/x.png': "))
      << missing.err;
  EXPECT_EQ(std::count(missing.err.begin(), missing.err.end(), '\n'), 1) << missing.err;
  EXPECT_EQ(Entries(folder_), std::vector<std::string>{});
}

TEST_F(WindowsProgramTest, OutputTakesAnyUnicodePathAndReplacesAFileWhole) {
  const std::string name = "ごほうび 絵.png";
  std::ofstream(folder_ / name) << "an older file";
  const ExeRun run = RunExe("--seed 0 --figure 1 --output '" + name + "'", folder_);
  ASSERT_EQ(run.exit_code, 0) << run.err;
  const std::optional<PngImage> image = ReadPng(folder_ / name);
  ASSERT_TRUE(image);
  EXPECT_EQ(image->pixels.Width(), 450);
  // Written through a temporary file beside it, which is gone.
  EXPECT_EQ(Entries(folder_), std::vector<std::string>{name});
}

TEST_F(WindowsProgramTest, AtACommandPromptTheShellWaitsForTheProgramAndItsStatus) {
  // `yokudeki` typed at cmd finds yokudeki.com beside yokudeki.exe; each message comes before
  // the next command's output, and %ERRORLEVEL% is the program's exit status.
  const fs::path folder = fs::path(kExe).parent_path();
  std::ofstream(folder_ / "typed.bat") << "@echo off\r\n"
                                       << "cd /d \"" << WindowsPath(folder) << "\"\r\n"
                                       << "yokudeki --bogus\r\n"
                                       << "echo rc=%ERRORLEVEL%\r\n"
                                       << "yokudeki --version\r\n"
                                       << "echo rc=%ERRORLEVEL%\r\n";
  const std::string command = "cd '" + folder_.string() + "' && " + kWine + " exec " + kPrefix +
                              " cmd /c typed.bat >typed.txt 2>&1 </dev/null";
  ASSERT_EQ(std::system(command.c_str()), 0);
  std::string said = Slurp(folder_ / "typed.txt");
  said.erase(std::remove(said.begin(), said.end(), '\r'), said.end());
  EXPECT_EQ(said,
            "yokudeki: unrecognized option '--bogus'\n"
            "Try 'yokudeki --help' for more information.\n"
            "rc=2\n"
            "yokudeki 2.1.1.1\n"
            "Copyright (C) 2026 yokudeki developers\n"
            "License: MIT; this is free software, and there is NO WARRANTY.\n"
            "rc=0\n");
}

TEST_F(WindowsProgramTest, TextInFilesAndPipesIsInTheConsolesCodePage) {
  const std::string japanese = UnderLocale("ja_JP");
  const std::string english = UnderLocale("en_US");
  struct Case {
    const char* name;
    std::string environment, arguments, charset, text;
    bool error;
  } cases[] = {
      {"Japanese, standard output", japanese, "--version", "CP932",
       LinuxSays("--version", "LANGUAGE=ja LANG=C.UTF-8", false), false},
      {"Japanese, standard error", japanese, "--bogus", "CP932",
       LinuxSays("--bogus", "LANGUAGE=ja LANG=C.UTF-8", true), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_FALSE(c.text.empty());
    const ExeRun run = RunExe(c.arguments, folder_, c.environment);
    EXPECT_EQ(Decoded(c.error ? run.err : run.out, c.charset.c_str()), c.text);
  }
  // What code page 437 cannot hold reads on: × as its look-alike, the Japanese praise as
  // question marks; and not a byte of UTF-8.
  const ExeRun help = RunExe("--help", folder_, english + " LANGUAGE=en");
  EXPECT_TRUE(std::all_of(help.out.begin(), help.out.end(),
                          [](char c) { return static_cast<unsigned char>(c) < 0x80; }));
  EXPECT_TRUE(help.out.starts_with("Usage: yokudeki [OPTION]...\nShows a reward picture"));
  EXPECT_NE(help.out.find("the praise \"???????\", standing"), std::string::npos) << help.out;
  EXPECT_NE(help.out.find("each picture pixel as N x N pixels"), std::string::npos) << help.out;
}

TEST_F(WindowsProgramTest, AWindowThatCannotBeMadeIsSaidSoWithWhatToCheck) {
  // Wine's desktop process, started without a display as these tests start it, makes no
  // windows, and Windows gives no reason for that: the reason is not "Success".
  const ExeRun run = RunExe("--seed 0 --timeout 1", folder_, "DISPLAY=");
  if (run.exit_code == 0) GTEST_SKIP() << "this prefix's desktop has a display";
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_EQ(run.err,
            "yokudeki: cannot create the window, and the system gives no reason; is the desktop "
            "running?\n");
}

TEST_F(WindowsProgramTest, TheLaunchersOwnMessageNamesTheProgramAndTheReason) {
  // yokudeki.com on its own, its program not beside it.
  fs::copy_file(fs::path(kExe).replace_extension(".com"), folder_ / "yokudeki.com");
  const std::string command = "cd '" + folder_.string() + "' && " + UnderLocale("ja_JP") + " " +
                              kWine + " exec " + kPrefix +
                              " yokudeki.com --version >out.txt 2>err.txt </dev/null";
  const int status = std::system(command.c_str());
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status;
  const std::string said = Decoded(Slurp(folder_ / "err.txt"), "CP932");
  EXPECT_TRUE(said.starts_with("yokudeki: '")) << said;
  EXPECT_NE(said.find("\\yokudeki.exe' を起動できません: "), std::string::npos) << said;
  EXPECT_TRUE(said.ends_with("\n") && said.find("error 2") == std::string::npos) << said;
}

TEST_F(WindowsProgramTest, SpeaksJapaneseWhenTheUserDoesAndTheOutputCanCarryIt) {
  const char* japanese_error =
      "yokudeki: '9' は --scale の値として無効です。1、2、3、4 のいずれかを指定してください\n"
      "詳しくは 'yokudeki --help' を実行してください。\n";
  const char* english_error =
      "yokudeki: --scale takes 1, 2, 3 or 4, not '9'\n"
      "Try 'yokudeki --help' for more information.\n";
  // In a file, as the console's code page has it: Japanese (932) or Western (437), where
  // Japanese would be nothing but question marks, and English is spoken instead.
  struct Case {
    std::string locale;
    const char* environment;
    const char* charset;
    const char* usage_error;
    const char* help_start;
  } cases[] = {
      {"ja_JP", "LANGUAGE=ja", "CP932", japanese_error, "使い方: yokudeki [オプション]...\n"},
      {"ja_JP", "LANGUAGE=en", "CP932", english_error, "Usage: yokudeki [OPTION]...\n"},
      {"en_US", "LANGUAGE=ja", "CP437", english_error, "Usage: yokudeki [OPTION]...\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.locale + " " + c.environment);
    const std::string environment = UnderLocale(c.locale) + " " + c.environment;
    const ExeRun wrong = RunExe("--scale 9", folder_, environment);
    EXPECT_EQ(wrong.exit_code, 2);
    EXPECT_EQ(Decoded(wrong.err, c.charset), c.usage_error);
    const ExeRun help = RunExe("--help", folder_, environment);
    EXPECT_TRUE(Decoded(help.out, c.charset).starts_with(c.help_start)) << help.out;
    // The help of Windows speaks of Windows.
    EXPECT_EQ(help.out.find("Xft.dpi"), std::string::npos) << help.out;
    EXPECT_EQ(help.out.find("GDK_SCALE"), std::string::npos) << help.out;
  }
}

TEST_F(WindowsProgramTest, AFileHeldOpenIsInUseAndNothingIsLeftBesideIt) {
  // Another program holds the picture's file open, sharing it with nobody: the save fails as
  // the file being in use, after a second of asking again, and leaves nothing in the folder,
  // neither a file of its own nor one the system made for the attempts.
  std::ofstream(folder_ / "held.png") << "precious";
  ASSERT_EQ(std::system(("cd '" + folder_.string() + "' && (" + kWine + " exec " + kPrefix + " " +
                         kHoldFile + " held.png held.marker </dev/null >/dev/null 2>&1 &)")
                            .c_str()),
            0);
  ASSERT_TRUE(WaitUntil([&] { return fs::exists(folder_ / "held.marker"); }, kWineWindowDeadline));
  const ExeRun run = RunExe("--seed 0 --output held.png", folder_);
  std::system("pkill -f 'hold_file\\.exe'");
  ASSERT_TRUE(WaitUntil([] { return std::system("pgrep -f 'hold_file\\.exe' >/dev/null") != 0; },
                        kWineExitDeadline));
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_TRUE(run.err.starts_with("yokudeki: cannot save the picture to 'held.png': ")) << run.err;
  EXPECT_EQ(Slurp(folder_ / "held.png"), "precious");
  EXPECT_EQ(Entries(folder_), (std::vector<std::string>{"held.marker", "held.png"}));
}

TEST_F(WindowsProgramTest, TheSystemsReasonIsInTheLanguageOfTheMessage) {
  // A Japanese Windows whose output's code page is Western: the message falls back to English,
  // and so does the system's reason in it, which in Japanese would be question marks.
  const std::string environment = UnderLocale("ja_JP") + " LC_CTYPE=en_US.UTF-8 LANGUAGE=ja";
  const ExeRun run = RunExe("--seed 0 --output nonexistent/x.png", folder_, environment);
  EXPECT_EQ(run.exit_code, 1);
  const std::string said = Decoded(run.err, "CP437");
  EXPECT_TRUE(said.starts_with("yokudeki: cannot save the picture to ")) << said;
  EXPECT_EQ(said.find('?'), std::string::npos) << said;
}

TEST_F(WindowsProgramTest, DevicesAreWrittenInPlaceAndTheConsoleIsRefused) {
  for (const char* device : {"NUL", "nul.png"}) {
    const ExeRun run = RunExe(std::string("--seed 0 --output ") + device, folder_);
    EXPECT_EQ(run.exit_code, 0) << device << ": " << run.err;
    EXPECT_EQ(run.err, "") << device;
  }
  EXPECT_EQ(Entries(folder_), std::vector<std::string>{});
  for (const char* console : {"CON", "conout$"}) {
    const ExeRun run = RunExe(std::string("--seed 0 --output ") + console, folder_);
    EXPECT_EQ(run.exit_code, 2) << console;
    EXPECT_TRUE(run.err.starts_with("yokudeki: will not write a PNG to the console")) << run.err;
  }
}

TEST_F(WindowsProgramTest, PathsInMessagesReadAsWindowsWritesThem) {
  // Backslashes as they are, and the system's words without their closing full stop.
  const ExeRun run = RunExe("--seed 0 --output 'C:\\nonexistent\\x.png'", folder_);
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_TRUE(
      run.err.starts_with("yokudeki: cannot save the picture to 'C:\\nonexistent\\x.png': "))
      << run.err;
  EXPECT_FALSE(run.err.ends_with(".\n")) << run.err;
}

TEST_F(WindowsProgramTest, SixProgramsSavingToOneFileAtOnceAllSucceed) {
  // Each replacement that meets another one in progress waits for it: every program ends with
  // 0, and a whole picture is there.
  const fs::path script = folder_ / "six.sh";
  std::ofstream(script) << "for i in 1 2 3 4 5 6; do (" << kWine << " exec " << kPrefix << " "
                        << kExe << " --seed $i --output shared.png </dev/null >/dev/null"
                        << " 2>>err.txt; echo $? >>status.txt) & done; wait\n";
  ASSERT_EQ(std::system(("cd '" + folder_.string() + "' && sh six.sh").c_str()), 0);
  fs::remove(script);
  EXPECT_EQ(Slurp(folder_ / "status.txt"), "0\n0\n0\n0\n0\n0\n") << Slurp(folder_ / "err.txt");
  EXPECT_TRUE(ReadPng(folder_ / "shared.png"));
  fs::remove(folder_ / "status.txt");
  fs::remove(folder_ / "err.txt");
  // None of our temporary files is left. (Wine's own ReplaceFileW moves the replaced file to
  // an rfNNNN.tmp of its own, which two replacements at once can leave behind.)
  std::vector<std::string> left = Entries(folder_);
  std::erase_if(left, [](const std::string& name) {
    return name.starts_with("rf") && name.ends_with(".tmp");
  });
  EXPECT_EQ(left, std::vector<std::string>{"shared.png"});
}

TEST_F(WindowsProgramTest, AHiddenFileStaysHiddenWhenReplaced) {
  std::ofstream(folder_ / "hidden.png") << "old";
  const std::string attrib = std::string(kWine) + " exec " + kPrefix + " cmd /c attrib ";
  ASSERT_EQ(std::system(("cd '" + folder_.string() + "' && " + attrib + "+h hidden.png").c_str()),
            0);
  const ExeRun run = RunExe("--seed 0 --output hidden.png", folder_);
  ASSERT_EQ(run.exit_code, 0) << run.err;
  EXPECT_TRUE(ReadPng(folder_ / "hidden.png"));
  const fs::path listing = folder_ / "..attributes.txt";
  std::system(
      ("cd '" + folder_.string() + "' && " + attrib + "hidden.png >'" + listing.string() + "'")
          .c_str());
  const std::string attributes = Slurp(listing);
  fs::remove(listing);
  // attrib prints the letters of the attributes before the name: H among them.
  EXPECT_NE(attributes.substr(0, attributes.find("hidden.png")).find('H'), std::string::npos)
      << attributes;
  EXPECT_EQ(Entries(folder_), std::vector<std::string>{"hidden.png"});
}

TEST_F(WindowsProgramTest, WithoutTheWindowsFaceAJapaneseFaceStandsInQuietly) {
  // Without the prefix's stand-in for "ＭＳ Ｐゴシック", Wine has no such face, as an English
  // Windows without its optional Japanese fonts has none: another Japanese face has every glyph
  // of the praise, so there is nothing to warn of.
  const std::string wine = std::string(kWine) + " run " + kPrefix + " ";
  ASSERT_EQ(std::system((wine + "reg delete 'HKCU\\Software\\Wine\\Fonts\\Replacements' /f "
                                ">/dev/null 2>&1")
                            .c_str()),
            0);
  const ExeRun run = RunExe("--seed 0 --figure 1 --output picture.png", folder_,
                            UnderLocale("ja_JP") + " LANGUAGE=en");
  // Put the stand-in back for the other tests.
  EXPECT_EQ(std::system((std::string(kWine) + " start " + kPrefix).c_str()), 0);
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_EQ(run.err, "");
  const std::optional<PngImage> image = ReadPng(folder_ / "picture.png");
  ASSERT_TRUE(image);
  // The praise and the prompt are still written, in the lettering's colour.
  EXPECT_GT(PixelsOf(image->pixels, clFuchsia).size(), 3000u);
}

// The window tests share one X server, for the reason below.
class WindowsWindowTest : public ::testing::Test {
 protected:
  // Wine's desktop process keeps to the display it first met for as long as the prefix's
  // wineserver runs: a new one is started with this server's display for the window tests.
  static void SetUpTestSuite() {
    // A netbook's screen: the help must fit it too.
    server_ = new XServer(1024, 600);
    setenv("DISPLAY", server_->Name().c_str(), 1);
    const std::string restart = std::string(kWine) + " stop " + kPrefix + " && " + kWine +
                                " start " + kPrefix + " && " + kWine + " run " + kPrefix + " " +
                                kExe + " --version >/dev/null";
    ASSERT_EQ(std::system(restart.c_str()), 0);
  }
  static void TearDownTestSuite() {
    delete server_;
    server_ = nullptr;
  }
  void SetUp() override {
    folder_ = fs::temp_directory_path() / ("yokudeki-wine-" + std::to_string(getpid()));
    fs::create_directories(folder_);
  }
  void TearDown() override {
    fs::remove_all(folder_);
    // A test that failed may leave a program of ours running under Wine, detached from the
    // process the test started (a box, say): it is ended, so the next test starts clean.
    if (HasFailure()) {
      [[maybe_unused]] const int ended =
          std::system((std::string(kWine) + " exec " + kPrefix +
                       " taskkill /f /im yokudeki.exe >/dev/null 2>&1")
                          .c_str());
    }
  }

  static XServer* server_;
  fs::path folder_;
};
XServer* WindowsWindowTest::server_ = nullptr;

// The window's title once it has one: Wine maps the window before the form, activated as it
// shows, has set it.
std::string TitleOf(const XServer& server, Window window) {
  std::string title;
  for (int attempt = 0; attempt < 500 && title.empty(); ++attempt) {
    char* name = nullptr;
    if (XFetchName(server.Connection(), window, &name) && name) {
      title = name;
      XFree(name);
    }
    if (title.empty()) usleep(10'000);
  }
  return title;
}

// The shown top-level window titled `title`, if there is one. Windows may go away while they
// are looked at.
std::optional<ShownWindow> TitledWindow(const XServer& server, const std::string& title) {
  Display* display = server.Connection();
  const XErrorHandler previous = XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
  const std::optional<ShownWindow> found = [&]() -> std::optional<ShownWindow> {
    for (Window window : WindowsBelowRoot(display)) {
      char* name = nullptr;
      if (!XFetchName(display, window, &name) || !name) continue;
      const bool titled = title == name;
      XFree(name);
      XWindowAttributes attributes;
      if (!titled || !XGetWindowAttributes(display, window, &attributes) ||
          attributes.map_state != IsViewable) {
        continue;
      }
      ShownWindow shown{window, 0, 0, attributes.width, attributes.height, title, ""};
      Window child;
      XTranslateCoordinates(display, window, DefaultRootWindow(display), 0, 0, &shown.x, &shown.y,
                            &child);
      return shown;
    }
    return std::nullopt;
  }();
  XSync(display, False);
  XSetErrorHandler(previous);
  return found;
}

// yokudeki.exe started as Explorer, a shortcut or the Run box start it: with no console and
// no redirection. (`start /wait` hands back its exit status.)
std::vector<std::string> StartedExe(std::initializer_list<std::string> arguments) {
  std::vector<std::string> command = {kWine, "exec", kPrefix, "start", "/wait", "/unix", kExe};
  command.insert(command.end(), arguments);
  return command;
}

std::vector<std::string> Exe(std::initializer_list<std::string> arguments) {
  std::vector<std::string> command = {kWine, "exec", kPrefix, kExe};
  command.insert(command.end(), arguments);
  return command;
}

// Presses OK in `box` as a user would: a click on the box beside its text, which makes it the
// active window (Wine may keep another window of the program active after a focus change from
// outside, and the key then goes there), then Return, a real key, for its default button;
// again until `program` has ended. Its exit status, if it ends in time.
std::optional<int> PressOk(const XServer& server, const ShownWindow& box, Client& program) {
  const std::string click = "xdotool mousemove " + std::to_string(box.x + 20) + " " +
                            std::to_string(box.y + box.height / 2) + " click 1";
  WaitUntil([&] {
    server.RunClient(click + " windowfocus " + std::to_string(box.id) + " key Return");
    return Ended(program.Pid());
  });
  return program.WaitForExit(kWineExitDeadline);
}

TEST_F(WindowsWindowTest, EachFigureStandsOnTheDesktopAndAClickAnywhereEndsIt) {
  for (int figure = 0; figure < 4; ++figure) {
    SCOPED_TRACE("figure " + std::to_string(figure));
    const Bitmap picture = WindowsPicture(3, figure, folder_);
    Client program(*server_, Exe({"--seed", "3", "--figure", std::to_string(figure)}));
    const std::optional<ShownWindow> window =
        WaitForWindow(*server_, program.Pid(), kWineWindowDeadline);
    ASSERT_TRUE(window);
    // Frameless, 450 × 450, centred on the 1024 × 600 screen, the figure number its title.
    EXPECT_EQ(std::tie(window->x, window->y, window->width, window->height),
              std::make_tuple(287, 75, 450, 450));
    EXPECT_EQ(TitleOf(*server_, window->id), std::to_string(figure));
    // Every non-white pixel shown, the desktop unchanged wherever the picture is white.
    ExpectShown(*server_, *window, picture, "windows-figure-" + std::to_string(figure));
    // A click on a see-through pixel ends it, and for the crown one on the figure.
    const Pixel at = FindPixel(picture, figure != 0);
    Click(*server_, window->x + at.x, window->y + at.y);
    const std::optional<int> status = program.WaitForExit(kWineExitDeadline);
    ASSERT_TRUE(status) << "still running after a click";
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << *status;
  }
}

TEST_F(WindowsWindowTest, AnAlphaWindowShowsTheFigureAndTakesClicksOnItsSeeThroughPixels) {
  // A layered window with per-pixel alpha, as Windows shows it wherever its desktop is
  // composed. Wine composes nothing on a bare X server, so the white there shows dark; the
  // figure is exact, and the white pixels still take the click.
  const Bitmap picture = WindowsPicture(5, 1, folder_);
  Client program(*server_, Exe({"--seed", "5", "--figure", "1", "--transparency=alpha"}));
  const std::optional<ShownWindow> window =
      WaitForWindow(*server_, program.Pid(), kWineWindowDeadline);
  ASSERT_TRUE(window);
  std::size_t wrong = 0;
  for (int attempt = 0; attempt < 300; ++attempt) {
    const Bitmap screen = server_->Screenshot(window->x, window->y, 450, 450);
    wrong = 0;
    for (const Pixel& p : PixelsNot(picture, clWhite))
      wrong += screen.Pixel(p.x, p.y) != picture.Pixel(p.x, p.y);
    if (wrong == 0) break;
    usleep(10'000);
  }
  EXPECT_EQ(wrong, 0u);
  const Pixel at = FindPixel(picture, true);
  Click(*server_, window->x + at.x, window->y + at.y);
  const std::optional<int> status = program.WaitForExit(kWineExitDeadline);
  ASSERT_TRUE(status) << "the click fell through the see-through pixel";
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << *status;
}

TEST_F(WindowsWindowTest, EscapeAndATimeoutEndItToo) {
  {
    Client program(*server_, Exe({"--seed", "2"}));
    ASSERT_TRUE(WaitForWindow(*server_, program.Pid(), kWineWindowDeadline));
    // On a loaded machine Wine may still be replacing the X window behind the Windows one when
    // it is first found: the window is looked up again and Esc sent again until the program has
    // ended. (xdotool itself fails when the press has closed the window before the release.)
    WaitUntil(
        [&] {
          if (const std::optional<ShownWindow> window =
                  WaitForWindow(*server_, program.Pid(), std::chrono::milliseconds(1000))) {
            server_->RunClient("xdotool key --window " + std::to_string(window->id) + " Escape");
          }
          return Ended(program.Pid());
        },
        kWineWindowDeadline);
    const std::optional<int> status = program.WaitForExit(kWineExitDeadline);
    ASSERT_TRUE(status) << "still running after Esc";
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << *status;
  }
  {
    Client program(*server_, Exe({"--seed", "2", "--timeout", "1"}));
    ASSERT_TRUE(WaitForWindow(*server_, program.Pid(), kWineWindowDeadline));
    const std::optional<int> status = program.WaitForExit(kWineExitDeadline);
    ASSERT_TRUE(status) << "still running after its time ran out";
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << *status;
  }
}

TEST_F(WindowsWindowTest, AScreenReaderHearsThePraiseAndWhatThePictureShows) {
  constexpr long kRoleClient = 10;  // ROLE_SYSTEM_CLIENT
  struct Case {
    const char* locale;
    const char* description;
  } cases[] = {
      {"en_US", "cherry blossom; a click anywhere on the picture closes it"},
      {"ja_JP", "桜。絵のどこをクリックしても閉じます"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.locale);
    std::vector<std::string> command = {"env"};
    std::istringstream environment(UnderLocale(c.locale));
    for (std::string setting; environment >> setting;) command.push_back(setting);
    for (const std::string& part : Exe({"--seed", "3", "--figure", "1"})) command.push_back(part);
    Client program(*server_, command);
    const std::optional<ShownWindow> window =
        WaitForWindow(*server_, program.Pid(), kWineWindowDeadline);
    ASSERT_TRUE(window);
    // As Narrator or NVDA ask, from another program: Active Accessibility's objects for the
    // window and its client area, whose name is the praise, not the title.
    const fs::path heard = folder_ / "heard.txt";
    const int status = std::system((std::string(kWine) + " exec " + kPrefix + " " + kReadName +
                                    " 1 >'" + heard.string() + "' </dev/null 2>/dev/null")
                                       .c_str());
    // Line by line: the window's answer; the window's name, description and role (the
    // system's, which Wine does not give); the client area's.
    std::vector<std::string> lines;
    std::istringstream said(Slurp(heard));
    for (std::string line; std::getline(said, line);) lines.push_back(line);
    ASSERT_EQ(lines.size(), 7u) << Slurp(heard);
    EXPECT_EQ(lines[0], "answered");
    for (const std::size_t first : {1u, 4u}) {
      EXPECT_EQ(lines[first], "よくできました！");
      EXPECT_EQ(lines[first + 1], c.description);
    }
    EXPECT_EQ(lines[6], std::to_string(kRoleClient));
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_EQ(TitleOf(*server_, window->id), "1");
    Click(*server_, window->x + 225, window->y + 225);
    const std::optional<int> ended = program.WaitForExit(kWineExitDeadline);
    ASSERT_TRUE(ended) << "still running after a click";
    EXPECT_TRUE(WIFEXITED(*ended) && WEXITSTATUS(*ended) == 0) << *ended;
  }
}

TEST_F(WindowsWindowTest, WithoutAConsoleHelpAndVersionShowInAnInformationBox) {
  for (const std::string option : {"--help", "--version"}) {
    SCOPED_TRACE(option);
    Client program(*server_, StartedExe({option}));
    std::optional<ShownWindow> box;
    ASSERT_TRUE(WaitUntil([&] { return (box = TitledWindow(*server_, "yokudeki")).has_value(); },
                          kWineWindowDeadline))
        << "no box";
    // The whole help makes a tall box, but one within the 1024 × 600 screen, its OK button too.
    if (option == "--help") {
      EXPECT_GT(box->height, 300) << box->width << " × " << box->height;
      EXPECT_TRUE(box->x >= 0 && box->y >= 0 && box->x + box->width <= 1024 &&
                  box->y + box->height <= 600)
          << box->width << " × " << box->height << " at " << box->x << ", " << box->y;
    }
    // OK, as a user would press it, ends the program with 0.
    const std::optional<int> status = PressOk(*server_, *box, program);
    ASSERT_TRUE(status) << "still running after OK";
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << *status;
  }
}

TEST_F(WindowsWindowTest, FoundByTheRunBoxTheLauncherActsAsTheProgram) {
  // `start yokudeki`, as the Run box and Explorer look the name up, finds yokudeki.com first and
  // gives it a console of its own: that console goes, and the help shows in the program's box.
  const std::string com = fs::path(kExe).replace_extension(".com").string();
  Client program(*server_, {kWine, "exec", kPrefix, "start", "/wait", "/unix", com, "--help"});
  std::optional<ShownWindow> box;
  ASSERT_TRUE(WaitUntil([&] { return (box = TitledWindow(*server_, "yokudeki")).has_value(); },
                        kWineWindowDeadline))
      << "no box";
  // Nothing of ours but the box is shown: no console window for yokudeki.com beside it, which
  // would bear its name. (Windows may go away while they are looked at.)
  Display* display = server_->Connection();
  std::string beside;
  const auto another_of_ours = [&] {
    const XErrorHandler previous = XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
    beside.clear();
    for (Window window : WindowsBelowRoot(display)) {
      XWindowAttributes attributes;
      char* name = nullptr;
      if (window != box->id && XGetWindowAttributes(display, window, &attributes) &&
          attributes.map_state == IsViewable && XFetchName(display, window, &name) && name) {
        if (std::string(name).find("yokudeki") != std::string::npos) beside = name;
        XFree(name);
      }
    }
    XSync(display, False);
    XSetErrorHandler(previous);
    return !beside.empty();
  };
  EXPECT_TRUE(WaitUntil([&] { return !another_of_ours(); }, std::chrono::milliseconds(2000)))
      << "a window beside the box: " << beside;
  const std::optional<int> status = PressOk(*server_, *box, program);
  ASSERT_TRUE(status) << "still running after OK";
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << *status;
}

TEST_F(WindowsWindowTest, WithoutAConsoleAWarningHoldsNothingBack) {
  // Scale 3 makes the window larger than this 1024 × 600 screen, which is warned of: at a
  // prompt on standard error, and without one never in a box before the picture.
  Client program(*server_, StartedExe({"--seed", "3", "--figure", "0", "--scale", "3"}));
  std::optional<ShownWindow> picture;
  ASSERT_TRUE(WaitUntil([&] { return (picture = TitledWindow(*server_, "0")).has_value(); },
                        kWineWindowDeadline))
      << "no picture";
  EXPECT_EQ(picture->width, 1350);
  EXPECT_FALSE(TitledWindow(*server_, "yokudeki")) << "a box beside the picture";
  Click(*server_, 10, 10);
  const std::optional<int> status = program.WaitForExit(kWineExitDeadline);
  ASSERT_TRUE(status) << "still running after a click";
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << *status;
}

}  // namespace

}  // namespace yokudeki
