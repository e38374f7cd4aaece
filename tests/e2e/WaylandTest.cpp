// The window in a Wayland session, through XWayland: weston on its X11 backend inside Xvfb,
// the program on weston's XWayland display, and the pointer moved and clicked on the outer
// Xvfb, so that every click passes through the compositor as a user's does. (A click injected
// inside the XWayland display would be delivered by the X server directly, past the
// compositor, and prove nothing.)

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <regex>
#include <thread>
#include <utility>

#include "tests/e2e/ScreenChecks.h"
#include "tests/e2e/XServer.h"

namespace yokudeki {

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kOutputWidth = 1024, kOutputHeight = 768;
// weston, its desktop and XWayland (started when the first X client connects) take seconds to
// come up on a loaded machine: the waits for them are generous, and end as soon as they can.
constexpr std::chrono::milliseconds kWestonDeadline(30000);

// weston with XWayland, in a window of the outer server; its runtime folder and log are its
// own.
class WestonTest : public ::testing::Test {
 protected:
  void SetUp() override {
    runtime_ = fs::temp_directory_path() / ("yokudeki-weston-" + std::to_string(getpid()));
    fs::create_directories(runtime_);
    fs::permissions(runtime_, fs::perms::owner_all, fs::perm_options::replace);
    const fs::path log = runtime_ / "weston.log";
    weston_.emplace(
        outer_, std::vector<std::string>{"env", "XDG_RUNTIME_DIR=" + runtime_.string(), "weston",
                                         "--backend=x11-backend.so", "--xwayland", "--use-pixman",
                                         "--width=" + std::to_string(kOutputWidth),
                                         "--height=" + std::to_string(kOutputHeight),
                                         "--socket=yokudeki-wayland", "--idle-time=0",
                                         "--log=" + log.string()});
    // weston names XWayland's display as soon as it listens for X clients.
    std::smatch found;
    ASSERT_TRUE(WaitUntil(
        [&] {
          const std::string text = Slurp(log);
          static const std::regex kListening("xserver listening on display (:[0-9]+)");
          if (!std::regex_search(text, found, kListening)) return false;
          xwayland_display_ = found[1];
          return true;
        },
        kWestonDeadline))
        << "weston did not start XWayland:\n"
        << Slurp(log);
    ASSERT_TRUE(WaitUntil([&] { return FindOutput(); }, kWestonDeadline))
        << "weston's output window is not shown";
    // The desktop is ready once its panel and wallpaper are drawn and hold still for a while.
    auto settle = [&] {
      auto still_since = Clock::now();
      return WaitUntil(
          [&] {
            Bitmap now = OutputShot();
            if (!(now == desktop_)) still_since = Clock::now();
            desktop_ = std::move(now);
            return Clock::now() - still_since > std::chrono::milliseconds(500) &&
                   PixelsNot(desktop_, desktop_.Pixel(kOutputWidth / 2, kOutputHeight / 2)).size() >
                       kOutputWidth * kOutputHeight / 4;
          },
          kWestonDeadline);
    };
    ASSERT_TRUE(settle()) << "weston's desktop did not settle";
    // weston's X11 backend takes clicks only once the pointer has entered its window, when
    // weston is up: from outside it (the pointer starts in the middle of the screen, inside),
    // then in, to rest in a corner of the output, off the square. weston draws the pointer into
    // its output, so the desktop is taken as it is once more, with the pointer at rest.
    ASSERT_TRUE(outer_.RunClient("xdotool mousemove " + std::to_string(outer_.Width() - 1) + " " +
                                 std::to_string(outer_.Height() - 1) + " mousemove " +
                                 std::to_string(origin_x_ + 5) + " " +
                                 std::to_string(origin_y_ + kOutputHeight - 5)));
    ASSERT_TRUE(settle()) << "weston's desktop did not settle";
  }

  void TearDown() override {
    weston_.reset();  // ends weston, and with it XWayland
    std::error_code ignored;
    fs::remove_all(runtime_, ignored);
  }

  // weston's output: the outer window of its size, and where it is on the outer screen.
  bool FindOutput() {
    Display* display = outer_.Connection();
    for (Window window : WindowsBelowRoot(display)) {
      XWindowAttributes attributes;
      if (!XGetWindowAttributes(display, window, &attributes) ||
          attributes.map_state != IsViewable || attributes.width != kOutputWidth ||
          attributes.height != kOutputHeight) {
        continue;
      }
      Window child;
      XTranslateCoordinates(display, window, DefaultRootWindow(display), 0, 0, &origin_x_,
                            &origin_y_, &child);
      return true;
    }
    return false;
  }

  Bitmap OutputShot() const {
    return outer_.Screenshot(origin_x_, origin_y_, kOutputWidth, kOutputHeight);
  }

