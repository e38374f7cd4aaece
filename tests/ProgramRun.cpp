/*
 * Runs the program through the shell with both output streams sent to temporary files, then reads
 * these back and deletes them.
 */
#include "tests/ProgramRun.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>

namespace yokudeki {

namespace fs = std::filesystem;

ProgramRun RunProgram(const std::string& arguments, const std::string& environment,
                      const std::string& wrapper) {
  // The process id keeps concurrent test processes apart; calls within one process share both
  // names and must not overlap.
  const fs::path out = fs::temp_directory_path() / ("yokudeki-out-" + std::to_string(getpid()));
  const fs::path err = fs::temp_directory_path() / ("yokudeki-err-" + std::to_string(getpid()));
  // Nothing is quoted here, so callers quote for the shell themselves.
  const std::string command = environment + " " + wrapper + " " YOKUDEKI_PROGRAM " " + arguments +
                              " >" + out.string() + " 2>" + err.string() + " </dev/null";
  const int status = std::system(command.c_str());
  // -1 means the shell itself did not exit normally.
  ProgramRun run{WIFEXITED(status) ? WEXITSTATUS(status) : -1, Slurp(out), Slurp(err)};
  fs::remove(out);
  fs::remove(err);
  return run;
}

std::string Slurp(const fs::path& path) {
  std::ifstream in(path);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace yokudeki
