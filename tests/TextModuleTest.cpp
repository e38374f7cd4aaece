// The program with a damaged text engine module, or one of another build, beside it: it says
// so and draws the picture without its text, where the loader would have killed it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "canvas/TextModuleIdentity.h"
#include "tests/DamagedModule.h"
#include "tests/ProgramRun.h"
#include "tests/TestSupport.h"

namespace yokudeki {

namespace {

namespace fs = std::filesystem;

class TextModuleTest : public ScratchFolderTest {
 protected:
  // A copy of the program's tree in the scratch folder: the program, and `module` where it
  // looks for its module.
  void Install(const std::string& module) {
    const fs::path program(YOKUDEKI_PROGRAM), built(YOKUDEKI_TEXT_MODULE_FILE);
    program_ = folder_ / "app" / "yokudeki";
    module_ = program_.parent_path() / fs::relative(built, program.parent_path());
    fs::create_directories(module_.parent_path());
    fs::create_directories(program_.parent_path());
    fs::copy_file(program, program_);
    std::ofstream(module_, std::ios::binary) << module;
  }

  // The copy's picture of figure 1, drawn cold.
  ProgramRun Draw(const std::string& name) {
    fs::remove_all(folder_ / "cache");
    const std::string command = "XDG_CACHE_HOME=" + (folder_ / "cache").string() + " " +
                                program_.string() + " --seed 0 --figure 1 -o " +
                                (folder_ / name).string() + " 2>" + (folder_ / "err").string();
    const int status = std::system(command.c_str());
    return {WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status), "",
            Slurp(folder_ / "err")};
  }

  fs::path program_, module_;
};

std::string Module() {
  std::ifstream in(YOKUDEKI_TEXT_MODULE_FILE, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST_F(TextModuleTest, ADamagedOrForeignModuleIsRefusedAndTheTextLeftOut) {
  std::string foreign = Module();
  const std::string identity(std::begin(kTextModuleIdentity), std::end(kTextModuleIdentity));
  foreign[foreign.find(identity)] ^= 1;
  struct Case {
    const char* name;
    std::string module;
    const char* reason;
  } cases[] = {
      {"cut short", Module().substr(0, 8192), "it is cut short"},
      {"of another build", foreign, "it is not the one built with this program"},
      {"its code damaged", Damaged(Module(), PT_LOAD, PF_X), "it is damaged"},
      {"built for another machine", ForAnotherMachine(Module()),
       "it is built for another kind of machine"},
  };
  Install(Module());
  ASSERT_EQ(Draw("whole.png").err, "");
  fs::remove(module_);
  const ProgramRun without = Draw("without.png");
  ASSERT_EQ(without.exit_code, 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::ofstream(module_, std::ios::binary | std::ios::trunc) << c.module;
    const ProgramRun run = Draw("damaged.png");
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_EQ(run.err, "yokudeki: warning: cannot load the text engine '" + module_.string() +
                           "' (" + c.reason + "); text is left out\n");
    EXPECT_TRUE(Slurp(folder_ / "damaged.png") == Slurp(folder_ / "without.png"))
        << "not the picture without its text";
  }
  // The picture without its text is the figure alone.
  EXPECT_LT(PixelsNot(ReadPng(folder_ / "without.png")->pixels, clWhite).size(),
            PixelsNot(ReadPng(folder_ / "whole.png")->pixels, clWhite).size());
}

}  // namespace

}  // namespace yokudeki
