// Start-up on a real X server: the time from starting a program to its complete first picture
// on the screen, read back from the server, and from a click to the program's exit. yokudeki
// runs beside a raw Xlib program that does the least there is to do (the floor), in turns, so
// both meet the same machine. Then the peak memory of a windowed and a headless run.
//
// Usage: startup_bench [RUNS [COMMAND...]]
// Further COMMANDs, other builds of yokudeki or other options ("yokudeki --transparency=keyed",
// words split at spaces), are measured in the same turns, for comparing two ways of starting
// in one run.

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/Xdamage.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "Png.h"
#include "XServer.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

double Milliseconds(Clock::duration duration) {
  return std::chrono::duration<double, std::milli>(duration).count();
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t middle = values.size() / 2;
  return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

// The q-th quartile (1 or 3), by the nearest rank.
double Quartile(std::vector<double> values, int q) {
  std::sort(values.begin(), values.end());
  const std::size_t rank = (values.size() * static_cast<std::size_t>(q) + 3) / 4;
  return values[std::min(values.size() - 1, rank == 0 ? 0 : rank - 1)];
}

struct Timing {
  double first_paint = 0, exit_after_click = 0;
};

// Is the picture complete? Gets what the screen shows in the window's rectangle.
using PictureCheck = std::function<bool(const Bitmap& screen)>;

// Starts `arguments`, waits for the complete first picture, clicks it, waits for the exit.
Timing Measure(XServer& server, const std::vector<std::string>& arguments,
               const PictureCheck& complete) {
  Display* display = server.Connection();
  Window root = DefaultRootWindow(display);
  XSelectInput(display, root, SubstructureNotifyMask);
  XSync(display, True);
  int damage_event, damage_error;
  XDamageQueryExtension(display, &damage_event, &damage_error);

  const Clock::time_point start = Clock::now();
  const pid_t pid = server.StartClient(arguments);
  Window window = 0;
  Damage damage = 0;
  int x = 0, y = 0;
  bool done = false;
  Clock::time_point painted, noticed;
  // Reading the screen back takes a few milliseconds on Xvfb; the picture was complete when
  // the event that led to a passing check arrived, which is the time counted.
  auto check = [&]() {
    const Bitmap screen = server.Screenshot(x, y, 450, 450);
    if (complete(screen)) {
      painted = noticed;
      done = true;
    }
  };
  while (!done) {
    XEvent event;
    XNextEvent(display, &event);
    noticed = Clock::now();
    if (event.type == CreateNotify && !window) {
      window = event.xcreatewindow.window;
      x = event.xcreatewindow.x;
      y = event.xcreatewindow.y;
      damage = XDamageCreate(display, window, XDamageReportNonEmpty);
    } else if (event.type == MapNotify && event.xmap.window == window) {
      check();  // painted before the damage was watched, perhaps
    } else if (event.type == damage_event + XDamageNotify) {
      XDamageSubtract(display, damage, None, None);
      check();
    }
  }
  XDamageDestroy(display, damage);
  XSelectInput(display, root, NoEventMask);

  XTestFakeMotionEvent(display, DefaultScreen(display), x + 225, y + 225, CurrentTime);
  XTestFakeButtonEvent(display, 1, True, CurrentTime);
  XTestFakeButtonEvent(display, 1, False, CurrentTime);
  XSync(display, False);
  const Clock::time_point clicked = Clock::now();
  int status = 0;
  waitpid(pid, &status, 0);
  const Clock::time_point ended = Clock::now();
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
    std::fprintf(stderr, "run failed: status %d\n", status);
  return {Milliseconds(painted - start), Milliseconds(ended - clicked)};
}

// Peak resident memory in kilobytes of a command, from /usr/bin/time; clicks the window if
// the command shows one.
long PeakMemory(XServer& server, const std::vector<std::string>& command, bool click) {
  const fs::path report = fs::temp_directory_path() / ("yokudeki-time-" + std::to_string(getpid()));
  std::vector<std::string> timed{"/usr/bin/time", "-f", "%M", "-o", report.string()};
  timed.insert(timed.end(), command.begin(), command.end());
  const pid_t pid = server.StartClient(timed);
  if (click) {
    if (auto window = WaitForWindow(server, pid, std::chrono::milliseconds(5000))) {
      usleep(100'000);
      server.RunClient("xdotool mousemove " + std::to_string(window->x + 225) + " " +
                       std::to_string(window->y + 225) + " click 1");
    }
  }
  waitpid(pid, nullptr, 0);
  long kilobytes = 0;
  std::ifstream(report) >> kilobytes;
  fs::remove(report);
  return kilobytes;
}

}  // namespace

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 40;
  const std::string program = YOKUDEKI_PROGRAM, floor = RAW_FLOOR_PROGRAM;
  const fs::path picture_path = fs::temp_directory_path() / "yokudeki-bench.png";
  std::system((program + " --seed 0 --figure 1 --output " + picture_path.string()).c_str());
  std::ifstream in(picture_path, std::ios::binary);
  const auto picture = DecodePng(std::string(std::istreambuf_iterator<char>(in), {}));
  fs::remove(picture_path);
  if (!picture) {
    std::fprintf(stderr, "cannot make the headless picture\n");
    return 1;
  }

  XServer server(1024, 768);
  const PictureCheck yokudeki_complete = [&](const Bitmap& screen) {
    for (int y = 0; y < 450; ++y) {
      for (int x = 0; x < 450; ++x) {
        const TColor color = picture->pixels.Pixel(x, y);
        if (color != clWhite && screen.Pixel(x, y) != color) return false;
      }
    }
    return true;
  };
  const PictureCheck floor_complete = [](const Bitmap& screen) {
    return screen.Pixel(225, 225) == TColor{0x000000FF} &&
           screen.Pixel(20, 20) == TColor{0x000000FF} &&
           screen.Pixel(430, 20) == TColor{0x000000FF} &&
           screen.Pixel(20, 225) == TColor{0x000000FF};
  };

  struct Contender {
    std::string name;
    std::vector<std::string> command;
    const PictureCheck* complete;
    std::vector<double> paint, exit;
  };
  std::vector<Contender> contenders = {
      {"yokudeki", {program, "--seed", "0", "--figure", "1"}, &yokudeki_complete, {}, {}},
      {"raw Xlib", {floor}, &floor_complete, {}, {}}};
  for (int extra = 2; extra < argc; ++extra) {
    std::vector<std::string> command;
    std::istringstream words(argv[extra]);
    for (std::string word; words >> word;) command.push_back(word);
    if (command.empty()) continue;
    command.insert(command.end(), {"--seed", "0", "--figure", "1"});
    std::string name = "(";
    name.append(std::to_string(extra - 1)).append(") ").append(argv[extra]);
    contenders.push_back({name, command, &yokudeki_complete, {}, {}});
  }
  for (Contender& contender : contenders) {
    Measure(server, contender.command, *contender.complete);  // warm the caches once
  }
  for (int run = 0; run < runs; ++run) {
    for (Contender& contender : contenders) {
      const Timing timing = Measure(server, contender.command, *contender.complete);
      contender.paint.push_back(timing.first_paint);
      contender.exit.push_back(timing.exit_after_click);
    }
  }
  std::printf("%d runs each, Xvfb 1024x768: median [first quartile - third quartile]\n", runs);
  for (const Contender& contender : contenders) {
    std::printf(
        "  %s\n    first paint      %7.2f ms [%6.2f - %6.2f]\n"
        "    exit after click %7.2f ms [%6.2f - %6.2f]\n",
        contender.name.c_str(), Median(contender.paint), Quartile(contender.paint, 1),
        Quartile(contender.paint, 3), Median(contender.exit), Quartile(contender.exit, 1),
        Quartile(contender.exit, 3));
  }
  // The targets are ratios to the floor in the same run: first paint 2.0, exit 1.3.
  std::printf(
      "  yokudeki / raw Xlib: first paint %.2f (target 2.0), exit after click %.2f "
      "(target 1.3)\n",
      Median(contenders[0].paint) / Median(contenders[1].paint),
      Median(contenders[0].exit) / Median(contenders[1].exit));
  const std::string saved = (fs::temp_directory_path() / "yokudeki-bench-memory.png").string();
  std::printf("peak resident memory (target 12 MB): window %ld kB, --output %ld kB\n",
              PeakMemory(server, {program}, true),
              PeakMemory(server, {program, "--seed", "0", "--output", saved}, false));
  fs::remove(saved);
  return 0;
}
