// The window on real desktops: a window manager (openbox, i3), with and without a compositing
// manager (picom, xcompmgr), and mutter, which is both. Without a compositor the white of the
// picture must show what is really beneath it at every moment, not what was there when it was
// first shown.

#include <X11/Xatom.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <thread>

#include "canvas/png/Png.h"
#include "form/Icon.h"
#include "tests/e2e/ScreenChecks.h"
#include "tests/e2e/XServer.h"

// Last: Xutil.h defines macros that clash with GoogleTest's names.
#include <X11/Xutil.h>

namespace yokudeki {

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// A window manager announces itself with _NET_SUPPORTING_WM_CHECK on the root window.
bool ManagerRuns(const XServer& server) {
  Display* display = server.Connection();
  Atom type;
  int format;
  unsigned long items, after;
  unsigned char* data = nullptr;
  const bool found =
      XGetWindowProperty(display, DefaultRootWindow(display),
                         XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", False), 0, 1, False,
                         XA_WINDOW, &type, &format, &items, &after, &data) == Success &&
      items == 1;
  if (data) XFree(data);
  return found;
}

// Is a window titled `name` shown?
bool Shown(const XServer& server, const std::string& name) {
  Display* display = server.Connection();
  XErrorHandler previous = XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
  bool found = false;
  for (Window window : WindowsBelowRoot(display)) {
    char* title = nullptr;
    XWindowAttributes attributes;
    if (XFetchName(display, window, &title) && title) {
      found = name == title && XGetWindowAttributes(display, window, &attributes) &&
              attributes.map_state == IsViewable;
      XFree(title);
    }
    if (found) break;
  }
  XSync(display, False);
  XSetErrorHandler(previous);
  return found;
}

// Waits until openbox, started on `server`, shows windows. openbox names itself before it is
// ready, and a window mapped while it starts up stays unmapped; a window it has shown says that
// it is ready. Under load that may take a few tries.
::testing::AssertionResult OpenboxReady(const XServer& server) {
  if (!WaitUntil([&] { return ManagerRuns(server); })) {
    return ::testing::AssertionFailure() << "openbox did not start";
  }
  for (int attempt = 0; attempt < 10; ++attempt) {
    Client probe(server, {"xlogo", "-title", "probe"});
    if (WaitUntil([&] { return Shown(server, "probe"); }, std::chrono::milliseconds(1000))) {
      return ::testing::AssertionSuccess();
    }
  }
  return ::testing::AssertionFailure() << "openbox shows no window";
}

class OpenboxTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(OpenboxReady(server_)); }
  XServer server_{1024, 768};
  Client manager_{server_, {"openbox", "--sm-disable"}};
};

TEST_F(OpenboxTest, AfterAWindowCrossesThePictureTheWhiteShowsTheDesktopAgain) {
  for (const bool on_figure : {false, true}) {
    const Bitmap picture = Headless(321, 1);
    Client program(server_, {kProgram, "--seed", "321", "--figure", "1"});
    const std::optional<ShownWindow> window =
        WaitForWindow(server_, program.Pid(), kWindowDeadline);
    ASSERT_TRUE(window);
    EXPECT_EQ(std::make_pair(window->x, window->y), std::make_pair(287, 159));
    ExpectShown(server_, *window, picture, "openbox-before");

    // A window opens across the picture and closes again; no ghost of it may stay.
    {
      Client logo(server_, {"xlogo", "-geometry", "300x300+350+250"});
      ASSERT_TRUE(WaitUntil([&] { return Shown(server_, "xlogo"); })) << "xlogo did not show";
      kill(logo.Pid(), SIGTERM);
      ASSERT_TRUE(logo.WaitForExit(kExitDeadline));
    }
    ExpectShown(server_, *window, picture, "openbox-after-xlogo");

    // A click ends it, on a see-through pixel as on the figure.
    const Pixel target = FindPixel(picture, !on_figure);
    Click(server_, window->x + static_cast<int>(target.x), window->y + static_cast<int>(target.y));
    ExpectExitCode(program, 0);
  }
}

TEST_F(OpenboxTest, EscapeAndTheWindowManagersCloseRequestStillEndIt) {
  Client program(server_, {kProgram, "--seed", "5"});
  const std::optional<ShownWindow> window = WaitForWindow(server_, program.Pid(), kWindowDeadline);
  ASSERT_TRUE(window);
  ASSERT_TRUE(server_.RunClient("xdotool windowactivate --sync " + std::to_string(window->id) +
                                " key Escape"));
  ExpectExitCode(program, 0);

  // The window manager's close request: a task bar asks openbox, which sends WM_DELETE_WINDOW.
  Client closed(server_, {kProgram, "--seed", "6"});
  const std::optional<ShownWindow> second = WaitForWindow(server_, closed.Pid(), kWindowDeadline);
  ASSERT_TRUE(second);
  Display* display = server_.Connection();
  // CurrentTime, and 2: from a pager or task bar.
  SendClientMessage(display, DefaultRootWindow(display), second->id, "_NET_CLOSE_WINDOW",
                    {CurrentTime, 2}, SubstructureRedirectMask | SubstructureNotifyMask);
  ExpectExitCode(closed, 0);
}

