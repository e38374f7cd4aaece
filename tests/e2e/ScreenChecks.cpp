/*
 * Runs the program outside the screen to get a reference picture, then compares what an X screen
 * shows with it and drives the program by clicks, client messages and shell prefixes. A test takes
 * the reference first, starts the program, hands the shown window's rectangle to the polling
 * comparison, picks a pixel of the same picture to click, and checks the exit status last. The
 * fatal assertions in here return from the helper alone, so the calling test goes on after them.
 */
#include "tests/e2e/ScreenChecks.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>

#include "canvas/png/Png.h"

namespace yokudeki {

namespace fs = std::filesystem;
using std::chrono::milliseconds;

Bitmap Headless(int seed, int figure) {
  const fs::path path =
      fs::temp_directory_path() / ("yokudeki-e2e-" + std::to_string(getpid()) + ".png");
  const std::string command = std::string(kProgram) + " --seed " + std::to_string(seed) +
                              " --figure " + std::to_string(figure) + " --output " + path.string();
  EXPECT_EQ(std::system(command.c_str()), 0);
  auto image = ReadPng(path);
  fs::remove(path);
  return image ? image->pixels : Bitmap(0, 0);
}

std::size_t Mismatches(const Bitmap& screen, const Bitmap& picture, int left, int top) {
  std::size_t mismatches = 0;
  for (int y = 0; y < picture.Height(); ++y) {
    for (int x = 0; x < picture.Width(); ++x) {
      // The pattern is computed in screen coordinates, the screenshot in window ones: for a window
      // at (287, 159), white at (10, 20) expects RootPattern(297, 179).
      const TColor expected =
          picture.Pixel(x, y) != clWhite ? picture.Pixel(x, y) : RootPattern(left + x, top + y);
      mismatches += screen.Pixel(x, y) != expected;
    }
  }
  return mismatches;
}

void ExpectShown(const XServer& server, const ShownWindow& window, const Bitmap& picture,
                 const std::string& name) {
  std::size_t mismatches = 0;
  Bitmap screen(0, 0);
  // The sleeps alone add up to 3 s (300 × 10 ms); the time the screenshots take comes on top.
  for (int attempt = 0; attempt < 300; ++attempt) {
    screen = server.Screenshot(window.x, window.y, window.width, window.height);
    mismatches = Mismatches(screen, picture, window.x, window.y);
    if (mismatches == 0) {
      // YOKUDEKI_SCREENSHOTS=1 keeps what the screen showed, to look at.
      if (std::getenv("YOKUDEKI_SCREENSHOTS")) WritePng(screen, fs::absolute(name + ".png"));
      return;
    }
    usleep(10'000);
  }
  const std::string path = fs::absolute(name + "_actual.png");
  WritePng(screen, path);
  ADD_FAILURE() << name << ": " << mismatches << " pixels differ; the screen is in " << path;
}

// Searches row by row from (100, 200), and gives (0, 0) when no pixel there is of the wanted kind.
Pixel FindPixel(const Bitmap& picture, bool white) {
  for (int y = 200; y < picture.Height(); ++y) {
    for (int x = 100; x < picture.Width(); ++x) {
      if ((picture.Pixel(x, y) == clWhite) == white) return {x, y};
    }
  }
  return {0, 0};
}

void Click(const XServer& server, int x, int y) {
  ASSERT_TRUE(server.RunClient("xdotool mousemove " + std::to_string(x) + " " + std::to_string(y) +
                               " click 1"));
}

void ExpectExitCode(Client& program, int code) {
  const std::optional<int> status = program.WaitForExit(kExitDeadline);
  ASSERT_TRUE(status) << "still running";
  ASSERT_TRUE(WIFEXITED(*status)) << "status " << *status;
  EXPECT_EQ(WEXITSTATUS(*status), code);
}

std::vector<std::string> ThroughShell(const std::string& before, const std::string& arguments,
                                      const std::string& redirections) {
  // A command in `before` must bring its own semicolon; a plain assignment goes without one, to
  // land in the environment of the program.
  return {"/bin/sh", "-c", before + " exec " + kProgram + " " + arguments + " " + redirections};
}

void SendClientMessage(Display* display, Window destination, Window window, const char* type,
                       std::initializer_list<long> data, long event_mask) {
  XEvent message{};
  message.xclient.type = ClientMessage;
  message.xclient.window = window;
  message.xclient.message_type = XInternAtom(display, type, False);
  message.xclient.format = 32;
  int at = 0;
  // The event has room for five longs; those not given stay 0.
  for (long value : data) message.xclient.data.l[at++] = value;
  XSendEvent(display, destination, False, event_mask, &message);
  XFlush(display);
}

std::string Slurp(const fs::path& path) {
  std::ifstream in(path);
  // A file that cannot be opened reads as empty, so a log can be polled before it exists.
  return std::string(std::istreambuf_iterator<char>(in), {});
}

bool CompositorRuns(const XServer& server) {
  Display* display = server.Connection();
  return XGetSelectionOwner(display, XInternAtom(display, "_NET_WM_CM_S0", False)) != None;
}

}  // namespace yokudeki
