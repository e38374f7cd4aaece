// Start-up on a real X server: the time from starting a program to its window's map and to its
// complete first picture on the screen, each stamped when its event arrived at a watcher that
// does nothing else, and from a click to the program's exit. yokudeki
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
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "canvas/png/Png.h"
#include "tests/e2e/XServer.h"

namespace yokudeki {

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

// How long the bench waits without a report of damage before it looks at the screen again.
constexpr std::chrono::milliseconds kLookAgain{50};

struct Timing {
  double mapped = 0, first_paint = 0, exit_after_click = 0;
};

// Is the picture complete? Gets what the screen shows in the window's rectangle.
using PictureCheck = std::function<bool(const Bitmap& screen)>;

// What a watcher that does nothing but wait for events saw of the first window created after it
// started, each event stamped as it arrived: its place, when it was mapped, and each damage.
struct Sightings {
  std::mutex mutex;
  std::condition_variable damaged;  // told of each damage as it is recorded
  Window window = 0;
  int x = 0, y = 0;
  std::optional<Clock::time_point> mapped;
  std::vector<Clock::time_point> damages;
};

// The watcher, on a connection and a thread of its own, so that no screenshot or other work of
// the bench delays reading an event: the time of an event is the time it arrived. Runs until
// `stop`; `ready` is set once it listens.
void Watch(const std::string& name, Sightings& seen, std::atomic<bool>& ready,
           std::atomic<bool>& stop) {
  Display* display = XOpenDisplay(name.c_str());
  if (!display) {
    ready = true;
    return;
  }
  int damage_event, damage_error;
  XDamageQueryExtension(display, &damage_event, &damage_error);
  XSelectInput(display, DefaultRootWindow(display), SubstructureNotifyMask);
  XSync(display, False);
  ready = true;
  Damage damage = 0;
  pollfd waiting{ConnectionNumber(display), POLLIN, 0};
  while (!stop) {
    while (XPending(display)) {
      XEvent event;
      XNextEvent(display, &event);
      const Clock::time_point now = Clock::now();
      std::lock_guard lock(seen.mutex);
      if (event.type == CreateNotify && !seen.window) {
        seen.window = event.xcreatewindow.window;
        seen.x = event.xcreatewindow.x;
        seen.y = event.xcreatewindow.y;
        damage = XDamageCreate(display, seen.window, XDamageReportNonEmpty);
        XFlush(display);
      } else if (event.type == MapNotify && event.xmap.window == seen.window) {
        seen.mapped = now;
      } else if (event.type == damage_event + XDamageNotify) {
        XDamageSubtract(display, damage, None, None);
        XFlush(display);
        seen.damages.push_back(now);
        seen.damaged.notify_one();
      }
    }
    poll(&waiting, 1, 5);
  }
  XCloseDisplay(display);
}

// Starts `arguments`, waits for its complete first picture, clicks it at (click_x, click_y) in
// the window, waits for the exit. The first paint is the arrival of the last damage seen before
// the screenshot that first shows the picture complete: never earlier than the paint that
// completed it.
Timing Measure(XServer& server, const std::vector<std::string>& arguments,
               const PictureCheck& complete, int click_x, int click_y) {
  Sightings seen;
  std::atomic<bool> ready = false, stop = false;
  std::thread watcher(Watch, server.Name(), std::ref(seen), std::ref(ready), std::ref(stop));
  while (!ready) std::this_thread::yield();

  const Clock::time_point start = Clock::now();
  const pid_t pid = server.StartClient(arguments);
  std::optional<Clock::time_point> painted;
  std::size_t looked_at = 0;
  const Clock::time_point give_up = start + std::chrono::seconds(20);
  int x = 0, y = 0;
  while (!painted && Clock::now() < give_up) {
    Clock::time_point last_damage;
    std::size_t damages;
    {
      // Asleep until the watcher records a damage: the bench takes no processor meanwhile. A
      // paint can go unreported, though: one that reaches the server after a report but before
      // the watcher's subtraction adds to damage already reported, and is taken away with it.
      // So once the window has shown anything, the screen is looked at again after a while
      // without reports too.
      std::unique_lock lock(seen.mutex);
      const Clock::time_point until =
          looked_at ? std::min(give_up, Clock::now() + kLookAgain) : give_up;
      seen.damaged.wait_until(lock, until, [&] { return seen.damages.size() != looked_at; });
      damages = seen.damages.size();
      if (damages) last_damage = seen.damages.back();
      x = seen.x;
      y = seen.y;
    }
    if (damages == 0) continue;
    if (damages == looked_at) {
      // Complete without a report of the paint that completed it: the time is when the bench
      // looked, which is later than that paint, never earlier.
      const Clock::time_point looked = Clock::now();
      if (complete(server.Screenshot(x, y, 450, 450))) painted = looked;
      continue;
    }
    looked_at = damages;
    if (complete(server.Screenshot(x, y, 450, 450))) painted = last_damage;
  }
  Clock::time_point mapped = start;
  {
    std::lock_guard lock(seen.mutex);
    if (seen.mapped) mapped = *seen.mapped;
  }
  stop = true;
  watcher.join();

  Display* display = server.Connection();
  // Both programs act on the release: the time runs from sending it to the process's end.
  XTestFakeMotionEvent(display, DefaultScreen(display), x + click_x, y + click_y, CurrentTime);
  XTestFakeButtonEvent(display, 1, True, CurrentTime);
  XSync(display, False);
  const Clock::time_point clicked = Clock::now();
  XTestFakeButtonEvent(display, 1, False, CurrentTime);
  XFlush(display);
  int status = 0;
  waitpid(pid, &status, 0);
  const Clock::time_point ended = Clock::now();
  if (!painted || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::fprintf(stderr, "run failed: %s, status %d\n", painted ? "painted" : "never painted",
                 status);
  }
  return {Milliseconds(mapped - start), Milliseconds(painted.value_or(give_up) - start),
          Milliseconds(ended - clicked)};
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

}  // namespace yokudeki

int main(int argc, char** argv) {
  using namespace yokudeki;
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 40;
  const std::string program = YOKUDEKI_PROGRAM, floor = RAW_FLOOR_PROGRAM,
                    picture_floor = PICTURE_FLOOR_PROGRAM;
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
  // The picture floor is a shaped window that takes clicks on its figure only: it is clicked on a
  // pixel of the figure, the others in the middle.
  int figure_x = 0, figure_y = 0;
  for (int y = 0; y < 450 && !figure_x; ++y) {
    for (int x = 0; x < 450 && !figure_x; ++x) {
      if (picture->pixels.Pixel(x, y) != clWhite) figure_x = x, figure_y = y;
    }
  }
  const PictureCheck floor_complete = [](const Bitmap& screen) {
    return screen.Pixel(225, 225) == TColor{0x000000FF} &&
           screen.Pixel(20, 20) == TColor{0x000000FF} &&
           screen.Pixel(430, 20) == TColor{0x000000FF} &&
           screen.Pixel(20, 225) == TColor{0x000000FF};
  };

  // The bench keeps the program's caches apart from the user's. A warm start finds the
  // lettering and the face it drew before; a cold one finds neither, as the first start after a
  // font change does (fontconfig's own caches, which fc-cache keeps up to date, stay).
  const fs::path caches =
      fs::temp_directory_path() / ("yokudeki-bench-" + std::to_string(getpid()));
  struct Contender {
    std::string name;
    std::vector<std::string> command;
    const PictureCheck* complete;
    fs::path cache;
    bool cold = false;
    int click_x = 225, click_y = 225;
    std::vector<double> mapped = {}, paint = {}, exit = {};
  };
  const Contender picture_image{"picture floor: one image",
                                {picture_floor},
                                &yokudeki_complete,
                                caches / "warm",
                                false,
                                figure_x,
                                figure_y};
  Contender picture_rectangles = picture_image;
  picture_rectangles.name = "picture floor: a pixmap of each colour's rectangles";
  picture_rectangles.command.push_back("rectangles");
  Contender picture_cxx = picture_image;
  picture_cxx.name = "picture floor: one image, the C++ runtime loaded";
  picture_cxx.command = {PICTURE_FLOOR_CXX_PROGRAM};
  Contender rectangles_cxx = picture_rectangles;
  rectangles_cxx.name =
      "picture floor: a pixmap of each colour's rectangles, the C++ runtime loaded";
  rectangles_cxx.command = {PICTURE_FLOOR_CXX_PROGRAM, "rectangles"};
  std::vector<Contender> contenders = {
      {"yokudeki", {program, "--seed", "0", "--figure", "1"}, &yokudeki_complete, caches / "warm"},
      {"raw Xlib, three lines", {floor}, &floor_complete, caches / "warm"},
      picture_image,
      picture_rectangles,
      picture_cxx,
      rectangles_cxx};
  for (int extra = 2; extra < argc; ++extra) {
    std::vector<std::string> command;
    std::istringstream words(argv[extra]);
    for (std::string word; words >> word;) command.push_back(word);
    if (command.empty()) continue;
    command.insert(command.end(), {"--seed", "0", "--figure", "1"});
    std::string name = "(";
    name.append(std::to_string(extra - 1)).append(") ").append(argv[extra]);
    // A cache of its own: another build may keep it in another form.
    contenders.push_back(
        {name, command, &yokudeki_complete, caches / ("warm-" + std::to_string(extra))});
  }
  auto measure = [&](const Contender& contender) {
    // The cache folder is there, as in a user's home: the program makes only its own inside.
    fs::create_directories(contender.cache);
    setenv("XDG_CACHE_HOME", contender.cache.c_str(), 1);
    if (contender.cold) fs::remove_all(contender.cache / "yokudeki");
    return Measure(server, contender.command, *contender.complete, contender.click_x,
                   contender.click_y);
  };
  // In turns, so that all meet the same machine. The cold starts come in a round of their own,
  // beside the floor again: what they write to the disk would slow whatever ran next.
  auto run_in_turns = [&](std::vector<Contender>& round) {
    for (Contender& contender : round) measure(contender);  // warm the caches once
    for (int run = 0; run < runs; ++run) {
      for (Contender& contender : round) {
        const Timing timing = measure(contender);
        contender.mapped.push_back(timing.mapped);
        contender.paint.push_back(timing.first_paint);
        contender.exit.push_back(timing.exit_after_click);
      }
    }
  };
  run_in_turns(contenders);
  std::vector<Contender> cold_round = {
      {"yokudeki, cold: no lettering, no face remembered",
       {program, "--seed", "0", "--figure", "1"},
       &yokudeki_complete,
       caches / "cold",
       true},
      {"raw Xlib, three lines, beside the cold starts", {floor}, &floor_complete, caches / "cold"},
      picture_image,
      picture_rectangles};
  cold_round[2].name += ", beside the cold starts";
  cold_round[3].name += ", beside the cold starts";
  run_in_turns(cold_round);
  // The picture floor is the quicker of its two ways in each round.
  auto quicker = [](const Contender& a, const Contender& b) -> const Contender& {
    return Median(a.paint) <= Median(b.paint) ? a : b;
  };
  const Contender warm_picture = quicker(contenders[2], contenders[3]);
  const Contender warm_cxx = quicker(contenders[4], contenders[5]);
  const Contender cold_picture = quicker(cold_round[2], cold_round[3]);
  const double warm_ratio = Median(contenders[0].paint) / Median(warm_picture.paint);
  const double exit_ratio = Median(contenders[0].exit) / Median(contenders[1].exit);
  const double cold_ratio = Median(cold_round[0].paint) / Median(cold_picture.paint);
  const double warm_lines = Median(contenders[0].paint) / Median(contenders[1].paint);
  const double cold_lines = Median(cold_round[0].paint) / Median(cold_round[1].paint);
  const double runtime_cost = Median(warm_cxx.paint) / Median(warm_picture.paint);
  const double warm_runtime = Median(contenders[0].paint) / Median(warm_cxx.paint);
  contenders.insert(contenders.end(), cold_round.begin(), cold_round.end());

  std::printf("%d runs each, Xvfb 1024x768: median [first quartile - third quartile]\n", runs);
  for (const Contender& contender : contenders) {
    std::printf(
        "  %s\n    window mapped    %7.2f ms [%6.2f - %6.2f]\n"
        "    first paint      %7.2f ms [%6.2f - %6.2f]\n"
        "    exit after click %7.2f ms [%6.2f - %6.2f]\n",
        contender.name.c_str(), Median(contender.mapped), Quartile(contender.mapped, 1),
        Quartile(contender.mapped, 3), Median(contender.paint), Quartile(contender.paint, 1),
        Quartile(contender.paint, 3), Median(contender.exit), Quartile(contender.exit, 1),
        Quartile(contender.exit, 3));
  }
  // The targets are ratios to the floors in the same round: the warm first paint within 1.5 ×
  // the picture floor with the C++ runtime loaded (the quicker of its two ways), the exit within
  // 1.3 × the three-line one, the cold first paint within 5 × the picture floor.
  std::printf(
      "  yokudeki / the picture floor with the C++ runtime (%s): first paint %.2f (target 1.5)\n"
      "  yokudeki / picture floor (%s): first paint %.2f; cold %.2f (target 5)\n"
      "  yokudeki / three lines: first paint %.2f, cold %.2f; exit after click %.2f (target 1.3)\n"
      "  the C++ runtime: picture floor with it / without it %.2f\n",
      warm_cxx.name.c_str(), warm_runtime, warm_picture.name.c_str(), warm_ratio, cold_ratio,
      warm_lines, cold_lines, exit_ratio, runtime_cost);
  const std::string saved = (fs::temp_directory_path() / "yokudeki-bench-memory.png").string();
  const std::vector<std::string> shown = {program, "--seed", "0", "--figure", "1"};
  setenv("XDG_CACHE_HOME", (caches / "warm").c_str(), 1);
  const long warm_window = PeakMemory(server, shown, true);
  const long warm_file = PeakMemory(server, {program, "--seed", "0", "--output", saved}, false);
  setenv("XDG_CACHE_HOME", (caches / "cold").c_str(), 1);
  fs::remove_all(caches / "cold" / "yokudeki");
  const long cold_window = PeakMemory(server, shown, true);
  std::printf(
      "peak resident memory (target 12 MB): window %ld kB, --output %ld kB; cold window %ld kB\n",
      warm_window, warm_file, cold_window);
  fs::remove(saved);
  fs::remove_all(caches);
  return 0;
}
