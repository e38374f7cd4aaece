// The real program in a real window on Xvfb: placement, title, what reaches the screen, and
// the ways it ends.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "canvas/png/Png.h"
#include "tests/TestSupport.h"
#include "tests/e2e/ScreenChecks.h"
#include "tests/e2e/XServer.h"

namespace yokudeki {

namespace {

namespace fs = std::filesystem;
using std::chrono::milliseconds;

// One server serves all four figures; each program must have left with 0 before the next one
// starts, so no earlier window can lie under the picture being compared.
TEST(WindowTest, EachFigureCentredTitledShownOnTheDesktopAndClosedByAClick) {
  XServer server(1024, 768);
  for (int figure = 0; figure < 4; ++figure) {
    const int seed = 4242 + figure;
    const Bitmap picture = Headless(seed, figure);
    Client program(server,
                   {kProgram, "--seed", std::to_string(seed), "--figure", std::to_string(figure)});
    const std::optional<ShownWindow> window = WaitForWindow(server, program.Pid(), kWindowDeadline);
    ASSERT_TRUE(window) << "figure " << figure;
    // Centred on the screen: (1024 - 450) / 2 = 287 and (768 - 450) / 2 = 159.
    EXPECT_EQ(std::tie(window->x, window->y, window->width, window->height),
              std::make_tuple(287, 159, 450, 450));
    EXPECT_EQ(window->name, std::to_string(figure));
    EXPECT_EQ(window->net_wm_name, std::to_string(figure));
    ExpectShown(server, *window, picture, "figure" + std::to_string(figure));

    // A click closes it wherever it lands: on the desktop showing through, or on the figure.
    const Pixel target = FindPixel(picture, figure % 2 == 0);
    // Figures 0 and 2 are clicked on a white pixel, 1 and 3 on a painted one. The pixel is counted
    // from the window's corner, while the pointer moves in screen coordinates, hence the sum.
    Click(server, window->x + static_cast<int>(target.x), window->y + static_cast<int>(target.y));
    ExpectExitCode(program, 0);
  }
}

TEST(WindowTest, CoveredAndUncoveredItIsPaintedAgain) {
  // The Expose of the map is answered by the paint that follows it at once; an Expose after
  // that, when another window has lain over the picture, must still be answered.
  XServer server(1024, 768);
  const Bitmap picture = Headless(7, 2);
  Client program(server, {kProgram, "--seed", "7", "--figure", "2"});
  const std::optional<ShownWindow> window = WaitForWindow(server, program.Pid(), kWindowDeadline);
  ASSERT_TRUE(window);
  ExpectShown(server, *window, picture, "before-covering");
  Display* display = server.Connection();
  XSetWindowAttributes attributes{};
  attributes.override_redirect = True;
  // The server fills a mapped window with its background by itself, so the cover needs no drawing
  // code, and black is the colour the wait below looks for.
  attributes.background_pixel = BlackPixel(display, DefaultScreen(display));
  const Window cover = XCreateWindow(display, DefaultRootWindow(display), window->x, window->y, 450,
                                     450, 0, CopyFromParent, InputOutput, CopyFromParent,
                                     CWOverrideRedirect | CWBackPixel, &attributes);
  XMapRaised(display, cover);
  // Waits until the server has carried out the requests; without it they could still sit in this
  // client's buffer while the screen is looked at.
  XSync(display, False);
  // A pixel of the figure, used twice: to see the cover arrive, and as the place to click at the
  // end.
  const Pixel shown = FindPixel(picture, false);
  EXPECT_TRUE(WaitUntil([&] {
    return server.Screenshot(window->x + shown.x, window->y + shown.y, 1, 1).Pixel(0, 0) == clBlack;
  })) << "never covered";
  XDestroyWindow(display, cover);
  XSync(display, False);
  // The whole picture is compared again, not just the one pixel, so a repaint of only a part of
  // the uncovered area fails.
  ExpectShown(server, *window, picture, "uncovered");
  Click(server, window->x + shown.x, window->y + shown.y);
  ExpectExitCode(program, 0);
}

TEST(WindowTest, AScreenSmallerThanTheWindowPutsItAtTheCornerAndSaysSo) {
  struct Case {
    int width, height;
    // The expected corner. On 800 × 400 the width still allows centring, (800 - 450) / 2 = 175,
    // but 400 - 450 is negative, so y is held at 0; on 320 × 240 both are.
    int x, y;
  } cases[] = {{800, 400, 175, 0}, {320, 240, 0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + " × " + std::to_string(c.height));
    XServer server(c.width, c.height);
    const fs::path err =
        fs::temp_directory_path() / ("yokudeki-e2e-small-" + std::to_string(getpid()));
    Client program(server, ThroughShell("", "--seed 7", "2>" + err.string()));
    const std::optional<ShownWindow> window = WaitForWindow(server, program.Pid(), kWindowDeadline);
    ASSERT_TRUE(window);
    EXPECT_EQ(window->x, c.x);
    EXPECT_EQ(window->y, c.y);
    // No figure is asked for, so the title is only held to be one digit from 0 to 3. The length
    // has to be checked too: strings compare character by character, and "10" would also lie
    // between "0" and "3".
    ASSERT_EQ(window->name.size(), 1u);
    EXPECT_TRUE(window->name >= "0" && window->name <= "3") << window->name;
    // Close to the top left corner, which is on the screen in both cases; the far corner of the
    // window is not.
    Click(server, window->x + 10, window->y + 10);
    ExpectExitCode(program, 0);
    // Read after the exit, when all that the program wrote is in the file. The comparison is
    // exact, so any further line on standard error fails it as well.
    EXPECT_EQ(Slurp(err),
              "yokudeki: warning: the window (450 × 450 pixels) is larger than the "
              "screen's free area (" +
                  std::to_string(c.width) + " × " + std::to_string(c.height) +
                  "); part of the picture is off the screen\n");
    fs::remove(err);
  }
}

TEST(WindowTest, CentredOnThePrimaryMonitor) {
  // Two monitors side by side on one screen, the right-hand one primary.
  XServer server(1024, 768);
  // The geometry gives each side as pixels/millimetres, then the offset; "none" means that no
  // output belongs to this monitor.
  ASSERT_TRUE(server.RunClient("xrandr --setmonitor left 512/135x768/203+0+0 none"));
  // The asterisk in front of the name makes this monitor the primary one.
  ASSERT_TRUE(server.RunClient("xrandr --setmonitor '*right' 512/135x768/203+512+0 none"));
  Client program(server, {kProgram, "--seed", "3"});
  const std::optional<ShownWindow> window = WaitForWindow(server, program.Pid(), kWindowDeadline);
  ASSERT_TRUE(window);
  // The right-hand monitor begins at 512 and is 512 wide, which leaves (512 - 450) / 2 = 31 on
  // each side. Centring on the whole screen would give 287, and on the left monitor 31, so 543
  // tells the three apart.
  EXPECT_EQ(window->x, 512 + 31);
  EXPECT_EQ(window->y, 159);
  Click(server, window->x + 10, window->y + 10);
  ExpectExitCode(program, 0);
}

TEST(WindowTest, EscapeAndTheWindowManagersCloseRequestEndIt) {
  XServer server(1024, 768);
  {
    Client program(server, {kProgram, "--seed", "1"});
    ASSERT_TRUE(WaitForWindow(server, program.Pid(), kWindowDeadline));
    // Without a window manager the keyboard follows the pointer.
    ASSERT_TRUE(server.RunClient("xdotool mousemove 500 400 key Escape"));
    ExpectExitCode(program, 0);
  }
  Client program(server, {kProgram, "--seed", "2"});
  const std::optional<ShownWindow> window = WaitForWindow(server, program.Pid(), kWindowDeadline);
  ASSERT_TRUE(window);
  Display* display = server.Connection();
  // The message a window manager sends for its close button: the protocol's atom first, then a
  // time. With an empty event mask the server delivers it to the client that created the window,
  // whatever events that client has selected.
  SendClientMessage(
      display, window->id, window->id, "WM_PROTOCOLS",
      {static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False)), CurrentTime},
      NoEventMask);
  ExpectExitCode(program, 0);
}

