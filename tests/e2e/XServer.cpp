/*
 * Brings up an X server as a child process, or joins a running display, and lets tests start
 * programs on it, find their windows and read back pixels. Start launches the server, learns its
 * display number through a pipe, connects and paints the root; Kill undoes this and is what the
 * destructor and the failure paths use. Programs are started through the same Spawn as the server,
 * and their process id is what WaitForWindow and WaitForExit go by. The X calls share the one
 * connection held by XServer, so they work only until Kill closes it.
 */
#include "tests/e2e/XServer.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <stdexcept>
#include <thread>

extern char** environ;

namespace yokudeki {

namespace {

using Clock = std::chrono::steady_clock;

// The low byte is red: 0x28 is 40, 0x3C is 60, 0x5A is 90. X pixels here have red on top instead,
// so Start and Screenshot convert between the two.
constexpr TColor kRootDark = 0x005A3C28;   // RGB(40, 60, 90)
constexpr TColor kRootLight = 0x003C285A;  // RGB(90, 40, 60)

// Returns the child's process id, or -1 if it could not be started. The child gets this process's
// environment with DISPLAY replaced; with an empty `display` it has no DISPLAY at all.
pid_t Spawn(const std::vector<std::string>& arguments, const std::string& display,
            const posix_spawn_file_actions_t* actions) {
  std::vector<std::string> environment;
  for (char** entry = environ; *entry; ++entry) {
    if (std::strncmp(*entry, "DISPLAY=", 8) != 0) environment.emplace_back(*entry);
  }
  if (!display.empty()) environment.push_back("DISPLAY=" + display);
  std::vector<char*> argv, envp;
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  // Pointers are taken only once `environment` is complete, since growing the vector could move
  // the strings they point into.
  for (std::string& entry : environment) envp.push_back(entry.data());
  envp.push_back(nullptr);
  pid_t pid = -1;
  if (posix_spawnp(&pid, argv[0], actions, nullptr, argv.data(), envp.data()) != 0) return -1;
  return pid;
}

}  // namespace

// For coordinates from 0 up: (8, 0) gives 1 + 0, odd, so light; (8, 8) gives 1 + 1, even, so dark.
// The pattern repeats every 16 pixels both ways.
TColor RootPattern(int x, int y) { return ((x / 8) + (y / 8)) % 2 ? kRootLight : kRootDark; }

XServer::XServer(int width, int height) : width_(width), height_(height) {
  // -noreset keeps the root pattern when the last client leaves.
  Start({"Xvfb", "-noreset", "-nolisten", "tcp", "-screen", "0",
         std::to_string(width) + "x" + std::to_string(height) + "x24"},
        "");
}

XServer::XServer(const std::vector<std::string>& command, const std::string& host) {
  Start(command, host);
}

// pid_ stays -1, which is how Kill knows that there is no process of ours to end.
XServer::XServer(const std::string& display) : name_(display) {
  display_ = XOpenDisplay(name_.c_str());
  if (!display_) throw std::runtime_error("cannot connect to " + name_);
  width_ = DisplayWidth(display_, DefaultScreen(display_));
  height_ = DisplayHeight(display_, DefaultScreen(display_));
}

void XServer::Start(const std::vector<std::string>& command, const std::string& host) {
  // The server picks a free display number and writes it to the pipe.
  int pipe_ends[2];
  if (pipe(pipe_ends) != 0) throw std::runtime_error("pipe");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The child's descriptor 3 becomes the write end, matching the "-displayfd 3" added below.
  posix_spawn_file_actions_adddup2(&actions, pipe_ends[1], 3);
  // Under setpriv, so that the server ends with the test even where the test ends abruptly:
  // left behind, it would keep the test runner waiting on its output.
  std::vector<std::string> arguments = {"setpriv", "--pdeathsig", "KILL", "--"};
  arguments.insert(arguments.end(), command.begin(), command.end());
  // Position 5 is just past the four setpriv words and the program's name, so `command` must hold
  // at least the name: setpriv --pdeathsig KILL -- Xvfb -displayfd 3 -noreset and so on.
  arguments.insert(arguments.begin() + 5, {"-displayfd", "3"});
  pid_ = Spawn(arguments, host, &actions);
  posix_spawn_file_actions_destroy(&actions);
  // With our copy of the write end closed, a server that dies early gives end of file at once
  // instead of letting the poll below run out.
  close(pipe_ends[1]);
  std::string number;
  // The ten seconds apply to each byte, not to the whole number. The newline marks the number as
  // complete: "12\n" becomes display ":12".
  pollfd waiting{pipe_ends[0], POLLIN, 0};
  char c;
  while (poll(&waiting, 1, 10'000) > 0 && read(pipe_ends[0], &c, 1) == 1 && c != '\n') number += c;
  close(pipe_ends[0]);
  if (pid_ < 0 || number.empty()) {
    // A constructor that throws gets no destructor call, so the child has to be ended and reaped
    // here.
    Kill();
    throw std::runtime_error(command.front() + " did not start");
  }
  name_ = ":" + number;
  display_ = XOpenDisplay(name_.c_str());
  if (!display_) {
    Kill();
    throw std::runtime_error("cannot connect to " + name_);
  }

  const int screen = DefaultScreen(display_);
  width_ = DisplayWidth(display_, screen);
  height_ = DisplayHeight(display_, screen);
  Window root = RootWindow(display_, screen);
  // One full period of RootPattern, two squares by two, so that tiling it from the root's origin
  // gives the same colour as RootPattern at every pixel.
  Pixmap tile =
      XCreatePixmap(display_, root, 16, 16, static_cast<unsigned>(DefaultDepth(display_, screen)));
  GC gc = XCreateGC(display_, tile, 0, nullptr);
  for (int y = 0; y < 16; y += 8) {
    for (int x = 0; x < 16; x += 8) {
      const TColor color = RootPattern(x, y);
      // Reorders the bytes for a pixel with red on top: kRootDark, 0x005A3C28, becomes 0x283C5A.
      XSetForeground(
          display_, gc,
          static_cast<unsigned long>(RedOf(color)) << 16 | GreenOf(color) << 8 | BlueOf(color));
      XFillRectangle(display_, tile, gc, x, y, 8, 8);
    }
  }
  // Setting the background changes nothing on screen by itself; the clear after it paints it.
  XSetWindowBackgroundPixmap(display_, root, tile);
  XClearWindow(display_, root);
  // A compositing manager paints the desktop from the pixmap this property names, as
  // wallpaper setters leave it; the pixmap lives as long as this connection.
  XChangeProperty(display_, root, XInternAtom(display_, "_XROOTPMAP_ID", False), XA_PIXMAP, 32,
                  PropModeReplace, reinterpret_cast<const unsigned char*>(&tile), 1);
  XFreeGC(display_, gc);
  // Waits until the server has handled all of this, so a screenshot or client that follows finds
  // the pattern in place.
  XSync(display_, False);
}

XServer::~XServer() { Kill(); }

void XServer::Kill() {
  // Our own connection goes first: Xlib would end this process on the broken connection.
  if (display_) XCloseDisplay(display_);
  display_ = nullptr;
  // Besides skipping servers we did not start, this keeps -1 from reaching kill, where it would
  // mean every process we may signal. It also makes a second call harmless, as when the destructor
  // follows an explicit Kill.
  if (pid_ <= 0) return;
  kill(pid_, SIGKILL);
  waitpid(pid_, nullptr, 0);
  pid_ = -1;
}

Bitmap XServer::Screenshot(int x, int y, int width, int height) const {
  // Through shared memory the server writes the pixels straight into ours; over the socket
  // a 450 × 450 read takes several milliseconds, longer than the programs being watched
  // take to start.
  Display* display = display_;
  const int screen = DefaultScreen(display);
  XShmSegmentInfo shared{};
  XImage* image = XShmCreateImage(
      display, DefaultVisual(display, screen), static_cast<unsigned>(DefaultDepth(display, screen)),
      ZPixmap, nullptr, &shared, static_cast<unsigned>(width), static_cast<unsigned>(height));
  // Sized by bytes_per_line, not width times pixel size, as rows may be padded.
  shared.shmid = shmget(IPC_PRIVATE, static_cast<std::size_t>(image->bytes_per_line) * height,
                        IPC_CREAT | 0600);
  shared.shmaddr = image->data = static_cast<char*>(shmat(shared.shmid, nullptr, 0));
  shared.readOnly = False;
  XShmAttach(display, &shared);
  // The rectangle must lie wholly on the screen, or the server answers with an error. The call
  // waits for the reply, so the pixels are there when it returns.
  XShmGetImage(display, DefaultRootWindow(display), image, x, y, AllPlanes);
  Bitmap bitmap(width, height);
  // In this layout a pixel can be loaded as one word, sparing a call to XGetPixel for each.
  const bool direct = image->bits_per_pixel == 32 && image->byte_order == LSBFirst;
  for (int row = 0; row < height; ++row) {
    const auto* words =
        reinterpret_cast<const std::uint32_t*>(image->data + row * image->bytes_per_line);
    for (int column = 0; column < width; ++column) {
      const unsigned long pixel = direct ? words[column] : XGetPixel(image, column, row);
      bitmap.SetPixel(column, row, RGB((pixel >> 16) & 0xFF, (pixel >> 8) & 0xFF, pixel & 0xFF));
    }
  }
  XShmDetach(display, &shared);
  // Makes sure the server has let go of the segment before it is unmapped and removed here.
  XSync(display, False);
  shmdt(shared.shmaddr);
  shmctl(shared.shmid, IPC_RMID, nullptr);
  // The pixels belonged to the segment unmapped above, not to the image.
  image->data = nullptr;
  XDestroyImage(image);
  return bitmap;
}

bool XServer::RunClient(const std::string& command) const {
  // A shell runs this, so `command` may use quotes and arguments, but in "a; b" only `a` gets the
  // DISPLAY and only `b` the redirections.
  return std::system(("DISPLAY=" + name_ + " " + command + " >/dev/null 2>&1").c_str()) == 0;
}

pid_t XServer::StartClient(const std::vector<std::string>& arguments) const {
  return Spawn(arguments, name_, nullptr);
}

// The process id a window names in _NET_WM_PID, or 0.
long WindowPid(Display* display, Window window) {
  Atom type;
  int format;
  unsigned long items, after;
  unsigned char* data = nullptr;
  long pid = 0;
  if (XGetWindowProperty(display, window, XInternAtom(display, "_NET_WM_PID", False), 0, 1, False,
                         XA_CARDINAL, &type, &format, &items, &after, &data) == Success &&
      data && items == 1) {
    // Xlib hands back 32-bit property items as an array of long, whatever the size of long.
    pid = *reinterpret_cast<long*>(data);
  }
  if (data) XFree(data);
  return pid;
}

// True when process `child` is `pid` or was started by it.
bool IsOrChildOf(long child, pid_t pid) {
  if (child == pid) return true;
  // Only a direct parent counts, not a grandparent. For a window without a process id, `child` is
  // 0, which has no entry in /proc, so the line stays empty and the answer is false.
  std::ifstream stat("/proc/" + std::to_string(child) + "/stat");
  std::string line;
  std::getline(stat, line);
  // pid (comm) state ppid ...: the name may hold spaces, so count from its closing parenthesis.
  const std::size_t close = line.rfind(')');
  long state_skipped = 0;
  char state;
  // For "812 (my (app)) S 700 ..." the scan starts after the last parenthesis and reads 'S', then
  // 700, the parent's id.
  return close != std::string::npos &&
         std::sscanf(line.c_str() + close + 1, " %c %ld", &state, &state_skipped) == 2 &&
         state_skipped == pid;
}

// The windows below the root, top-level ones and those a window manager has put in frames.
std::vector<Window> WindowsBelowRoot(Display* display) {
  std::vector<Window> found, pending{DefaultRootWindow(display)};
  // Goes level by level: the root's children, their children, and one level more. The root itself
  // is not in the result, and outer windows come before those inside them.
  for (int depth = 0; depth < 3 && !pending.empty(); ++depth) {
    std::vector<Window> next;
    for (Window window : pending) {
      Window root_return, parent;
      Window* children = nullptr;
      unsigned count = 0;
      // A window can vanish between being listed and being queried; it is then passed over. The
      // caller's error handler decides whether the process survives that, as Xlib's default one
      // exits.
      if (!XQueryTree(display, window, &root_return, &parent, &children, &count)) continue;
      next.insert(next.end(), children, children + count);
      if (children) XFree(children);
    }
    found.insert(found.end(), next.begin(), next.end());
    pending = std::move(next);
  }
  return found;
}

std::optional<ShownWindow> WaitForWindow(const XServer& server, pid_t pid,
                                         std::chrono::milliseconds timeout) {
  Display* display = server.Connection();
  const auto deadline = Clock::now() + timeout;
  Atom net_wm_name = XInternAtom(display, "_NET_WM_NAME", False);
  Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
  // Windows may go away while they are looked at.
  XErrorHandler previous = XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
  std::optional<ShownWindow> result;
  while (!result && Clock::now() < deadline) {
    for (Window window : WindowsBelowRoot(display)) {
      XWindowAttributes attributes;
      // The order matters: `attributes` is filled in only if the second test succeeds. IsViewable
      // also requires every ancestor to be mapped, so a window in an unmapped frame does not count
      // yet.
      if (!IsOrChildOf(WindowPid(display, window), pid) ||
          !XGetWindowAttributes(display, window, &attributes) ||
          attributes.map_state != IsViewable) {
        continue;
      }
      ShownWindow shown;
      shown.id = window;
      Window child;
      // The position in `attributes` is relative to the parent, perhaps a frame, so the window's
      // origin is translated to root coordinates instead.
      XTranslateCoordinates(display, window, DefaultRootWindow(display), 0, 0, &shown.x, &shown.y,
                            &child);
      shown.width = attributes.width;
      shown.height = attributes.height;
      char* name = nullptr;
      if (XFetchName(display, window, &name) && name) {
        shown.name = name;
        XFree(name);
      }
      Atom type;
      int format;
      unsigned long items, after;
      unsigned char* data = nullptr;
      // The length is in 32-bit units, so at most 256 bytes of the title are read.
      if (XGetWindowProperty(display, window, net_wm_name, 0, 64, False, utf8, &type, &format,
                             &items, &after, &data) == Success &&
          data) {
        shown.net_wm_name.assign(reinterpret_cast<char*>(data), items);
        XFree(data);
      }
      result = shown;
      break;
    }
    if (!result) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  // Brings in errors from requests already sent while they are still ignored; afterwards they
  // would reach the restored handler.
  XSync(display, False);
  XSetErrorHandler(previous);
  return result;
}

Client::~Client() {
  // A timeout of 0 skips the waiting loop, so the process is killed and reaped straight away.
  if (pid_ > 0 && !reaped_) WaitForExit(std::chrono::milliseconds(0));
}

std::optional<int> Client::WaitForExit(std::chrono::milliseconds timeout) {
  // Either outcome below reaps the process, after which its id may be reused, so the destructor
  // must not signal it again.
  reaped_ = true;
  return yokudeki::WaitForExit(pid_, timeout);
}

std::optional<int> WaitForExit(pid_t pid, std::chrono::milliseconds timeout) {
  const auto deadline = Clock::now() + timeout;
  int status = 0;
  while (Clock::now() < deadline) {
    // This is the raw wait status, to be taken apart with WIFEXITED and WEXITSTATUS: an exit code
    // of 3 arrives as 768.
    if (waitpid(pid, &status, WNOHANG) == pid) return status;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  kill(pid, SIGKILL);
  // Reaps the killed process. Its status is dropped, even if it ended by itself just before the
  // signal.
  waitpid(pid, &status, 0);
  return std::nullopt;
}

}  // namespace yokudeki