  // Pixels of the output that differ from the picture standing on the desktop as it was
  // before: the figure exactly, the desktop wherever the picture is white.
  std::size_t Mismatches(const Bitmap& output, const Bitmap& picture, int left, int top) const {
    std::size_t mismatches = 0;
    for (int y = 0; y < picture.Height(); ++y) {
      for (int x = 0; x < picture.Width(); ++x) {
        const TColor expected =
            IsShown(picture.Pixel(x, y)) ? picture.Pixel(x, y) : desktop_.Pixel(left + x, top + y);
        mismatches += output.Pixel(left + x, top + y) != expected;
      }
    }
    return mismatches;
  }

  // Where the picture's figure stands in `output`; false where it is not (yet) there.
  static bool Find(const Bitmap& output, const Bitmap& picture, int& left, int& top) {
    const std::vector<Pixel> figure = PixelsNot(picture, clWhite);
    if (figure.empty()) return false;
    const Pixel first = figure.front();
    const TColor color = picture.Pixel(first.x, first.y);
    for (int y = 0; y < output.Height(); ++y) {
      for (int x = 0; x < output.Width(); ++x) {
        if (output.Pixel(x, y) != color) continue;
        const auto dx = x - first.x, dy = y - first.y;
        const bool all = std::all_of(figure.begin(), figure.end(), [&](const Pixel& p) {
          return output.Pixel(dx + p.x, dy + p.y) == picture.Pixel(p.x, p.y);
        });
        if (all) {
          left = static_cast<int>(dx);
          top = static_cast<int>(dy);
          return true;
        }
      }
    }
    return false;
  }

  // Moves the pointer to (x, y) of weston's output, and clicks there unless told not to.
  void ClickOnOutput(int x, int y, bool click = true) {
    if (click) {
      Click(outer_, origin_x_ + x, origin_y_ + y);
    } else {
      ASSERT_TRUE(outer_.RunClient("xdotool mousemove " + std::to_string(origin_x_ + x) + " " +
                                   std::to_string(origin_y_ + y)));
    }
  }

  XServer outer_{1280, 900};
  fs::path runtime_;
  std::optional<Client> weston_;
  std::string xwayland_display_;
  int origin_x_ = 0, origin_y_ = 0;
  Bitmap desktop_{0, 0};
};

TEST_F(WestonTest, TheDesktopShowsThroughTheWhiteAndAClickAnywhereEndsIt) {
  const Bitmap picture = Headless(77, 1);
  struct Case {
    const char* where;
    bool white;  // a see-through pixel, or one of the figure
    const char* transparency;
  } cases[] = {
      {"on a see-through pixel", true, "auto"},
      {"on the figure", false, "auto"},
      // A shaped window would show black there: the see-through window stands in.
      {"on a see-through pixel, shaped asked for", true, "shaped"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.where);
    // weston draws the pointer into its output: keep it off the square while looking.
    ClickOnOutput(5, kOutputHeight - 5, false);
    Client program(outer_, {"env", "DISPLAY=" + xwayland_display_, kProgram, "--seed", "77",
                            "--figure", "1", std::string("--transparency=") + c.transparency});
    const XServer xwayland(xwayland_display_);
    const std::optional<ShownWindow> window =
        WaitForWindow(xwayland, program.Pid(), kWestonDeadline);
    ASSERT_TRUE(window);
    // weston places the window itself and does not tell XWayland where: find the figure, and
    // wait until weston has settled it there (two looks agree), as a user's eye would.
    int left = 0, top = 0;
    std::optional<std::pair<int, int>> seen_at;
    std::size_t mismatches = 0;
    Bitmap output(0, 0);
    const bool shown = WaitUntil(
        [&] {
          output = OutputShot();
          if (!Find(output, picture, left, top)) return false;
          mismatches = Mismatches(output, picture, left, top);
          if (mismatches != 0) return false;
          const bool settled = seen_at == std::pair(left, top);
          seen_at = std::pair(left, top);
          return settled;
        },
        kWestonDeadline);
    if (!shown || std::getenv("YOKUDEKI_SCREENSHOTS")) {
      WritePng(output, fs::absolute("weston-output.png"));
      WritePng(desktop_, fs::absolute("weston-desktop.png"));
    }
    EXPECT_TRUE(shown) << mismatches << " pixels differ from the picture at (" << left << ", "
                       << top << "); weston's output is in weston-output.png";
    const Pixel target = FindPixel(picture, c.white);
    ClickOnOutput(left + static_cast<int>(target.x), top + static_cast<int>(target.y));
    const std::optional<int> status = program.WaitForExit(kWestonDeadline);
    ASSERT_TRUE(status) << "still running after the click";
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << *status;
  }
}

}  // namespace

}  // namespace yokudeki