TEST(WindowTest, UnderACompositorWhiteIsSeeThrough) {
  XServer server(1024, 768);
  Client compositor(server, {"xcompmgr"});
  // The program may start only once the compositor has taken its selection; started earlier, it
  // could find none, and the test would look at the wrong kind of transparency.
  ASSERT_TRUE(WaitUntil([&] { return CompositorRuns(server); })) << "xcompmgr did not start";

  const Bitmap picture = Headless(99, 3);  // the near-white ring must be painted too
  Client program(server, {kProgram, "--seed", "99", "--figure", "3"});
  const std::optional<ShownWindow> window = WaitForWindow(server, program.Pid(), kWindowDeadline);
  ASSERT_TRUE(window);
  ExpectShown(server, *window, picture, "alpha");
  Click(server, window->x + 5, window->y + 5);
  ExpectExitCode(program, 0);
}

TEST(WindowTest, SignalsAndALostServerEndItPromptly) {
  {
    XServer server(1024, 768);
    Client program(server, {kProgram});
    ASSERT_TRUE(WaitForWindow(server, program.Pid(), kWindowDeadline));
    kill(program.Pid(), SIGTERM);
    const std::optional<int> status = program.WaitForExit(kExitDeadline);
    ASSERT_TRUE(status);
    // The signal itself must end the process. A handler that caught it and called exit would give
    // WIFEXITED here, whatever the code, and fail.
    EXPECT_TRUE(WIFSIGNALED(*status) && WTERMSIG(*status) == SIGTERM) << *status;
    EXPECT_FALSE(WCOREDUMP(*status));
  }
  {
    XServer server(1024, 768);
    Client program(server, {kProgram});
    ASSERT_TRUE(WaitForWindow(server, program.Pid(), kWindowDeadline));
    // The program gets no request to close; it has to notice the broken connection by itself and
    // leave with 1 before the deadline.
    server.Kill();
    const std::optional<int> status = program.WaitForExit(kExitDeadline);
    ASSERT_TRUE(status) << "still running after the server went away";
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 1) << *status;
  }
}

