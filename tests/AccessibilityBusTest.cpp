// Where the program looks for the accessibility bus: no bus is needed.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "platform/linux/BusAddress.h"
#include "platform/linux/BusText.h"

namespace yokudeki {

namespace {

namespace fs = std::filesystem;

// A list joined by semicolons is refused whole when one entry would run a program, though its
// first entry would pass alone.
TEST(AccessibilityBusTest, OnlyALocalSocketIsTakenFromTheDisplay) {
  struct Case {
    const char* address;
    bool safe;
  } cases[] = {
      {"unix:path=/run/user/1000/at-spi/bus_0", true},
      {"unix:abstract=/tmp/dbus-Xk2,guid=3cb3c8d40f3e", true},
      {"unixexec:path=/bin/sh,argv1=-c", false},
      {"autolaunch:", false},
      {"tcp:host=203.0.113.9,port=4000", false},
      {"unix:path=/run/user/1000/bus;unixexec:path=/bin/sh", false},
      {"", false},
  };
  for (const Case& c : cases) EXPECT_EQ(SafeBusAddress(c.address), c.safe) << c.address;
}

// Binds a socket at `path`, as a bus does.
void MakeSocket(const fs::path& path) {
  const int descriptor = socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // The structure starts out zeroed and at most its size less one is copied, so the path stays
  // ended by a zero. A longer path would be cut, and the socket would stand under another name.
  path.string().copy(address.sun_path, sizeof address.sun_path - 1);
  ASSERT_EQ(bind(descriptor, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  // A bound socket's file outlives its descriptor, and nothing here connects to it, so the entry
  // left in the folder is enough.
  close(descriptor);
}

TEST(AccessibilityBusTest, TheSessionBusIsTheEnvironmentsOrTheUsersSocketAndNeverOneStarted) {
  // The space and the percent sign are there to be escaped, and the process id keeps test runs at
  // the same time apart.
  const fs::path runtime =
      fs::temp_directory_path() / ("yokudeki bus %" + std::to_string(getpid()));
  fs::create_directories(runtime / "socket");
  fs::create_directories(runtime / "file");
  MakeSocket(runtime / "socket" / "bus");
  std::ofstream(runtime / "file" / "bus") << "";
  // With process id 123 the folder's last part becomes yokudeki%20bus%20%25123. The temporary
  // folder's own path goes in as it is, so it must hold nothing that needs escaping.
  const std::string escaped = "unix:path=" + fs::temp_directory_path().string() +
                              "/yokudeki%20bus%20%25" + std::to_string(getpid()) + "/socket/bus";
  // A null environment leaves the variable unset, an empty one sets it to nothing; both must fall
  // through to the runtime folder.
  struct Case {
    const char* name;
    const char* environment;  // DBUS_SESSION_BUS_ADDRESS, if set
    std::string runtime;      // XDG_RUNTIME_DIR, if not empty
    std::optional<std::string> address;
  } cases[] = {
      {"the environment's, as it is", "unix:path=/run/user/7/bus", (runtime / "socket").string(),
       "unix:path=/run/user/7/bus"},
      {"the runtime folder's socket, escaped", nullptr, (runtime / "socket").string(), escaped},
      {"an empty address is none", "", (runtime / "socket").string(), escaped},
      {"a file is no bus", nullptr, (runtime / "file").string(), std::nullopt},
      {"nothing there", nullptr, runtime.string(), std::nullopt},
      {"a relative runtime folder", nullptr, "socket", std::nullopt},
      {"neither", nullptr, "", std::nullopt},
  };
  for (const Case& c : cases) {
    if (c.environment)
      setenv("DBUS_SESSION_BUS_ADDRESS", c.environment, 1);
    else
      unsetenv("DBUS_SESSION_BUS_ADDRESS");
    if (!c.runtime.empty())
      setenv("XDG_RUNTIME_DIR", c.runtime.c_str(), 1);
    else
      unsetenv("XDG_RUNTIME_DIR");
    EXPECT_EQ(SessionBusAddress(), c.address) << c.name;
  }
  unsetenv("DBUS_SESSION_BUS_ADDRESS");
  unsetenv("XDG_RUNTIME_DIR");
  fs::remove_all(runtime);
}

TEST(AccessibilityBusTest, WhatGoesOnTheBusIsWellFormedUtf8) {
  // libdbus ends the program on a string that is not: each byte that does not begin a
  // well-formed character becomes U+FFFD.
  const std::string kBad = "\xEF\xBF\xBD";
  // The overlong C0 AF and E0 80 AF would both decode to a slash, ED A0 80 to the surrogate
  // U+D800, and F4 90 80 80 to U+110000, one past the last character. In the case cut short, E6
  // announces three bytes but two are there, so E6 and A1 are replaced one by one.
  struct Case {
    const char* name;
    std::string text, formed;
  } cases[] = {
      {"ASCII and Japanese as they are", "cherry blossom 桜。", "cherry blossom 桜。"},
      {"four bytes, U+10FFFF", "\xF4\x8F\xBF\xBF", "\xF4\x8F\xBF\xBF"},
      {"EUC-JP's bytes", "\xBA\xF9", kBad + kBad},
      {"an overlong slash", "\xC0\xAF/", kBad + kBad + "/"},
      {"an overlong three-byte form", "\xE0\x80\xAF", kBad + kBad + kBad},
      {"a surrogate", "\xED\xA0\x80", kBad + kBad + kBad},
      {"past U+10FFFF", "\xF4\x90\x80\x80", kBad + kBad + kBad + kBad},
      {"cut short at the end", "a\xE6\xA1", "a" + kBad + kBad},
      {"empty", "", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(WellFormed(c.text), c.formed) << c.name;
}

}  // namespace

}  // namespace yokudeki