// Where the picture is more than 20 pixels from any figure pixel, outside its square, the
// desktop is unchanged: no shadow of the square.
std::size_t ShadowedPixels(const Bitmap& screen, const Bitmap& picture, int left, int top,
                           int margin) {
  constexpr int kReach = 20;
  // Figure pixels dilated by kReach (as a square: every pixel left is farther than that).
  std::vector<char> near(static_cast<std::size_t>(screen.Width()) * screen.Height(), 0);
  for (int y = 0; y < picture.Height(); ++y) {
    for (int x = 0; x < picture.Width(); ++x) {
      if (picture.Pixel(x, y) == clWhite) continue;
      for (int dy = -kReach; dy <= kReach; ++dy) {
        const int sy = y + margin + dy;
        if (sy < 0 || sy >= screen.Height()) continue;
        const int first = std::max(0, x + margin - kReach);
        const int last = std::min(screen.Width() - 1, x + margin + kReach);
        std::fill(near.begin() + static_cast<std::ptrdiff_t>(sy) * screen.Width() + first,
                  near.begin() + static_cast<std::ptrdiff_t>(sy) * screen.Width() + last + 1, 1);
      }
    }
  }
  std::size_t shadowed = 0;
  for (int y = 0; y < screen.Height(); ++y) {
    for (int x = 0; x < screen.Width(); ++x) {
      const bool inside = x >= margin && y >= margin && x < margin + picture.Width() &&
                          y < margin + picture.Height();
      if (inside || near[static_cast<std::size_t>(y) * screen.Width() + x]) continue;
      shadowed += screen.Pixel(x, y) != RootPattern(left - margin + x, top - margin + y);
    }
  }
  return shadowed;
}