TEST(WindowTest, AServerThatGoesAwayWhileARequestIsWrittenIsReportedNotASignal) {
  // strace makes the nth write of a request fail as a vanished server's would: EPIPE, and
  // SIGPIPE, which would end the program without a word.
  XServer server(1024, 768);
  const fs::path err =
      fs::temp_directory_path() / ("yokudeki-e2e-pipe-" + std::to_string(getpid()));
  // Each round lets one more or several more writes through before the failure, so that it strikes
  // at different stages of the start.
  for (int nth : {1, 2, 3, 6}) {
    SCOPED_TRACE("write " + std::to_string(nth));
    // The trace goes to /dev/null, which leaves the program's own words alone in the error file.
    // strace ends as the program ended, so its status can be checked in the program's place.
    // Should the nth write never come, the timeout closes the window with 0, and the check for 1
    // fails instead of the test hanging.
    const std::string command = "DISPLAY=" + server.Name() +
                                " strace -f -o /dev/null -e trace=writev -e "
                                "inject=writev:error=EPIPE:signal=SIGPIPE:when=" +
                                std::to_string(nth) + " " + kProgram + " --timeout 5 2>" +
                                err.string();
    const int status = std::system(command.c_str());
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status;
    const std::string said = Slurp(err);
    // A write that fails while the display is still being opened may be reported as a display that
    // cannot be opened, so either message will do.
    EXPECT_TRUE(said == "yokudeki: lost the connection to the X server\n" ||
                said.starts_with("yokudeki: cannot open display"))
        << said;
  }
  fs::remove(err);
}

