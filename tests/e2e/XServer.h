#pragma once

// A real X server (Xvfb) for end-to-end tests, with a patterned root window, and the program
// under test running on it.

#include <X11/Xlib.h>
#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "base/Bitmap.h"

namespace yokudeki {

// The root window's pattern: 8 × 8 squares of two colours the pictures never use.
TColor RootPattern(int x, int y);

class XServer {
 public:
  // Starts Xvfb with one screen of the given size and paints the root pattern.
  XServer(int width, int height);
  // Starts another X server (Xephyr, say) from `command`, which takes -displayfd, on the host
  // display `host` (may be empty), and paints the root pattern.
  XServer(const std::vector<std::string>& command, const std::string& host);
  // Connects to a display that someone else runs (XWayland, started by a Wayland compositor),
  // as it is; nothing to end but the connection. Throws where it cannot connect.
  explicit XServer(const std::string& display);
  ~XServer();
  XServer(const XServer&) = delete;
  XServer& operator=(const XServer&) = delete;

  const std::string& Name() const { return name_; }
  Display* Connection() const { return display_; }
  int Width() const { return width_; }
  int Height() const { return height_; }

  // What the screen shows in the rectangle, as the X server reports it.
  Bitmap Screenshot(int x, int y, int width, int height) const;
  // Runs a command with DISPLAY set to this server; true if it exits 0.
  bool RunClient(const std::string& command) const;
  // Starts a command in the background with DISPLAY set; returns its process id.
  pid_t StartClient(const std::vector<std::string>& arguments) const;
  // Ends the server at once, as if it crashed.
  void Kill();

 private:
  void Start(const std::vector<std::string>& command, const std::string& host);

  pid_t pid_ = -1;
  std::string name_;
  Display* display_ = nullptr;
  int width_ = 0, height_ = 0;
};

// The program's window as another client sees it.
struct ShownWindow {
  Window id = 0;
  int x = 0, y = 0, width = 0, height = 0;
  std::string name, net_wm_name;
};

// The windows below the root: top-level ones and those a window manager has put in frames.
std::vector<Window> WindowsBelowRoot(Display* display);

// A program started on a server. One still running when this goes away is killed and
// reaped, so that a failed assertion leaves nothing behind.
class Client {
 public:
  Client(const XServer& server, const std::vector<std::string>& arguments)
      : pid_(server.StartClient(arguments)) {}
  ~Client();
  Client(const Client&) = delete;
  Client& operator=(const Client&) = delete;

  pid_t Pid() const { return pid_; }
  // Its wait status once it has ended, or nullopt after `timeout` (it is then killed).
  std::optional<int> WaitForExit(std::chrono::milliseconds timeout);

 private:
  pid_t pid_;
  bool reaped_ = false;
};

// Waits for the top-level window of the program with process id `pid` (by its _NET_WM_PID; a
// program it started, as /usr/bin/time starts one, counts too) to be mapped; nullopt after
// `timeout`.
std::optional<ShownWindow> WaitForWindow(const XServer& server, pid_t pid,
                                         std::chrono::milliseconds timeout);

// Waits for a process to end; its wait status, or nullopt after `timeout` (the process is then
// killed).
std::optional<int> WaitForExit(pid_t pid, std::chrono::milliseconds timeout);

}  // namespace yokudeki