TEST(CompositorTest, UnderEachCompositorTheDesktopShowsThroughAndAClickAnywhereEndsIt) {
  // Each compositor makes the program choose its see-through window; none may draw a shadow
  // box around the square but xcompmgr's client-side shadows, which take no hint and draw one
  // under any window, shaped or not.
  struct Case {
    const char* name;
    std::vector<std::string> command;
    bool box_expected;
  } cases[] = {
      {"picom with shadows",
       {"picom", "--backend", "xrender", "-c", "--config", "/dev/null"},
       false},
      {"picom", {"picom", "--backend", "xrender", "--config", "/dev/null"}, false},
      {"xcompmgr", {"xcompmgr"}, false},
      {"xcompmgr with shadows", {"xcompmgr", "-c"}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    XServer server(1024, 768);
    Client manager(server, {"openbox", "--sm-disable"});
    ASSERT_TRUE(OpenboxReady(server));
    Client compositor(server, c.command);
    ASSERT_TRUE(WaitUntil([&] { return CompositorRuns(server); })) << "no compositor";
    const Bitmap picture = Headless(77, 2);
    Client program(server, {kProgram, "--seed", "77", "--figure", "2"});
    const std::optional<ShownWindow> window = WaitForWindow(server, program.Pid(), kWindowDeadline);
    ASSERT_TRUE(window);
    if (!c.box_expected) {
      // The white is the live desktop, and nothing far from the figure changed.
      ExpectShown(server, *window, picture, std::string("composited-") + c.command.front());
      constexpr int kMargin = 60;
      std::size_t shadowed = 0;
      Bitmap screen(0, 0);
      const bool clear = WaitUntil([&] {
        screen = server.Screenshot(window->x - kMargin, window->y - kMargin, 450 + 2 * kMargin,
                                   450 + 2 * kMargin);
        shadowed = ShadowedPixels(screen, picture, window->x, window->y, kMargin);
        return shadowed == 0;
      });
      if (!clear) WritePng(screen, fs::absolute(std::string(c.name) + "_actual.png"));
      EXPECT_EQ(shadowed, 0u) << "pixels of a shadow far from the figure";
    }
    // A click on a see-through corner of the square ends it.
    Click(server, window->x + 3, window->y + 3);
    ExpectExitCode(program, 0);
  }
}

// Pixels of `after`, a screenshot with the picture's window at (left, top), that the picture
// does not account for: a figure pixel not in its colour, or any other pixel not as `before`,
// the same screen without the window, had it. mutter dithers its desktop's gradient anew at
// every frame, by a level or two; a shadow darkens by far more.
std::size_t Unexplained(const Bitmap& before, const Bitmap& after, const Bitmap& picture, int left,
                        int top) {
  constexpr int kDither = 6;
  auto near = [](TColor a, TColor b) {
    return std::abs(RedOf(a) - RedOf(b)) <= kDither &&
           std::abs(GreenOf(a) - GreenOf(b)) <= kDither &&
           std::abs(BlueOf(a) - BlueOf(b)) <= kDither;
  };
  std::size_t unexplained = 0;
  for (int y = 0; y < after.Height(); ++y) {
    for (int x = 0; x < after.Width(); ++x) {
      const TColor drawn = picture.Pixel(x - left, y - top);  // white outside the picture
      unexplained += IsShown(drawn) ? after.Pixel(x, y) != drawn
                                    : !near(after.Pixel(x, y), before.Pixel(x, y));
    }
  }
  return unexplained;
}

TEST(MutterTest, AsAnX11CompositorItDrawsNoShadowRoundTheFigureInAnyMode) {
  // mutter shadows every edge of a shaped window and the square of any other undecorated one,
  // unless the window says it draws its own frame (_GTK_FRAME_EXTENTS). It runs with a session
  // bus of its own, which goes with the test, and paints a desktop of its own.
  const fs::path bus = fs::temp_directory_path() / ("yokudeki-bus-" + std::to_string(getpid()));
  XServer server(1024, 768);
  Client daemon(server,
                {"dbus-daemon", "--session", "--nofork", "--address=unix:path=" + bus.string()});
  ASSERT_TRUE(WaitUntil([&] { return fs::exists(bus); })) << "no session bus";
  Client mutter(server, {"env", "DBUS_SESSION_BUS_ADDRESS=unix:path=" + bus.string(), "mutter",
                         "--x11", "--replace"});
  ASSERT_TRUE(WaitUntil([&] { return ManagerRuns(server) && CompositorRuns(server); }))
      << "mutter did not start";
  const Bitmap picture = Headless(77, 2);
  // mutter's desktop, once it has painted its gradient: the same in two looks.
  Bitmap desktop(0, 0);
  ASSERT_TRUE(WaitUntil([&] {
    const Bitmap look = server.Screenshot(0, 0, 1024, 768);
    const bool settled = look == desktop && look.Pixel(0, 0) != look.Pixel(512, 384);
    desktop = look;
    return settled;
  }));
  for (const char* mode : {"shaped", "keyed", "auto"}) {
    SCOPED_TRACE(mode);
    Client program(
        server, {kProgram, "--seed", "77", "--figure", "2", std::string("--transparency=") + mode});
    const std::optional<ShownWindow> window = WaitForWindow(server, program.Pid(), kWindowDeadline);
    ASSERT_TRUE(window);
    // The figure, and the desktop unchanged wherever the picture is white: right beside each
    // stroke, where a halo would darken it, and round the square.
    std::size_t unexplained = 0;
    Bitmap screen(0, 0);
    WaitUntil([&] {
      screen = server.Screenshot(0, 0, 1024, 768);
      unexplained = Unexplained(desktop, screen, picture, window->x, window->y);
      return unexplained == 0;
    });
    if (unexplained) WritePng(screen, fs::absolute(std::string("mutter-") + mode + "_actual.png"));
    EXPECT_EQ(unexplained, 0u) << "pixels of a shadow, or of something else";
    Click(server, window->x + 3, window->y + 3);
    ExpectExitCode(program, 0);
  }
  fs::remove(bus);
}

TEST(I3Test, CentredAndClosedByAClickOnTheDesktopShowingThrough) {
  const fs::path config = fs::temp_directory_path() / ("yokudeki-i3-" + std::to_string(getpid()));
  std::ofstream(config) << "# nothing but the defaults\n";
  XServer server(1280, 800);
  Client manager(server, {"i3", "-c", config.string()});
  ASSERT_TRUE(WaitUntil([&] { return ManagerRuns(server); })) << "i3 did not start";
  const Bitmap picture = Headless(11, 0);
  // Shaped, as without a compositor; and keyed, whose white keeps the screen's pixels, which
  // must be those of the place where the window ends, not of the one i3 first gave it.
  for (const char* mode : {"auto", "keyed"}) {
    SCOPED_TRACE(mode);
    Client program(
        server, {kProgram, "--seed", "11", "--figure", "0", std::string("--transparency=") + mode});
    ASSERT_TRUE(WaitForWindow(server, program.Pid(), kWindowDeadline));
    // i3 first places it as if it had a border and a title bar; the program moves it back.
    std::optional<ShownWindow> window;
    WaitUntil([&] {
      window = WaitForWindow(server, program.Pid(), kWindowDeadline);
      return window && window->x == 415 && window->y == 175;
    });
    ASSERT_TRUE(window);
    EXPECT_EQ(std::make_pair(window->x, window->y), std::make_pair(415, 175));
    ExpectShown(server, *window, picture, std::string("i3-") + mode);
    const Pixel target = FindPixel(picture, true);
    Click(server, window->x + static_cast<int>(target.x), window->y + static_cast<int>(target.y));
    ExpectExitCode(program, 0);
  }
  fs::remove(config);
}

// A property of `window` as bytes (8-bit) or longs (32-bit items, as Xlib hands them over).
std::vector<long> LongProperty(Display* display, Window window, const char* name) {
  Atom type;
  int format;
  unsigned long items, after;
  unsigned char* data = nullptr;
  std::vector<long> values;
  if (XGetWindowProperty(display, window, XInternAtom(display, name, False), 0, 1 << 20, False,
                         AnyPropertyType, &type, &format, &items, &after, &data) == Success &&
      data && format == 32) {
    values.assign(reinterpret_cast<long*>(data), reinterpret_cast<long*>(data) + items);
  }
  if (data) XFree(data);
  return values;
}

std::string TextProperty(Display* display, Window window, const char* name) {
  Atom type;
  int format;
  unsigned long items, after;
  unsigned char* data = nullptr;
  std::string text;
  if (XGetWindowProperty(display, window, XInternAtom(display, name, False), 0, 1024, False,
                         AnyPropertyType, &type, &format, &items, &after, &data) == Success &&
      data && format == 8) {
    text.assign(reinterpret_cast<char*>(data), items);
  }
  if (data) XFree(data);
  return text;
}

TEST(IdentityTest, TheWindowCarriesItsIconClassAndLaunch) {
  XServer server(1024, 768);
  Display* display = server.Connection();
  // Startup-notification messages go to the root window for PropertyChangeMask.
  XSelectInput(display, DefaultRootWindow(display), PropertyChangeMask);
  XSync(display, False);
  Client program(server, ThroughShell("DESKTOP_STARTUP_ID='launch \"7\"_TIME42'", "--seed 1"));
  const std::optional<ShownWindow> window = WaitForWindow(server, program.Pid(), kWindowDeadline);
  ASSERT_TRUE(window);

  XClassHint hint{};
  ASSERT_TRUE(XGetClassHint(display, window->id, &hint));
  EXPECT_STREQ(hint.res_name, "yokudeki");
  EXPECT_STREQ(hint.res_class, "Yokudeki");  // the desktop entry's StartupWMClass
  XFree(hint.res_name);
  XFree(hint.res_class);
  EXPECT_EQ(TextProperty(display, window->id, "_NET_STARTUP_ID"), "launch \"7\"_TIME42");

  // The launcher hears that the launch is over, in pieces of 20 bytes.
  const Atom begin = XInternAtom(display, "_NET_STARTUP_INFO_BEGIN", False);
  const Atom more = XInternAtom(display, "_NET_STARTUP_INFO", False);
  std::string message;
  const bool heard = WaitUntil([&] {
    while (XPending(display)) {
      XEvent event;
      XNextEvent(display, &event);
      if (event.type != ClientMessage) continue;
      if (event.xclient.message_type == begin) message.clear();
      if (event.xclient.message_type == begin || event.xclient.message_type == more) {
        message.append(event.xclient.data.b, 20);
      }
    }
    return message.find('\0') != std::string::npos;
  });
  ASSERT_TRUE(heard) << message;
  EXPECT_EQ(message.substr(0, message.find('\0')), "remove: ID=\"launch \\\"7\\\"_TIME42\"");

  // Its icons, drawn by our own code: 16, 32 and 48 pixels, white transparent.
  std::vector<long> icons;
  ASSERT_TRUE(WaitUntil(
      [&] { return !(icons = LongProperty(display, window->id, "_NET_WM_ICON")).empty(); }));
  std::size_t at = 0;
  for (int size : {16, 32, 48}) {
    ASSERT_LT(at + 2, icons.size());
    EXPECT_EQ(icons[at], size);
    EXPECT_EQ(icons[at + 1], size);
    at += 2;
    const Bitmap drawn = DrawIcon(size);
    std::size_t mismatches = 0;
    for (TColor color : drawn.Pixels()) {
      const std::uint32_t expected = color == clWhite ? 0 : 0xFFFF0000u;  // red, opaque
      // Only the low 32 bits travel; Xlib may hand them back sign-extended.
      mismatches += static_cast<std::uint32_t>(icons[at++]) != expected;
    }
    EXPECT_EQ(mismatches, 0u) << size;
  }
  EXPECT_EQ(at, icons.size());
  Click(server, window->x + 3, window->y + 3);
  ExpectExitCode(program, 0);
}

}  // namespace

}  // namespace yokudeki