TEST(WindowTest, WithATimeoutItClosesByItself) {
  XServer server(1024, 768);
  const auto start = std::chrono::steady_clock::now();
  Client program(server, {kProgram, "--seed", "8", "--timeout", "0.5"});
  ASSERT_TRUE(WaitForWindow(server, program.Pid(), kWindowDeadline));
  ExpectExitCode(program, 0);
  // The clock was started before the program, so the time includes its start and can only be
  // longer than the 500 ms asked for; the upper limit comes from the waits above.
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(500));
}

TEST(WindowTest, OnAHighDensityScreenEachPixelIsABlockWhereTheWindowFits) {
  struct Case {
    const char* what;
    int screen_width, screen_height;
    const char* resources;  // for the resource database, as a desktop sets them
    std::vector<std::string> environment, options;
    // At scale 2 the window is 900 pixels wide and high: (1600 - 900) / 2 = 350 and (1000 - 900) /
    // 2 = 50. In the last case 900 exceeds the height of 800, so the scale falls back to 1: (1280
    // - 450) / 2 = 415 and (800 - 450) / 2 = 175.
    int scale, x, y;
  } cases[] = {
      {"Xft.dpi 192, a screen of twice the usual density",
       1600,
       1000,
       "Xft.dpi: 192\n",
       {},
       {},
       2,
       350,
       50},
      {"--scale 2 on an ordinary screen", 1600, 1000, "", {}, {"--scale", "2"}, 2, 350, 50},
      // Twice the size would put the ribbon and the prompt below the screen's edge.
      {"GDK_SCALE=2 on a 1280 × 800 screen, where it cannot fit",
       1280,
       800,
       "",
       {"GDK_SCALE=2"},
       {},
       1,
       415,
       175},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    XServer server(c.screen_width, c.screen_height);
    if (*c.resources) {
      const fs::path resources =
          fs::temp_directory_path() / ("yokudeki-xrdb-" + std::to_string(getpid()));
      // The stream is a temporary, closed at the end of this statement, so the text is in the file
      // before xrdb reads it.
      std::ofstream(resources) << c.resources;
      ASSERT_TRUE(server.RunClient("xrdb -merge " + resources.string()));
      fs::remove(resources);
    }
    // The reference is saved at its plain size and enlarged here, so the window must show exact
    // blocks of equal pixels, with no smoothing between them.
    const Bitmap picture = Headless(17, 3).Scaled(c.scale);
    // env takes the assignments before the program's name, and the options belong after it; with
    // no assignments it simply runs the program.
    std::vector<std::string> arguments = {"env"};
    arguments.insert(arguments.end(), c.environment.begin(), c.environment.end());
    arguments.insert(arguments.end(), {kProgram, "--seed", "17", "--figure", "3"});
    arguments.insert(arguments.end(), c.options.begin(), c.options.end());
    Client program(server, arguments);
    const std::optional<ShownWindow> window = WaitForWindow(server, program.Pid(), kWindowDeadline);
    ASSERT_TRUE(window);
    EXPECT_EQ(std::tie(window->x, window->y, window->width, window->height),
              std::make_tuple(c.x, c.y, 450 * c.scale, 450 * c.scale));
    // The whole picture is on the screen, see-through where it is white.
    EXPECT_LE(window->x + window->width, c.screen_width);
    EXPECT_LE(window->y + window->height, c.screen_height);
    ExpectShown(server, *window, picture, "scaled");
    // A click anywhere, here near the far corner, still closes it.
    Click(server, window->x + window->width - 10, window->y + window->height - 10);
    ExpectExitCode(program, 0);
  }
}

