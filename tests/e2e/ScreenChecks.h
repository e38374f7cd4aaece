#pragma once

// What the window tests check on the screen, and how they drive the program.

#include <chrono>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <thread>
#include <vector>

#include "base/Bitmap.h"
#include "tests/TestSupport.h"
#include "tests/e2e/XServer.h"

namespace yokudeki {

inline constexpr char kProgram[] = YOKUDEKI_PROGRAM;

// Generous for a loaded machine and the sanitizer build: the waits end as soon as they can.
inline constexpr std::chrono::milliseconds kExitDeadline(5000);
inline constexpr std::chrono::milliseconds kWindowDeadline(10000);

// Waits until `ready` holds, polling every 10 ms; false after the deadline.
template <typename Ready>
bool WaitUntil(Ready ready, std::chrono::milliseconds deadline = kWindowDeadline) {
  const auto end = std::chrono::steady_clock::now() + deadline;
  while (std::chrono::steady_clock::now() < end) {
    if (ready()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return ready();
}

// True while a compositing manager runs on the server's first screen.
bool CompositorRuns(const XServer& server);

// The picture the program saves headless for this seed and figure.
Bitmap Headless(int seed, int figure);

// Pixels where the screen differs from the picture standing on the root pattern: every
// non-white pixel of the picture shown, the pattern unchanged wherever the picture is white.
std::size_t Mismatches(const Bitmap& screen, const Bitmap& picture, int left, int top);

// Waits for the window to show the picture on the root pattern; on failure keeps the
// screenshot for a look. YOKUDEKI_SCREENSHOTS=1 keeps it on success too.
void ExpectShown(const XServer& server, const ShownWindow& window, const Bitmap& picture,
                 const std::string& name);

// A pixel of the window where the picture is white (see-through) or not (the figure).
Pixel FindPixel(const Bitmap& picture, bool white);

// Moves the pointer there and clicks the primary button.
void Click(const XServer& server, int x, int y);

// Expects the program to exit with `code` before the deadline.
void ExpectExitCode(Client& program, int code);

// The program started through the shell, so that a test can close its descriptors or ignore
// signals first; `exec` keeps the program's own process id.
std::vector<std::string> ThroughShell(const std::string& before, const std::string& arguments,
                                      const std::string& redirections = "");

// Sends a 32-bit client message of `type` about `window` to `destination`, with `data`.
void SendClientMessage(Display* display, Window destination, Window window, const char* type,
                       std::initializer_list<long> data, long event_mask);

// The whole contents of a file.
std::string Slurp(const std::filesystem::path& path);

}  // namespace yokudeki
