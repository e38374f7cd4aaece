// The window on real desktops: a window manager (openbox, i3), with and without a compositing
// manager (picom). Without a compositor the white of the picture must show what is really
// beneath it at every moment, not what was there when it was first shown.

#include <X11/Xatom.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <thread>

#include "Png.h"
#include "ScreenChecks.h"
#include "XServer.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// Waits until `ready` holds, polling; false after the deadline.
template <typename Ready>
bool WaitUntil(Ready ready, std::chrono::milliseconds deadline = kWindowDeadline) {
  const auto end = Clock::now() + deadline;
  while (Clock::now() < end) {
    if (ready()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return ready();
}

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

bool CompositorRuns(const XServer& server) {
  Display* display = server.Connection();
  return XGetSelectionOwner(display, XInternAtom(display, "_NET_WM_CM_S0", False)) != None;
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

class OpenboxTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(WaitUntil([&] { return ManagerRuns(server_); })) << "openbox did not start";
    // openbox names itself before it is ready, and a window mapped while it starts up stays
    // unmapped; a window it has shown says that it is ready. Under load that may take a few
    // tries.
    bool ready = false;
    for (int attempt = 0; attempt < 10 && !ready; ++attempt) {
      Client probe(server_, {"xlogo", "-title", "probe"});
      ready = WaitUntil([&] { return Shown(server_, "probe"); }, std::chrono::milliseconds(1000));
    }
    ASSERT_TRUE(ready) << "openbox shows no window";
  }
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

TEST_F(OpenboxTest, UnderACompositorWithShadowsTheShadowFollowsTheFigure) {
  Client compositor(server_, {"picom", "--backend", "xrender", "-c", "--config", "/dev/null"});
  ASSERT_TRUE(WaitUntil([&] { return CompositorRuns(server_); })) << "picom did not start";
  const Bitmap picture = Headless(77, 2);
  Client program(server_, {kProgram, "--seed", "77", "--figure", "2"});
  const std::optional<ShownWindow> window = WaitForWindow(server_, program.Pid(), kWindowDeadline);
  ASSERT_TRUE(window);
  constexpr int kMargin = 60;
  std::size_t shadowed = 0;
  Bitmap screen(0, 0);
  // Poll until the compositor has drawn the figure, then look around the square.
  const bool drawn = WaitUntil([&] {
    screen = server_.Screenshot(window->x - kMargin, window->y - kMargin, 450 + 2 * kMargin,
                                450 + 2 * kMargin);
    const Pixel figure = FindPixel(picture, false);
    if (screen.Pixel(figure.x + kMargin, figure.y + kMargin) != picture.Pixel(figure.x, figure.y)) {
      return false;
    }
    shadowed = ShadowedPixels(screen, picture, window->x, window->y, kMargin);
    return shadowed == 0;
  });
  if (!drawn) WritePng(screen, fs::absolute("picom-shadow_actual.png").string());
  EXPECT_EQ(shadowed, 0u) << "pixels of a shadow far from the figure";
  Click(server_, window->x + 3, window->y + 3);
  ExpectExitCode(program, 0);
}

TEST(I3Test, CentredAndClosedByAClickOnTheDesktopShowingThrough) {
  const fs::path config = fs::temp_directory_path() / ("yokudeki-i3-" + std::to_string(getpid()));
  std::ofstream(config) << "# nothing but the defaults\n";
  XServer server(1280, 800);
  Client manager(server, {"i3", "-c", config.string()});
  ASSERT_TRUE(WaitUntil([&] { return ManagerRuns(server); })) << "i3 did not start";
  const Bitmap picture = Headless(11, 0);
  Client program(server, {kProgram, "--seed", "11", "--figure", "0"});
  ASSERT_TRUE(WaitForWindow(server, program.Pid(), kWindowDeadline));
  // i3 first places it as if it had a border and a title bar; the program moves it back.
  std::optional<ShownWindow> window;
  WaitUntil([&] {
    window = WaitForWindow(server, program.Pid(), kWindowDeadline);
    return window && window->x == 415 && window->y == 175;
  });
  ASSERT_TRUE(window);
  EXPECT_EQ(std::make_pair(window->x, window->y), std::make_pair(415, 175));
  const Pixel target = FindPixel(picture, true);
  Click(server, window->x + static_cast<int>(target.x), window->y + static_cast<int>(target.y));
  ExpectExitCode(program, 0);
  fs::remove(config);
}

}  // namespace