TEST(WindowTest, TooLittleMemoryForTheWindowIsSaidAndEndsIt) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the address sanitizer needs more address space than the limits leave";
#endif
  // A picture four times as large each way, under limits from too little to start to enough:
  // whatever runs out, the program ends with a line, never by a signal.
  XServer server(1024, 768);
  const fs::path err =
      fs::temp_directory_path() / ("yokudeki-e2e-memory-" + std::to_string(getpid()));
  // Eight runs, from 12 to 40 MB in steps of 4.
  for (int megabytes = 12; megabytes <= 40; megabytes += 4) {
    SCOPED_TRACE(std::to_string(megabytes) + " MB");
    // ulimit -v counts in units of 1024 bytes, so 12 MB become 12 << 10 = 12288. The limit set in
    // the shell survives exec and so holds for the program.
    Client program(server, ThroughShell("ulimit -v " + std::to_string(megabytes << 10) + ";",
                                        "--seed 0 --scale 4 --timeout 0.3", "2>" + err.string()));
    const std::optional<int> status = program.WaitForExit(kWindowDeadline);
    ASSERT_TRUE(status);
    ASSERT_TRUE(WIFEXITED(*status)) << "signal " << WTERMSIG(*status) << ": " << Slurp(err);
    const int code = WEXITSTATUS(*status);
    // 0 means the memory was enough and the timeout closed the window, 1 that the program gave up
    // by itself, and 127 that it could not even be started, as when the loader has no room for its
    // libraries. Only with 1 is a message of the program's own demanded.
    EXPECT_TRUE(code == 0 || code == 1 || code == 127) << code;
    if (code == 1) {
      EXPECT_NE(Slurp(err).find("yokudeki: not enough memory"), std::string::npos) << Slurp(err);
    }
  }
  fs::remove(err);
}

TEST(WindowTest, NoDisplayIsAClearError) {
  struct Case {
    const char* environment;
    const char* message;
  } cases[] = {{"env -u DISPLAY", "yokudeki: no display: DISPLAY is not set"},
               {"env DISPLAY=:65123", "yokudeki: cannot open display ':65123'"}};
  for (const Case& c : cases) {
    const fs::path err =
        fs::temp_directory_path() / ("yokudeki-e2e-err-" + std::to_string(getpid()));
    // No server is started here: both cases have to fail before there is a connection. The status
    // is the shell's, which passes on the exit code of the program.
    const int status =
        std::system((std::string(c.environment) + " " + kProgram + " 2>" + err.string()).c_str());
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << c.environment;
    std::ifstream in(err);
    std::string line;
    std::getline(in, line);
    EXPECT_TRUE(line.starts_with(c.message)) << line;
    // A second line must not be there to read; the first was compared only by its beginning.
    EXPECT_FALSE(std::getline(in, line)) << "one line only";
    fs::remove(err);
  }
}

TEST(HostileTest, ClosedStandardErrorWithAFontWarningStillShowsAndCloses) {
  // The warning about the missing Japanese face used to go into the X connection, which had
  // taken descriptor 2, and the window never came.
  const fs::path folder =
      fs::temp_directory_path() / ("yokudeki-e2e-fonts-" + std::to_string(getpid()));
  fs::create_directories(folder);
  // The configuration names one font folder and a cache of its own, so what else is installed on
  // the machine, or cached by the user, plays no part.
  std::ofstream(folder / "fonts.conf") << "<?xml version=\"1.0\"?><fontconfig>"
                                          "<dir>/usr/share/fonts/truetype/dejavu</dir><cachedir>"
                                       << (folder / "cache").string() << "</cachedir></fontconfig>";
  XServer server(1024, 768);
  // All three standard descriptors are closed, and the system hands out the lowest free number
  // first, so the next things the program opens get 0, 1 and 2.
  Client program(server, ThroughShell("FONTCONFIG_FILE=" + (folder / "fonts.conf").string(),
                                      "--seed 5", "2>&- 1>&- 0<&-"));
  const std::optional<ShownWindow> window = WaitForWindow(server, program.Pid(), kWindowDeadline);
  // The folder has to last while the program starts and looks for its fonts, but goes before the
  // assertion, so that a window that never came leaves nothing behind.
  fs::remove_all(folder);
  ASSERT_TRUE(window);
  Click(server, window->x + 5, window->y + 5);
  ExpectExitCode(program, 0);
}

