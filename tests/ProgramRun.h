#pragma once

// Running the real program from a test, as a shell would.

#include <filesystem>
#include <string>

namespace yokudeki {

struct ProgramRun {
  int exit_code;
  std::string out, err;
};

// Runs the program with `arguments` and `environment` added to this process's environment,
// after `wrapper` (a command that runs another, such as setpriv) if there is one.
ProgramRun RunProgram(const std::string& arguments, const std::string& environment = "",
                      const std::string& wrapper = "");

// The whole text of a file; empty if there is none.
std::string Slurp(const std::filesystem::path& path);

}  // namespace yokudeki