TEST(HostileTest, SignalsIgnoredAtStartStayIgnored) {
  XServer server(1024, 768);
  for (int signal : {SIGHUP, SIGINT, SIGTERM}) {
    // An empty trap makes the shell ignore the signal, and an ignored signal stays ignored across
    // exec, so the program begins with it that way, as under nohup.
    Client program(server, ThroughShell("trap '' " + std::to_string(signal) + ";", "--seed 1"));
    const std::optional<ShownWindow> window = WaitForWindow(server, program.Pid(), kWindowDeadline);
    ASSERT_TRUE(window) << signal;
    // The signal is there before the click: a program that took it would end by it, not by
    // the click with 0.
    kill(program.Pid(), signal);
    Click(server, window->x + 5, window->y + 5);
    ExpectExitCode(program, 0);
  }
}

TEST(HostileTest, AnotherClientDestroyingTheWindowEndsItAndUnmappingShowsItAgain) {
  XServer server(1024, 768);
  {
    const fs::path err =
        fs::temp_directory_path() / ("yokudeki-e2e-destroy-" + std::to_string(getpid()));
    Client program(server, ThroughShell("", "--seed 1", "2>" + err.string()));
    const std::optional<ShownWindow> window = WaitForWindow(server, program.Pid(), kWindowDeadline);
    ASSERT_TRUE(window);
    // This destroys the window but leaves the client's connection open, so the program has to
    // learn of it from the event and end by itself.
    ASSERT_TRUE(server.RunClient("xdotool windowclose " + std::to_string(window->id)));
    ExpectExitCode(program, 1);
    EXPECT_EQ(Slurp(err), "yokudeki: another program destroyed the window\n");
    fs::remove(err);
  }
  {
    Client program(server, {kProgram, "--seed", "2"});
    const std::optional<ShownWindow> window = WaitForWindow(server, program.Pid(), kWindowDeadline);
    ASSERT_TRUE(window);
    // With --sync the command returns once the window is unmapped; otherwise the wait below could
    // find it still shown from before.
    ASSERT_TRUE(server.RunClient("xdotool windowunmap --sync " + std::to_string(window->id)));
    // Without a window manager nobody else would bring it back.
    ASSERT_TRUE(WaitForWindow(server, program.Pid(), kWindowDeadline)) << "not shown again";
    // The position is the one read before the unmapping, so the window has to come back in the
    // same place for the click to reach it.
    Click(server, window->x + 5, window->y + 5);
    ExpectExitCode(program, 0);
  }
}

TEST(HostileTest, WithoutAPrimaryMonitorItIsCentredOnTheOneUnderThePointer) {
  // Xephyr with two heads joined by Xinerama, of which RandR knows only the first and names
  // no primary: centring on the whole screen put the window across the seam.
  XServer host(1400, 600);
  // The nested server is itself a client of the host, so it is declared after it and is destroyed
  // first.
  XServer nested({"Xephyr", "-noreset", "-nolisten", "tcp", "-screen", "640x480", "-screen",
                  "640x480", "+xinerama"},
                 host.Name());
  // Two heads of 640 side by side. Were they not joined, the width would be 640 and the positions
  // below would mean nothing.
  ASSERT_EQ(nested.Width(), 1280);
  Client program(nested, {kProgram, "--seed", "4"});
  const std::optional<ShownWindow> window = WaitForWindow(nested, program.Pid(), kWindowDeadline);
  ASSERT_TRUE(window);
  Window root, child;
  int pointer_x, pointer_y, x, y;
  unsigned buttons;
  XQueryPointer(nested.Connection(), DefaultRootWindow(nested.Connection()), &root, &child,
                &pointer_x, &pointer_y, &x, &y, &buttons);
  // The pointer may rest on either head, so the expected one is worked out from where it is: 0 to
  // 639 is the left head. Centred there, the window stands at (640 - 450) / 2 = 95 and (480 - 450)
  // / 2 = 15 from the head's corner; centred on all 1280 pixels it would begin at 415 and cross
  // the seam at 640.
  const int head_left = pointer_x < 640 ? 0 : 640;
  EXPECT_EQ(window->x, head_left + 95);
  EXPECT_EQ(window->y, 15);
  Click(nested, window->x + 5, window->y + 5);
  ExpectExitCode(program, 0);
}

TEST(HostileTest, ForcedTransparencyThatCannotWorkIsWarnedAbout) {
  struct Case {
    const char* mode;
    bool compositor;
    const char* warning;
  } cases[] = {
      {"alpha", false,
       "yokudeki: warning: --transparency=alpha without a compositing manager: the white of the "
       "picture will show as black (--transparency=auto avoids this)\n"},
      {"keyed", true,
       "yokudeki: warning: --transparency=keyed under a compositing manager: the white of the "
       "picture will show the desktop as it was when the picture appeared, not as it changes "
       "(--transparency=auto shows it live)\n"},
      {"auto", true, ""},
      {"auto", false, ""},
  };
  for (const Case& c : cases) {
    // A new server for each case, so that no compositor is left over from the case before.
    XServer server(1024, 768);
    // Declared after the server and so ended before it; it stays empty in the cases that want no
    // compositor.
    std::optional<Client> compositor;
    if (c.compositor) {
      compositor.emplace(server, std::vector<std::string>{"xcompmgr"});
      ASSERT_TRUE(WaitUntil([&] { return CompositorRuns(server); })) << "xcompmgr did not start";
    }
    const fs::path err =
        fs::temp_directory_path() / ("yokudeki-e2e-warn-" + std::to_string(getpid()));
    Client program(server, ThroughShell("", std::string("--seed 3 --transparency=") + c.mode,
                                        "2>" + err.string()));
    const std::optional<ShownWindow> window = WaitForWindow(server, program.Pid(), kWindowDeadline);
    ASSERT_TRUE(window) << c.mode;
    Click(server, window->x + 5, window->y + 5);
    ExpectExitCode(program, 0);
    // All of standard error is compared, so the two "auto" cases demand that the program says
    // nothing at all.
    EXPECT_EQ(Slurp(err), c.warning)
        << c.mode << (c.compositor ? " with" : " without") << " a compositor";
    fs::remove(err);
  }
}

TEST(SoakTest, TwoHundredStartsAndClicks) {
  // Start, wait for the complete picture, click, expect 0; two hundred times in a row.
  XServer server(1024, 768);
  // Seeds 11 to 14 go with figures 0 to 3, the same pairing as 11 + figure on the command line
  // below; the two must be changed together.
  Bitmap pictures[4] = {Headless(11, 0), Headless(12, 1), Headless(13, 2), Headless(14, 3)};
  constexpr int kCycles = 200;
  int painted = 0, exited = 0;
  for (int cycle = 0; cycle < kCycles; ++cycle) {
    const int figure = cycle % 4;
    Client program(server, {kProgram, "--seed", std::to_string(11 + figure), "--figure",
                            std::to_string(figure)});
    const std::optional<ShownWindow> window = WaitForWindow(server, program.Pid(), kWindowDeadline);
    ASSERT_TRUE(window) << "cycle " << cycle;
    // Looks up to 200 times with 5 ms between, at least 1 s in all. A picture that never becomes
    // complete is not a failure yet: the cycle goes on to its click, and the count falls short.
    for (int attempt = 0; attempt < 200; ++attempt) {
      const Bitmap screen = server.Screenshot(window->x, window->y, 450, 450);
      if (Mismatches(screen, pictures[figure], window->x, window->y) == 0) {
        ++painted;
        break;
      }
      usleep(5'000);
    }
    Click(server, window->x + 3, window->y + 3);
    // Counted rather than asserted, so that one bad exit does not cut the run short and the
    // summary tells how many cycles failed in which way. Only a window that does not appear stops
    // the loop.
    const std::optional<int> status = program.WaitForExit(kExitDeadline);
    if (status && WIFEXITED(*status) && WEXITSTATUS(*status) == 0) ++exited;
  }
  std::printf("soak: %d cycles, %d painted completely, %d exited with 0\n", kCycles, painted,
              exited);
  EXPECT_EQ(painted, kCycles);
  EXPECT_EQ(exited, kCycles);
}

}  // namespace

}  // namespace yokudeki
